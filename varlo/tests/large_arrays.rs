//! Large arrays read and fail in bounded stack: a thread of the default 2 MiB holds a 256 KiB
//! value a few times, but not the many array-sized temporaries that would overflow it.

#![cfg(feature = "derive")]

use varlo::{Cread, Endian, Error, Pread, LE};

const LEN: usize = 256 * 1024;

#[derive(Pread)]
struct Bytes {
    tag: u8,
    data: [u8; LEN],
}

#[derive(Pread)]
struct Words {
    data: [u16; LEN / 2],
}

/// Elements read by the generic path, which has no bulk copy.
#[derive(Debug, Clone, Copy, PartialEq, Pread)]
struct Pair(u8, u8);

/// Runs `f` in a thread of the default stack size, as `std::thread::spawn` gives one.
fn in_small_stack(f: impl FnOnce() + Send + 'static) {
    std::thread::Builder::new()
        .stack_size(2 << 20)
        .spawn(f)
        .unwrap()
        .join()
        .unwrap();
}

fn input() -> Vec<u8> {
    (0..=LEN).map(|i| i as u8).collect()
}

// One function per read, each run in a thread of its own, so that no frame holds two arrays.
fn read_bytes(bytes: &[u8]) {
    let read: [u8; LEN] = bytes.pread_with(1, LE).unwrap();
    assert_eq!((read[0], read[LEN - 1]), (1, 0));
}

fn read_words(bytes: &[u8]) {
    let words: [u16; LEN / 2] = bytes.pread_with(1, Endian::Big).unwrap();
    assert_eq!((words[0], words[LEN / 2 - 1]), (0x0102, 0xff00));
}

fn read_pairs(bytes: &[u8]) {
    let pairs: [Pair; LEN / 2] = bytes.pread_with(0, LE).unwrap();
    assert_eq!(pairs[LEN / 2 - 1], Pair(0xfe, 0xff));
}

fn stream_words(bytes: &[u8]) {
    let streamed: [u16; LEN / 2] = bytes.cread_with(1, LE);
    assert_eq!(streamed[LEN / 2 - 1], 0x00ff);
}

fn fail_bytes(bytes: &[u8]) {
    let too_big = Some(Error::TooBig {
        size: LEN,
        len: 0,
        offset: 0,
    });
    assert_eq!(bytes[..0].pread_with::<[u8; LEN]>(0, LE).err(), too_big);
}

fn fail_words(bytes: &[u8]) {
    let too_big = Some(Error::TooBig {
        size: LEN,
        len: LEN - 1,
        offset: 0,
    });
    assert_eq!(
        bytes[..LEN - 1].pread_with::<[u16; LEN / 2]>(0, LE).err(),
        too_big
    );
}

fn fail_pairs(bytes: &[u8]) {
    let too_big = Some(Error::TooBig {
        size: 1,
        len: 0,
        offset: 0,
    });
    assert_eq!(
        bytes[..0].pread_with::<[Pair; LEN / 2]>(0, LE).err(),
        too_big
    );
}

#[test]
fn large_arrays_read_and_fail_in_bounded_stack() {
    let bytes = std::sync::Arc::new(input());
    let checks: [fn(&[u8]); 7] = [
        read_bytes,
        read_words,
        read_pairs,
        stream_words,
        fail_bytes,
        fail_words,
        fail_pairs,
    ];
    for check in checks {
        let bytes = bytes.clone();
        in_small_stack(move || check(&bytes));
    }
}

/// An unoptimized build of the derived method alone holds five copies of the field (the read's
/// result, `?`'s, the binding, the struct and the returned pair), so this runs optimized only:
/// `cargo test --release --test large_arrays`.
#[test]
#[cfg_attr(
    debug_assertions,
    ignore = "unoptimized derived code copies the field five times"
)]
fn large_array_fields_read_and_fail_in_bounded_stack() {
    let bytes = input();
    in_small_stack(move || {
        let empty: &[u8] = &[];
        let too_big = |size, len, offset| Some(Error::TooBig { size, len, offset });
        assert_eq!(empty.pread_with::<Bytes>(0, LE).err(), too_big(1, 0, 0));
        assert_eq!([7u8].pread_with::<Bytes>(0, LE).err(), too_big(LEN, 0, 1));
        assert_eq!(
            [1u8, 2, 3].pread_with::<Words>(0, LE).err(),
            too_big(LEN, 3, 0)
        );
        let read: Bytes = bytes.pread_with(0, LE).unwrap();
        assert_eq!((read.tag, read.data[0], read.data[LEN - 1]), (0, 1, 0));
        let words: Words = bytes.pread_with(1, Endian::Big).unwrap();
        assert_eq!((words.data[0], words.data[LEN / 2 - 1]), (0x0102, 0xff00));
    });
}
