//! Derived reads and writes against hand-written twins of the same structures, timed in one run.
//!
//! `cargo bench -p varlo --bench derived_vs_hand` prints, for the ELF64 header and a 40-byte
//! packet, the nanoseconds per call of each path and its ratio to the hand-written twin. Run
//! without `--bench` (as `cargo test --bench derived_vs_hand` does) it only checks that every path
//! agrees with the twins and times a few calls, so that the benchmark keeps compiling and working.

use std::hint::black_box;
use std::time::Instant;

use varlo::{Cread, Cwrite, Endian, Error, IOread, IOwrite, Pread, Pwrite};

/// The header at the start of every 64-bit ELF file: 64 bytes, without padding in memory either.
#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, IOread, IOwrite)]
struct ElfHeader {
    ident: [u8; 16],
    kind: u16,
    machine: u16,
    version: u32,
    entry: u64,
    program_headers: u64,
    section_headers: u64,
    flags: u32,
    header_size: u16,
    program_header_size: u16,
    program_header_count: u16,
    section_header_size: u16,
    section_header_count: u16,
    section_names_index: u16,
}

/// One end of a connection, nested twice in the packet.
#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, IOread, IOwrite)]
struct Address {
    host: u32,
    port: u16,
    flags: u16,
}

/// A 40-byte packet of numbers, nested structs and a number array, without padding in memory.
#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, IOread, IOwrite)]
struct Packet {
    version: u8,
    kind: u8,
    len: u16,
    sequence: u32,
    source: Address,
    target: Address,
    lanes: [u16; 4],
    stamp: u64,
}

/// Reads a number of `$t` at byte `$at` of a fixed-size array in the byte order `$little` says.
macro_rules! get {
    ($b:expr, $at:expr, $t:ty, $little:expr) => {{
        const N: usize = core::mem::size_of::<$t>();
        let bytes: [u8; N] = $b[$at..$at + N].try_into().unwrap();
        if $little {
            <$t>::from_le_bytes(bytes)
        } else {
            <$t>::from_be_bytes(bytes)
        }
    }};
}

/// Writes the number `$v` at byte `$at` of a fixed-size array in the byte order `$little` says.
macro_rules! put {
    ($b:expr, $at:expr, $v:expr, $little:expr) => {{
        let bytes = if $little {
            $v.to_le_bytes()
        } else {
            $v.to_be_bytes()
        };
        $b[$at..$at + bytes.len()].copy_from_slice(&bytes);
    }};
}

/// The first `N` bytes of `src`: the hand-written code's one length check.
fn head<const N: usize>(src: &[u8]) -> Result<&[u8; N], Error> {
    match src.get(..N) {
        Some(head) => Ok(head.try_into().unwrap()),
        None => Err(Error::TooBig {
            size: N,
            len: src.len(),
            offset: 0,
        }),
    }
}

/// The first `N` bytes of `dst`, as `head` does for reading.
fn head_mut<const N: usize>(dst: &mut [u8]) -> Result<&mut [u8; N], Error> {
    let len = dst.len();
    match dst.get_mut(..N) {
        Some(head) => Ok(head.try_into().unwrap()),
        None => Err(Error::TooBig {
            size: N,
            len,
            offset: 0,
        }),
    }
}

/// What a careful person writes for the ELF header: one length check, then fixed positions.
fn hand_read_elf(src: &[u8], ctx: Endian) -> Result<ElfHeader, Error> {
    let b: &[u8; 64] = head(src)?;
    let le = ctx.is_little();
    Ok(ElfHeader {
        ident: b[..16].try_into().unwrap(),
        kind: get!(b, 16, u16, le),
        machine: get!(b, 18, u16, le),
        version: get!(b, 20, u32, le),
        entry: get!(b, 24, u64, le),
        program_headers: get!(b, 32, u64, le),
        section_headers: get!(b, 40, u64, le),
        flags: get!(b, 48, u32, le),
        header_size: get!(b, 52, u16, le),
        program_header_size: get!(b, 54, u16, le),
        program_header_count: get!(b, 56, u16, le),
        section_header_size: get!(b, 58, u16, le),
        section_header_count: get!(b, 60, u16, le),
        section_names_index: get!(b, 62, u16, le),
    })
}

fn hand_write_elf(h: &ElfHeader, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
    let b: &mut [u8; 64] = head_mut(dst)?;
    let le = ctx.is_little();
    b[..16].copy_from_slice(&h.ident);
    put!(b, 16, h.kind, le);
    put!(b, 18, h.machine, le);
    put!(b, 20, h.version, le);
    put!(b, 24, h.entry, le);
    put!(b, 32, h.program_headers, le);
    put!(b, 40, h.section_headers, le);
    put!(b, 48, h.flags, le);
    put!(b, 52, h.header_size, le);
    put!(b, 54, h.program_header_size, le);
    put!(b, 56, h.program_header_count, le);
    put!(b, 58, h.section_header_size, le);
    put!(b, 60, h.section_header_count, le);
    put!(b, 62, h.section_names_index, le);
    Ok(64)
}

