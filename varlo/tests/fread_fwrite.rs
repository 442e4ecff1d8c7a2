//! Derived structs read from files and readers through `Fread`, and written through `Fwrite`.

#![cfg(feature = "derive")]

use std::alloc::{GlobalAlloc, Layout, System};
use std::cell::Cell;
use std::fs::File;
use std::io::{self, BufReader, BufWriter, Read, Write};

use varlo::{Endian, Error, Fread, Fwrite, Pread, Pwrite, SizeWith, BE, LE};

/// Counts the allocations of the thread that makes them, so a test can tell that a call made none.
struct Counting;

thread_local! {
    static ALLOCATIONS: Cell<usize> = const { Cell::new(0) };
}

unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        ALLOCATIONS.with(|n| n.set(n.get() + 1));
        System.alloc(layout)
    }

    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        System.dealloc(ptr, layout)
    }
}

#[global_allocator]
static ALLOCATOR: Counting = Counting;

fn allocations<T>(f: impl FnOnce() -> T) -> (T, usize) {
    let before = ALLOCATIONS.with(Cell::get);
    let result = f();
    (result, ALLOCATIONS.with(Cell::get) - before)
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Header {
    magic: [u8; 4],
    #[varlo(ctx = Endian::Big)]
    len: u32,
    flags: u16,
    entry: Entry,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Entry {
    id: u16,
    lanes: [u16; 2],
}

const HEADER: Header = Header {
    magic: *b"VRLO",
    len: 9,
    flags: 1,
    entry: Entry {
        id: 7,
        lanes: [2, 3],
    },
};

const HEADER_LE: [u8; 16] = *b"VRLO\0\0\0\x09\x01\0\x07\0\x02\0\x03\0";

/// A value larger than the stack buffer.
#[derive(Debug, PartialEq, Pread, Pwrite, SizeWith)]
struct Table {
    count: u32,
    words: [u32; 100],
}

#[test]
fn a_file_written_and_read_back() {
    let path = std::env::temp_dir().join(format!("varlo_fread_{}.bin", std::process::id()));
    let table = Table {
        count: 100,
        words: std::array::from_fn(|i| i as u32 * 3),
    };
    {
        let mut file = BufWriter::new(File::create(&path).unwrap());
        assert_eq!(file.fwrite_with(&HEADER, LE).unwrap(), 16);
        assert_eq!(file.fwrite_with(HEADER, BE).unwrap(), 16);
        assert_eq!(file.fwrite_with(&table, LE).unwrap(), 404);
        file.flush().unwrap();
    }
    let mut file = BufReader::new(File::open(&path).unwrap());
    assert_eq!(file.fread_with::<Header>(LE).unwrap(), HEADER);
    assert_eq!(file.fread_with::<Header>(BE).unwrap(), HEADER);
    assert_eq!(file.fread_with::<Table>(LE).unwrap(), table);
    let err = file.fread_with::<u8>(LE).unwrap_err();
    assert_eq!(err.kind(), io::ErrorKind::UnexpectedEof);
    drop(file);
    let bytes = std::fs::read(&path).unwrap();
    std::fs::remove_file(&path).unwrap();
    assert_eq!(bytes[..16], HEADER_LE);
    assert_eq!(bytes.len(), 16 + 16 + 404);
}

#[test]
fn values_up_to_the_stack_buffer_do_not_allocate() {
    let mut input: &[u8] = &HEADER_LE;
    let (header, count) = allocations(|| input.fread_with::<Header>(LE).unwrap());
    assert_eq!((header, count), (HEADER, 0));
    let mut out = [0u8; 16];
    let (written, count) = allocations(|| (&mut out[..]).fwrite_with(&HEADER, LE).unwrap());
    assert_eq!((written, count, out), (16, 0, HEADER_LE));
    let mut input: &[u8] = &[0; 256];
    let (_, count) = allocations(|| input.fread_with::<[u8; 256]>(LE).unwrap());
    assert_eq!(count, 0);
    // One byte more goes through the heap.
    let mut input: &[u8] = &[0; 257];
    let (_, count) = allocations(|| input.fread_with::<[u8; 257]>(LE).unwrap());
    assert_eq!(count, 1);
}

/// Gives at most one byte per call, or fails once it has given `fail_after` bytes.
struct Trickle<'a> {
    bytes: &'a [u8],
    fail_after: usize,
}

impl Read for Trickle<'_> {
    fn read(&mut self, buf: &mut [u8]) -> io::Result<usize> {
        if self.fail_after == 0 {
            return Err(io::Error::new(io::ErrorKind::ConnectionReset, "gone"));
        }
        let Some((&first, rest)) = self.bytes.split_first() else {
            return Ok(0);
        };
        match buf.first_mut() {
            Some(slot) => *slot = first,
            None => return Ok(0),
        }
        self.bytes = rest;
        self.fail_after -= 1;
        Ok(1)
    }
}

#[test]
fn readers_that_give_a_little_at_a_time_or_fail() {
    let mut reader = Trickle {
        bytes: &HEADER_LE,
        fail_after: usize::MAX,
    };
    // Through `&mut`, as a function that takes `impl Read` would.
    let by_ref = &mut reader;
    assert_eq!(by_ref.fread_with::<Header>(LE).unwrap(), HEADER);

    // Short input, however it is cut.
    for len in 0..16 {
        let mut reader = Trickle {
            bytes: &HEADER_LE[..len],
            fail_after: usize::MAX,
        };
        let err = reader.fread_with::<Header>(LE).unwrap_err();
        assert_eq!(err.kind(), io::ErrorKind::UnexpectedEof, "{len} bytes");
    }

    // The reader's own error comes back as it is.
    let mut reader = Trickle {
        bytes: &HEADER_LE,
        fail_after: 5,
    };
    let err = reader.fread_with::<Header>(LE).unwrap_err();
    assert_eq!(
        (err.kind(), err.to_string()),
        (io::ErrorKind::ConnectionReset, "gone".into())
    );
}

/// Text written with its context length, which a longer text does not meet.
#[derive(Debug, PartialEq, Pwrite, SizeWith)]
struct Label<'a> {
    id: u8,
    #[varlo(ctx = 3)]
    name: &'a str,
}

#[test]
fn a_value_that_cannot_be_written_writes_nothing() {
    let mut out = Vec::new();
    assert_eq!(
        out.fwrite_with(&Label { id: 1, name: "abc" }, LE).unwrap(),
        4
    );
    let err = out
        .fwrite_with(
            &Label {
                id: 2,
                name: "hello",
            },
            LE,
        )
        .unwrap_err();
    assert_eq!(out, b"\x01abc");
    assert_eq!(err.kind(), io::ErrorKind::InvalidData);
    let inner = err.into_inner().unwrap().downcast::<Error>().unwrap();
    assert_eq!(
        *inner,
        Error::BadInput {
            offset: 1,
            size: 3,
            msg: "length differs from the context"
        }
    );
}
