//! Derived reads and writes against hand-written twins of the same structures, called the ways
//! users call them, timed in one run.
//!
//! `cargo bench -p varlo --bench derived_vs_hand` prints, for the ELF64 header and a 40-byte
//! packet, the ratio of each derived path to its hand-written twin: a value returned as it is,
//! `.ok()` at the call, loops over 10,000 records back to back, three call sites of one method, a
//! generic function used with both structures, and the writes by value and by reference. Each
//! setting is timed twice: on a copy of the structures that only it uses, and on one copy that
//! every setting uses. Run without `--bench` (as `cargo test --bench derived_vs_hand` does) it only
//! checks that every path agrees with its twin and times a few calls, so that the benchmark keeps
//! compiling and working.

use std::fmt::Debug;
use std::hint::black_box;
use std::time::Instant;

use varlo::ctx::{TryFromCtx, TryIntoCtx};
use varlo::{Endian, Error, Pread, Pwrite};

/// Records in the buffers that the loops go through.
const RECORDS: usize = 10_000;

/// The hand-written twin of a structure: one length check, then fixed positions.
trait Twin: Copy + PartialEq + Debug {
    /// The structure's name in the tables.
    const NAME: &'static str;
    /// Bytes of one record, which are also its size in memory.
    const SIZE: usize;
    fn hand_read(src: &[u8], ctx: Endian) -> Result<Self, Error>;
    fn hand_write(&self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error>;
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
#[inline(always)]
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
#[inline(always)]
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

/// Declares the two structures with every derive and their twins, so that each setting can have
/// copies of its own whose derived methods nothing else calls.
macro_rules! structures {
    () => {
        use crate::{head, head_mut, Twin};
        use varlo::{Endian, Error, IOread, IOwrite, Pread, Pwrite};

        /// The header at the start of every 64-bit ELF file: 64 bytes, without padding in
        /// memory either.
        #[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, IOread, IOwrite)]
        pub struct ElfHeader {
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
        pub struct Address {
            host: u32,
            port: u16,
            flags: u16,
        }

        /// A 40-byte packet of numbers, nested structs and a number array, without padding in
        /// memory.
        #[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, IOread, IOwrite)]
        pub struct Packet {
            version: u8,
            kind: u8,
            len: u16,
            sequence: u32,
            source: Address,
            target: Address,
            lanes: [u16; 4],
            stamp: u64,
        }

        impl Twin for ElfHeader {
            const NAME: &'static str = "ELF64 header";
            const SIZE: usize = 64;

            /// What a careful person writes for the ELF header: one length check, then fixed
            /// positions.
            #[inline(always)]
            fn hand_read(src: &[u8], ctx: Endian) -> Result<Self, Error> {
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

            #[inline(always)]
            fn hand_write(&self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                let b: &mut [u8; 64] = head_mut(dst)?;
                let le = ctx.is_little();
                b[..16].copy_from_slice(&self.ident);
                put!(b, 16, self.kind, le);
                put!(b, 18, self.machine, le);
                put!(b, 20, self.version, le);
                put!(b, 24, self.entry, le);
                put!(b, 32, self.program_headers, le);
                put!(b, 40, self.section_headers, le);
                put!(b, 48, self.flags, le);
                put!(b, 52, self.header_size, le);
                put!(b, 54, self.program_header_size, le);
                put!(b, 56, self.program_header_count, le);
                put!(b, 58, self.section_header_size, le);
                put!(b, 60, self.section_header_count, le);
                put!(b, 62, self.section_names_index, le);
                Ok(64)
            }
        }

        impl Twin for Packet {
            const NAME: &'static str = "packet";
            const SIZE: usize = 40;

            #[inline(always)]
            fn hand_read(src: &[u8], ctx: Endian) -> Result<Self, Error> {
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

            #[inline(always)]
            fn hand_write(&self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                let b: &mut [u8; 40] = head_mut(dst)?;
                let le = ctx.is_little();
                b[0] = self.version;
                b[1] = self.kind;
                put!(b, 2, self.len, le);
                put!(b, 4, self.sequence, le);
                for (at, a) in [(8, &self.source), (16, &self.target)] {
                    put!(b, at, a.host, le);
                    put!(b, at + 4, a.port, le);
                    put!(b, at + 6, a.flags, le);
                }
                for (i, lane) in self.lanes.iter().enumerate() {
                    put!(b, 24 + 2 * i, lane, le);
                }
                put!(b, 32, self.stamp, le);
                Ok(40)
            }
        }
    };
}

/// A write of the first value, or of each value in turn, at the start of the buffer.
type WriteFn<T> = fn(&[T], &mut [u8], Endian) -> Result<usize, Error>;

/// How a path is called; the timing loop calls each through a pointer it cannot see through.
enum Call<T> {
    /// A read returned to the caller as it is.
    Read(fn(&[u8], Endian) -> Result<T, Error>),
    /// A read whose error the caller drops with `.ok()`.
    Ok(fn(&[u8], Endian) -> Option<T>),
    /// A read that panics rather than fail.
    Cread(fn(&[u8], Endian) -> T),
    /// Several reads or writes, giving how many or how many bytes.
    Count(fn(&[u8], Endian) -> Result<usize, Error>),
    /// A write that fails rather than panic.
    Write(WriteFn<T>),
    /// A write that panics rather than fail.
    Cwrite(fn(&[T], &mut [u8], Endian)),
}

/// The settings, in the tables' order.
#[derive(Clone, Copy, PartialEq, Eq, Debug)]
enum Kind {
    Pread,
    PreadOk,
    GreadLoop,
    ThreeSites,
    GenericRead,
    Cread,
    CreadLoop,
    PwriteValue,
    PwriteRef,
    CwriteValue,
    CwriteRef,
    GwriteLoop,
    CwriteLoop,
    GenericWrite,
}

impl Kind {
    const ALL: [Kind; 14] = [
        Kind::Pread,
        Kind::PreadOk,
        Kind::GreadLoop,
        Kind::ThreeSites,
        Kind::GenericRead,
        Kind::Cread,
        Kind::CreadLoop,
        Kind::PwriteValue,
        Kind::PwriteRef,
        Kind::CwriteValue,
        Kind::CwriteRef,
        Kind::GwriteLoop,
        Kind::CwriteLoop,
        Kind::GenericWrite,
    ];

    fn label(self) -> &'static str {
        match self {
            Kind::Pread => "`pread_with(..)?` returned as it is",
            Kind::PreadOk => "`pread_with(..).ok()`",
            Kind::GreadLoop => "`gread_with` loop over 10,000 records",
            Kind::ThreeSites => "`pread_with` from three functions",
            Kind::GenericRead => "`pread_with` in a generic function used with both",
            Kind::Cread => "`cread_with`",
            Kind::CreadLoop => "`cread_with` loop over 10,000 records",
            Kind::PwriteValue => "`pwrite_with(v)`",
            Kind::PwriteRef => "`pwrite_with(&v)`",
            Kind::CwriteValue => "`cwrite_with(v)`",
            Kind::CwriteRef => "`cwrite_with(&v)`",
            Kind::GwriteLoop => "`gwrite_with(v)` loop over 10,000 records",
            Kind::CwriteLoop => "`cwrite_with(v)` loop over 10,000 records",
            Kind::GenericWrite => "`pwrite_with(v)` in a generic function used with both",
        }
    }

    /// The ratio to the twin that a cell should not pass: the writes through a reference keep a
    /// check per field.
    fn goal(self) -> f64 {
        match self {
            Kind::PwriteRef | Kind::CwriteRef => 2.0,
            _ => 1.25,
        }
    }

    /// Reads or writes per call, by which the times are divided.
    fn per_call(self) -> usize {
        match self {
            Kind::GreadLoop | Kind::CreadLoop | Kind::GwriteLoop | Kind::CwriteLoop => RECORDS,
            Kind::ThreeSites => 3,
            _ => 1,
        }
    }
}

/// One setting on one structure: the derived path and its hand-written twin.
struct Row<T> {
    kind: Kind,
    derived: Call<T>,
    hand: Call<T>,
}

/// The generic function of `Kind::GenericRead`.
#[inline(never)]
fn generic_read<T: for<'a> TryFromCtx<'a, Endian, Error = Error>>(
    src: &[u8],
    ctx: Endian,
) -> Result<T, Error> {
    src.pread_with(0, ctx)
}

#[inline(never)]
fn generic_hand_read<T: Twin>(src: &[u8], ctx: Endian) -> Result<T, Error> {
    T::hand_read(src, ctx)
}

/// The generic function of `Kind::GenericWrite`.
#[inline(never)]
fn generic_write<T: TryIntoCtx<Endian, Error = Error> + Copy>(
    values: &[T],
    dst: &mut [u8],
    ctx: Endian,
) -> Result<usize, Error> {
    dst.pwrite_with(values[0], 0, ctx)
}

#[inline(never)]
fn generic_hand_write<T: Twin>(values: &[T], dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
    values[0].hand_write(dst, ctx)
}

/// The row of setting `$kind` on the structure `$t`, its paths as functions that are never
/// inlined into the timing loop.
macro_rules! row {
    (Pread, $t:ty) => {{
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            let value = src.pread_with(0, ctx)?;
            Ok(value)
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            let value = <$t>::hand_read(src, ctx)?;
            Ok(value)
        }
        crate::Row {
            kind: crate::Kind::Pread,
            derived: crate::Call::Read(derived),
            hand: crate::Call::Read(hand),
        }
    }};
    (PreadOk, $t:ty) => {{
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> Option<$t> {
            src.pread_with(0, ctx).ok()
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Option<$t> {
            <$t>::hand_read(src, ctx).ok()
        }
        crate::Row {
            kind: crate::Kind::PreadOk,
            derived: crate::Call::Ok(derived),
            hand: crate::Call::Ok(hand),
        }
    }};
    (GreadLoop, $t:ty) => {{
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            let mut offset = 0;
            let mut records = 0;
            while offset < src.len() {
                let record: $t = src.gread_with(&mut offset, ctx)?;
                std::hint::black_box(record);
                records += 1;
            }
            Ok(records)
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            let mut offset = 0;
            let mut records = 0;
            while offset < src.len() {
                let rest = src.get(offset..).ok_or(Error::BadOffset(offset))?;
                let record = <$t>::hand_read(rest, ctx)?;
                offset += <$t as Twin>::SIZE;
                std::hint::black_box(record);
                records += 1;
            }
            Ok(records)
        }
        crate::Row {
            kind: crate::Kind::GreadLoop,
            derived: crate::Call::Count(derived),
            hand: crate::Call::Count(hand),
        }
    }};
    (ThreeSites, $t:ty) => {{
        #[inline(never)]
        fn first(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            src.pread_with(0, ctx)
        }
        #[inline(never)]
        fn second(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            src.pread_with(<$t as Twin>::SIZE, ctx)
        }
        #[inline(never)]
        fn third(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            src.pread_with(2 * <$t as Twin>::SIZE, ctx)
        }
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            std::hint::black_box(first(src, ctx)?);
            std::hint::black_box(second(src, ctx)?);
            std::hint::black_box(third(src, ctx)?);
            Ok(3)
        }
        #[inline(never)]
        fn hand_first(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            <$t>::hand_read(src, ctx)
        }
        #[inline(never)]
        fn hand_second(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            let rest = src.get(<$t as Twin>::SIZE..).ok_or(Error::BadOffset(0))?;
            <$t>::hand_read(rest, ctx)
        }
        #[inline(never)]
        fn hand_third(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            let rest = src.get(2 * <$t as Twin>::SIZE..).ok_or(Error::BadOffset(0))?;
            <$t>::hand_read(rest, ctx)
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            std::hint::black_box(hand_first(src, ctx)?);
            std::hint::black_box(hand_second(src, ctx)?);
            std::hint::black_box(hand_third(src, ctx)?);
            Ok(3)
        }
        crate::Row {
            kind: crate::Kind::ThreeSites,
            derived: crate::Call::Count(derived),
            hand: crate::Call::Count(hand),
        }
    }};
    (GenericRead, $t:ty) => {
        crate::Row {
            kind: crate::Kind::GenericRead,
            derived: crate::Call::Read(crate::generic_read::<$t>),
            hand: crate::Call::Read(crate::generic_hand_read::<$t>),
        }
    };
    (Cread, $t:ty) => {{
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> $t {
            varlo::Cread::cread_with(src, 0, ctx)
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Result<$t, Error> {
            <$t>::hand_read(src, ctx)
        }
        crate::Row {
            kind: crate::Kind::Cread,
            derived: crate::Call::Cread(derived),
            hand: crate::Call::Read(hand),
        }
    }};
    (CreadLoop, $t:ty) => {{
        #[inline(never)]
        fn derived(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            let records = src.len() / <$t as Twin>::SIZE;
            for i in 0..records {
                let record: $t = varlo::Cread::cread_with(src, i * <$t as Twin>::SIZE, ctx);
                std::hint::black_box(record);
            }
            Ok(records)
        }
        #[inline(never)]
        fn hand(src: &[u8], ctx: Endian) -> Result<usize, Error> {
            let records = src.len() / <$t as Twin>::SIZE;
            for i in 0..records {
                let record = <$t>::hand_read(&src[i * <$t as Twin>::SIZE..], ctx)?;
                std::hint::black_box(record);
            }
            Ok(records)
        }
        crate::Row {
            kind: crate::Kind::CreadLoop,
            derived: crate::Call::Count(derived),
            hand: crate::Call::Count(hand),
        }
    }};
    (PwriteValue, $t:ty) => {
        row!(@write PwriteValue, $t, |values: &[$t], dst: &mut [u8], ctx| dst
            .pwrite_with(values[0], 0, ctx))
    };
    (PwriteRef, $t:ty) => {
        row!(@write PwriteRef, $t, |values: &[$t], dst: &mut [u8], ctx| dst
            .pwrite_with(&values[0], 0, ctx))
    };
    (GwriteLoop, $t:ty) => {
        row!(@write GwriteLoop, $t, |values: &[$t], dst: &mut [u8], ctx| {
            let mut offset = 0;
            for value in values {
                dst.gwrite_with(*value, &mut offset, ctx)?;
            }
            Ok(offset)
        })
    };
    (GenericWrite, $t:ty) => {
        crate::Row {
            kind: crate::Kind::GenericWrite,
            derived: crate::Call::Write(crate::generic_write::<$t>),
            hand: crate::Call::Write(crate::generic_hand_write::<$t>),
        }
    };
    (CwriteValue, $t:ty) => {
        row!(@cwrite CwriteValue, $t, |values: &[$t], dst: &mut [u8], ctx| {
            varlo::Cwrite::cwrite_with(dst, values[0], 0, ctx)
        })
    };
    (CwriteRef, $t:ty) => {
        row!(@cwrite CwriteRef, $t, |values: &[$t], dst: &mut [u8], ctx| {
            varlo::Cwrite::cwrite_with(dst, &values[0], 0, ctx)
        })
    };
    (CwriteLoop, $t:ty) => {
        row!(@cwrite CwriteLoop, $t, |values: &[$t], dst: &mut [u8], ctx| {
            for (i, value) in values.iter().enumerate() {
                varlo::Cwrite::cwrite_with(dst, *value, i * <$t as Twin>::SIZE, ctx);
            }
        })
    };
    // A write and its twin, which writes the same values through `hand_write`.
    (@write $kind:ident, $t:ty, $body:expr) => {{
        #[inline(never)]
        fn derived(values: &[$t], dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
            let write: fn(&[$t], &mut [u8], Endian) -> Result<usize, Error> = $body;
            write(values, dst, ctx)
        }
        crate::Row {
            kind: crate::Kind::$kind,
            derived: crate::Call::Write(derived),
            hand: crate::Call::Write(row!(@hand_write $kind, $t)),
        }
    }};
    (@cwrite $kind:ident, $t:ty, $body:expr) => {{
        #[inline(never)]
        fn derived(values: &[$t], dst: &mut [u8], ctx: Endian) {
            let write: fn(&[$t], &mut [u8], Endian) = $body;
            write(values, dst, ctx)
        }
        crate::Row {
            kind: crate::Kind::$kind,
            derived: crate::Call::Cwrite(derived),
            hand: crate::Call::Write(row!(@hand_write $kind, $t)),
        }
    }};
    // The twin of a write: every value for the loops, the first for the others.
    (@hand_write $kind:ident, $t:ty) => {{
        #[inline(never)]
        fn hand(values: &[$t], dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
            if matches!(crate::Kind::$kind, crate::Kind::GwriteLoop | crate::Kind::CwriteLoop) {
                let mut offset = 0;
                for value in values {
                    let rest = dst.get_mut(offset..).ok_or(Error::BadOffset(offset))?;
                    offset += value.hand_write(rest, ctx)?;
                }
                Ok(offset)
            } else {
                values[0].hand_write(dst, ctx)
            }
        }
        hand
    }};
}

/// Declares a module per setting whose structures only that setting uses, and one whose
/// structures every setting uses.
macro_rules! settings {
    ($($module:ident: $kind:ident),* $(,)?) => {
        $(mod $module {
            structures!();

            pub fn groups() -> (crate::Group<ElfHeader>, crate::Group<Packet>) {
                (
                    crate::Group::new(vec![row!($kind, ElfHeader)]),
                    crate::Group::new(vec![row!($kind, Packet)]),
                )
            }
        })*

        mod all_paths {
            structures!();

            pub fn groups() -> (crate::Group<ElfHeader>, crate::Group<Packet>) {
                (
                    crate::Group::new(vec![$(row!($kind, ElfHeader)),*]),
                    crate::Group::new(vec![$(row!($kind, Packet)),*]),
                )
            }
        }

        /// The groups of every setting alone, then those of all paths on one type.
        fn all_groups() -> (Vec<Box<dyn Timed>>, Vec<Box<dyn Timed>>) {
            let mut alone: Vec<Box<dyn Timed>> = Vec::new();
            $({
                let (elf, packet) = $module::groups();
                alone.push(Box::new(elf));
                alone.push(Box::new(packet));
            })*
            let (elf, packet) = all_paths::groups();
            (alone, vec![Box::new(elf), Box::new(packet)])
        }
    };
}

settings!(
    pread: Pread,
    pread_ok: PreadOk,
    gread_loop: GreadLoop,
    three_sites: ThreeSites,
    generic_read: GenericRead,
    cread: Cread,
    cread_loop: CreadLoop,
    pwrite_value: PwriteValue,
    pwrite_ref: PwriteRef,
    cwrite_value: CwriteValue,
    cwrite_ref: CwriteRef,
    gwrite_loop: GwriteLoop,
    cwrite_loop: CwriteLoop,
    generic_write: GenericWrite,
);

/// The rows of one copy of a structure with what they read and write: 10,000 records of
/// distinct bytes and the values they hold.
struct Group<T> {
    rows: Vec<Row<T>>,
    src: Vec<u8>,
    values: Vec<T>,
    dst: Vec<u8>,
}

impl<T: Twin> Group<T> {
    fn new(rows: Vec<Row<T>>) -> Self {
        let src: Vec<u8> = (0..RECORDS * T::SIZE)
            .map(|i| (i as u8).wrapping_mul(37) ^ (i / 251) as u8 ^ T::SIZE as u8)
            .collect();
        let values = src
            .chunks_exact(T::SIZE)
            .map(|record| T::hand_read(record, Endian::Little).unwrap())
            .collect();
        let dst = vec![0; src.len()];
        Group {
            rows,
            src,
            values,
            dst,
        }
    }
}

/// The two sides of a row.
#[derive(Clone, Copy, PartialEq, Eq)]
enum Side {
    Derived,
    Hand,
}

/// A group seen apart from its structure's type.
trait Timed {
    fn name(&self) -> &'static str;
    fn kinds(&self) -> Vec<Kind>;
    /// Checks that every derived path gives what its twin gives, in both byte orders.
    fn check(&mut self);
    /// Nanoseconds per read or write of row `row`'s `side` over `calls` calls.
    fn time(&mut self, row: usize, side: Side, calls: u32) -> f64;
}

/// Runs `call` once on the group's buffers, giving what it read or how many bytes it wrote.
fn call_once<T: Twin>(
    call: &Call<T>,
    src: &[u8],
    values: &[T],
    dst: &mut [u8],
    ctx: Endian,
) -> Result<String, Error> {
    let values = if matches!(call, Call::Write(_) | Call::Cwrite(_)) {
        values
    } else {
        &values[..0]
    };
    match call {
        Call::Read(f) => f(src, ctx).map(|v| format!("{v:?}")),
        Call::Ok(f) => Ok(format!("{:?}", f(src, ctx).unwrap())),
        Call::Cread(f) => Ok(format!("{:?}", f(src, ctx))),
        Call::Count(f) => f(src, ctx).map(|n| n.to_string()),
        Call::Write(f) => f(values, dst, ctx).map(|_| String::new()),
        Call::Cwrite(f) => {
            f(values, dst, ctx);
            Ok(String::new())
        }
    }
}

impl<T: Twin> Timed for Group<T> {
    fn name(&self) -> &'static str {
        T::NAME
    }

    fn kinds(&self) -> Vec<Kind> {
        self.rows.iter().map(|row| row.kind).collect()
    }

    fn check(&mut self) {
        for ctx in [Endian::Little, Endian::Big] {
            for row in &self.rows {
                let mut out = Vec::new();
                for call in [&row.derived, &row.hand] {
                    self.dst.fill(0);
                    let got = call_once(call, &self.src, &self.values, &mut self.dst, ctx);
                    out.push((got.unwrap(), self.dst.clone()));
                }
                let label = format!("{} {:?} {ctx:?}", T::NAME, row.kind);
                assert_eq!(out[0].0, out[1].0, "{label}");
                assert!(out[0].1 == out[1].1, "{label}: the bytes written differ");
            }
        }
    }

    fn time(&mut self, row: usize, side: Side, calls: u32) -> f64 {
        let row = &self.rows[row];
        let call = match side {
            Side::Derived => &row.derived,
            Side::Hand => &row.hand,
        };
        let per_call = row.kind.per_call();
        let src = &self.src[..];
        let values = if per_call == RECORDS {
            &self.values[..]
        } else {
            &self.values[..1]
        };
        let dst = &mut self.dst[..];
        let ctx = Endian::Little;
        let ns = match *call {
            Call::Read(f) => time(calls, || {
                let _ = black_box(black_box(f)(black_box(src), black_box(ctx)));
            }),
            Call::Ok(f) => time(calls, || {
                let _ = black_box(black_box(f)(black_box(src), black_box(ctx)));
            }),
            Call::Cread(f) => time(calls, || {
                let _ = black_box(black_box(f)(black_box(src), black_box(ctx)));
            }),
            Call::Count(f) => time(calls, || {
                let _ = black_box(black_box(f)(black_box(src), black_box(ctx)));
            }),
            Call::Write(f) => time(calls, || {
                let _ = black_box(black_box(f)(
                    black_box(values),
                    black_box(&mut *dst),
                    black_box(ctx),
                ));
            }),
            Call::Cwrite(f) => time(calls, || {
                black_box(f)(black_box(values), black_box(&mut *dst), black_box(ctx));
            }),
        };
        ns / per_call as f64
    }
}

/// Nanoseconds per call of `f` over `calls` calls.
fn time(calls: u32, mut f: impl FnMut()) -> f64 {
    let start = Instant::now();
    for _ in 0..calls {
        f();
    }
    start.elapsed().as_nanos() as f64 / f64::from(calls)
}

fn median(values: &mut [f64]) -> f64 {
    values.sort_by(f64::total_cmp);
    values[values.len() / 2]
}

/// The figures of one row of one group: nanoseconds per read or write of each side, per round.
struct Figures {
    derived: Vec<f64>,
    hand: Vec<f64>,
}

impl Figures {
    /// The median of the rounds' ratios of the derived path to its twin.
    fn ratio(&self) -> f64 {
        let mut ratios: Vec<f64> = self
            .derived
            .iter()
            .zip(&self.hand)
            .map(|(d, h)| d / h)
            .collect();
        median(&mut ratios)
    }
}

fn main() {
    // `cargo bench` hands the binary `--bench`; anything else is a smoke run.
    let full = std::env::args().any(|arg| arg == "--bench");
    // Reads or writes per timed stretch, and rounds.
    let (ops, rounds) = if full { (300_000, 25) } else { (10, 1) };
    if !full {
        println!("smoke run: every path agrees with its twin; its figures are not measurements");
    }

    let (mut alone, mut shared) = all_groups();
    for group in alone.iter_mut().chain(shared.iter_mut()) {
        group.check();
    }

    // `VARLO_BENCH_ONLY=SETTING:STRUCTURE:ROW:SIDE` (for example `all:packet:2:derived`, SETTING
    // `alone` or `all`, ROW the table's row from 0) runs one path alone, ten times a round's
    // calls, for counting instructions and cycles with `perf stat`.
    if let Ok(only) = std::env::var("VARLO_BENCH_ONLY") {
        let parts: Vec<&str> = only.split(':').collect();
        let [setting, name, row, side] = parts[..] else {
            panic!("VARLO_BENCH_ONLY is SETTING:STRUCTURE:ROW:SIDE")
        };
        let kind = Kind::ALL[row.parse::<usize>().expect("a row index")];
        let side = if side == "hand" {
            Side::Hand
        } else {
            Side::Derived
        };
        let groups = if setting == "alone" {
            &mut alone
        } else {
            &mut shared
        };
        for group in groups.iter_mut().filter(|group| group.name() == name) {
            if let Some(i) = group.kinds().iter().position(|&k| k == kind) {
                let calls = (10 * ops / kind.per_call()).max(1) as u32;
                let ns = group.time(i, side, calls);
                println!("{only}: {ns:.3} ns per read or write");
            }
        }
        return;
    }

    // figures[setting][group][row]
    let mut figures: Vec<Vec<Vec<Figures>>> = [&alone, &shared]
        .iter()
        .map(|groups| {
            groups
                .iter()
                .map(|group| {
                    group
                        .kinds()
                        .iter()
                        .map(|_| Figures {
                            derived: Vec::new(),
                            hand: Vec::new(),
                        })
                        .collect()
                })
                .collect()
        })
        .collect();
    for round in 0..rounds {
        for (setting, groups) in [&mut alone, &mut shared].into_iter().enumerate() {
            for (g, group) in groups.iter_mut().enumerate() {
                for (r, kind) in group.kinds().into_iter().enumerate() {
                    let calls = (ops / kind.per_call()).max(1) as u32;
                    // The twin goes first in even rounds and second in odd ones.
                    let order = if round % 2 == 0 {
                        [Side::Hand, Side::Derived]
                    } else {
                        [Side::Derived, Side::Hand]
                    };
                    for side in order {
                        let ns = group.time(r, side, calls);
                        let figures = &mut figures[setting][g][r];
                        match side {
                            Side::Derived => figures.derived.push(ns),
                            Side::Hand => figures.hand.push(ns),
                        }
                    }
                }
            }
        }
    }

    println!(
        "\nMedian of {rounds} rounds of the ratio of each derived path to its hand-written twin \
         (alone: the structures' copy that only the setting uses; all paths: one copy that every \
         setting uses)\n"
    );
    println!(
        "| setting | ELF64 header alone | ELF64 all paths | packet alone | packet all paths |"
    );
    println!("|---|---|---|---|---|");
    let lookup = |setting: usize, name: &str, kind: Kind| -> &Figures {
        let groups = if setting == 0 { &alone } else { &shared };
        for (g, group) in groups.iter().enumerate() {
            if group.name() == name {
                if let Some(r) = group.kinds().iter().position(|&k| k == kind) {
                    return &figures[setting][g][r];
                }
            }
        }
        unreachable!("every setting has a row for each structure")
    };
    let mut over = 0;
    for kind in Kind::ALL {
        let cells: Vec<String> = ["ELF64 header", "packet"]
            .iter()
            .flat_map(|name| [(0, *name), (1, *name)])
            .map(|(setting, name)| {
                let ratio = lookup(setting, name, kind).ratio();
                if ratio > kind.goal() {
                    over += 1;
                }
                format!("{ratio:.2}x")
            })
            .collect();
        println!("| {} | {} |", kind.label(), cells.join(" | "));
    }
    println!(
        "\n{over} of {} cells over the goal (1.25x, 2.0x for the writes through a reference)",
        4 * Kind::ALL.len()
    );
    println!("\nMedian nanoseconds per read or write, hand-written / derived\n");
    println!(
        "| setting | ELF64 header alone | ELF64 all paths | packet alone | packet all paths |"
    );
    println!("|---|---|---|---|---|");
    for kind in Kind::ALL {
        let cells: Vec<String> = ["ELF64 header", "packet"]
            .iter()
            .flat_map(|name| [(0, *name), (1, *name)])
            .map(|(setting, name)| {
                let figures = lookup(setting, name, kind);
                format!(
                    "{:.2} / {:.2}",
                    median(&mut figures.hand.clone()),
                    median(&mut figures.derived.clone())
                )
            })
            .collect();
        println!("| {} | {} |", kind.label(), cells.join(" | "));
    }
}