fn hand_read_packet(src: &[u8], ctx: Endian) -> Result<Packet, Error> {
    let b: &[u8; 40] = head(src)?;
    let le = ctx.is_little();
    let address = |at: usize| Address {
        host: get!(b, at, u32, le),
        port: get!(b, at + 4, u16, le),
        flags: get!(b, at + 6, u16, le),
    };
    Ok(Packet {
        version: b[0],
        kind: b[1],
        len: get!(b, 2, u16, le),
        sequence: get!(b, 4, u32, le),
        source: address(8),
        target: address(16),
        lanes: [
            get!(b, 24, u16, le),
            get!(b, 26, u16, le),
            get!(b, 28, u16, le),
            get!(b, 30, u16, le),
        ],
        stamp: get!(b, 32, u64, le),
    })
}

fn hand_write_packet(p: &Packet, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
    let b: &mut [u8; 40] = head_mut(dst)?;
    let le = ctx.is_little();
    b[0] = p.version;
    b[1] = p.kind;
    put!(b, 2, p.len, le);
    put!(b, 4, p.sequence, le);
    for (at, a) in [(8, &p.source), (16, &p.target)] {
        put!(b, at, a.host, le);
        put!(b, at + 4, a.port, le);
        put!(b, at + 6, a.flags, le);
    }
    for (i, lane) in p.lanes.iter().enumerate() {
        put!(b, 24 + 2 * i, lane, le);
    }
    put!(b, 32, p.stamp, le);
    Ok(40)
}

/// The six paths of one structure, each behind a call the optimizer keeps.
struct Paths<T> {
    name: &'static str,
    hand_read: fn(&[u8], Endian) -> Result<T, Error>,
    pread: fn(&[u8], Endian) -> Result<T, Error>,
    cread: fn(&[u8], Endian) -> T,
    hand_write: fn(&T, &mut [u8], Endian) -> Result<usize, Error>,
    pwrite: fn(&T, &mut [u8], Endian) -> Result<usize, Error>,
    cwrite: fn(&T, &mut [u8], Endian),
}

/// Declares the derived paths of `$t` as functions that are never inlined into the timing loop.
macro_rules! derived_paths {
    ($name:expr, $t:ty, $hand_read:ident, $hand_write:ident) => {{
        #[inline(never)]
        fn pread(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            src.pread_with(0, ctx)
        }
        #[inline(never)]
        fn cread(src: &[u8], ctx: Endian) -> $t {
            src.cread_with(0, ctx)
        }
        #[inline(never)]
        fn hand_read(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            $hand_read(src, ctx)
        }
        #[inline(never)]
        fn pwrite(value: &$t, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
            dst.pwrite_with(value, 0, ctx)
        }
        #[inline(never)]
        fn cwrite(value: &$t, dst: &mut [u8], ctx: Endian) {
            dst.cwrite_with(*value, 0, ctx)
        }
        #[inline(never)]
        fn hand_write(value: &$t, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
            $hand_write(value, dst, ctx)
        }
        Paths::<$t> {
            name: $name,
            hand_read,
            pread,
            cread,
            hand_write,
            pwrite,
            cwrite,
        }
    }};
}

/// Nanoseconds per call of `f` over `calls` calls.
fn time(calls: u32, mut f: impl FnMut()) -> f64 {
    let start = Instant::now();
    for _ in 0..calls {
        f();
    }
    start.elapsed().as_nanos() as f64 / f64::from(calls)
}

