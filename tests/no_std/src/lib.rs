//! The five derives and the runtime on `core` alone, exported as one C function that reads,
//! sizes and writes a header both ways and says whether all agreed.

#![no_std]

// The derived impls of a generic struct name `::std::convert::From` and `::std::marker::Copy` in
// their bounds; core has both under the same paths.
extern crate core as std;

use varlo::{Cread, Cwrite, Endian, Error, IOread, IOwrite, Pread, Pwrite, SizeWith, LE};

#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Header {
    magic: [u8; 4],
    #[varlo(ctx = Endian::Big)]
    len: u32,
    flags: u16,
    kind: u16,
}

/// A generic struct, whose impls carry bounds on `T`.
#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Pair<T> {
    first: T,
    second: T,
}

const BYTES: [u8; 12] = [b'V', b'R', b'L', b'O', 0, 0, 0, 9, 1, 0, 2, 0];

/// Returns 0 when every derived path reads and writes `BYTES`, else the number of the first check
/// that failed.
#[no_mangle]
pub extern "C" fn varlo_no_std_check() -> i32 {
    let want = Header {
        magic: *b"VRLO",
        len: 9,
        flags: 1,
        kind: 2,
    };
    if Header::size_with(&LE) != BYTES.len() {
        return 1;
    }
    if BYTES.pread_with::<Header>(0, LE) != Ok(want) {
        return 2;
    }
    if BYTES.cread_with::<Header>(0, LE) != want {
        return 3;
    }
    let mut out = [0u8; 12];
    if out.pwrite_with(&want, 0, LE) != Ok(12) || out != BYTES {
        return 4;
    }
    let mut out = [0u8; 12];
    out.cwrite_with(want, 0, LE);
    if out != BYTES {
        return 5;
    }
    // A short read says where it stopped, without a heap for a message.
    let short = BYTES[..10].pread_with::<Header>(0, LE);
    if short
        != Err(Error::TooBig {
            offset: 10,
            size: 2,
            len: 0,
        })
    {
        return 6;
    }
    let pair = Pair {
        first: 1u16,
        second: 2,
    };
    let mut out = [0u8; 4];
    if Pair::<u16>::size_with(&LE) != 4
        || out.pwrite_with(&pair, 0, LE) != Ok(4)
        || out.pread_with::<Pair<u16>>(0, LE) != Ok(pair)
        || out.cread_with::<Pair<u16>>(0, LE) != pair
    {
        return 7;
    }
    out.cwrite_with(
        Pair {
            first: 3u16,
            second: 4,
        },
        0,
        LE,
    );
    if out != [3, 0, 4, 0] {
        return 8;
    }
    0
}

#[panic_handler]
fn panic(_: &core::panic::PanicInfo) -> ! {
    loop {}
}