/// Checks that every path agrees with the twins on `bytes` in both byte orders, then times the
/// six paths, alternated within each of `rounds` rounds, and prints the best and median of each.
fn run<T: Copy + PartialEq + std::fmt::Debug>(
    paths: &Paths<T>,
    bytes: &[u8],
    rounds: usize,
    calls: u32,
) {
    for ctx in [Endian::Little, Endian::Big] {
        let value = (paths.hand_read)(bytes, ctx).unwrap();
        assert_eq!((paths.pread)(bytes, ctx), Ok(value), "{} pread", paths.name);
        assert_eq!((paths.cread)(bytes, ctx), value, "{} cread", paths.name);
        let mut out = vec![0u8; bytes.len()];
        type Write<'a> = (&'a str, &'a dyn Fn(&mut [u8]));
        let writes: [Write; 3] = [
            ("hand write", &|out| {
                assert_eq!((paths.hand_write)(&value, out, ctx), Ok(bytes.len()))
            }),
            ("pwrite", &|out| {
                assert_eq!((paths.pwrite)(&value, out, ctx), Ok(bytes.len()))
            }),
            ("cwrite", &|out| (paths.cwrite)(&value, out, ctx)),
        ];
        for (what, write) in writes {
            out.fill(0);
            write(&mut out);
            assert_eq!(out, bytes, "{} {what}", paths.name);
        }
    }

    let ctx = Endian::Little;
    let value = (paths.hand_read)(bytes, ctx).unwrap();
    let mut out = vec![0u8; bytes.len()];
    let mut figures = [(); 6].map(|()| Vec::with_capacity(rounds));
    // `VARLO_BENCH_ONLY=NAME:I` runs path I (0 to 5, in the table's order) of one structure
    // alone, `10 * calls` times, for counting instructions and cycles with `perf stat`.
    if let Ok(only) = std::env::var("VARLO_BENCH_ONLY") {
        let Some((name, path)) = only.split_once(':') else {
            panic!("VARLO_BENCH_ONLY is NAME:I")
        };
        if name == paths.name {
            let path: usize = path.parse().expect("a path index");
            for _ in 0..10 * calls {
                let src = black_box(bytes);
                match path {
                    0 => drop(black_box((paths.hand_read)(src, black_box(ctx)))),
                    1 => drop(black_box((paths.pread)(src, black_box(ctx)))),
                    2 => drop(black_box((paths.cread)(src, black_box(ctx)))),
                    3 => drop(black_box((paths.hand_write)(
                        &value,
                        &mut out,
                        black_box(ctx),
                    ))),
                    4 => drop(black_box((paths.pwrite)(&value, &mut out, black_box(ctx)))),
                    _ => (paths.cwrite)(black_box(&value), black_box(&mut out), black_box(ctx)),
                }
            }
        }
        return;
    }
    for _ in 0..rounds {
        let src = black_box(bytes);
        figures[0].push(time(calls, || {
            let _ = black_box((paths.hand_read)(black_box(src), black_box(ctx)));
        }));
        figures[1].push(time(calls, || {
            let _ = black_box((paths.pread)(black_box(src), black_box(ctx)));
        }));
        figures[2].push(time(calls, || {
            let _ = black_box((paths.cread)(black_box(src), black_box(ctx)));
        }));
        figures[3].push(time(calls, || {
            let _ = black_box((paths.hand_write)(
                black_box(&value),
                black_box(&mut out),
                black_box(ctx),
            ));
        }));
        figures[4].push(time(calls, || {
            let _ = black_box((paths.pwrite)(
                black_box(&value),
                black_box(&mut out),
                black_box(ctx),
            ));
        }));
        figures[5].push(time(calls, || {
            (paths.cwrite)(black_box(&value), black_box(&mut out), black_box(ctx));
        }));
    }
    let labels = [
        "hand-written read",
        "Pread (pread_with)",
        "IOread (cread_with)",
        "hand-written write",
        "Pwrite (pwrite_with by reference)",
        "IOwrite (cwrite_with by value)",
    ];
    println!(
        "\n| {} ({} bytes) | best ns per call | median | best vs hand |",
        paths.name,
        bytes.len()
    );
    println!("|---|---|---|---|");
    let mut best = [0.0; 6];
    for (i, times) in figures.iter_mut().enumerate() {
        times.sort_by(f64::total_cmp);
        best[i] = times[0];
        let hand = best[if i < 3 { 0 } else { 3 }];
        println!(
            "| {} | {:.2} | {:.2} | {:.2}x |",
            labels[i],
            times[0],
            times[times.len() / 2],
            times[0] / hand
        );
    }
}

fn main() {
    // `cargo bench` hands the binary `--bench`; anything else is a smoke run.
    let full = std::env::args().any(|arg| arg == "--bench");
    let (rounds, calls) = if full { (21, 2_000_000) } else { (1, 100) };
    if !full {
        println!("smoke run: every path agrees with the twins; its figures are not measurements");
    }

    let elf: Vec<u8> = (0u8..64).map(|i| i.wrapping_mul(37) ^ 0x5a).collect();
    run(
        &derived_paths!("ELF64 header", ElfHeader, hand_read_elf, hand_write_elf),
        &elf,
        rounds,
        calls,
    );
    let packet: Vec<u8> = (0u8..40).map(|i| i.wrapping_mul(53) ^ 0xc3).collect();
    run(
        &derived_paths!("packet", Packet, hand_read_packet, hand_write_packet),
        &packet,
        rounds,
        calls,
    );
}
