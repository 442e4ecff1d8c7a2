//! Infallible reads at an offset.

use crate::ctx::FromCtx;

/// Reads values out of a byte slice at an offset, panicking when they do not fit.
///
/// A read checks the bytes it reads and no more: a number its own bytes, an array of numbers all
/// of its bytes, and a derived struct the offset, then each field as it reads it, at the field's
/// offset in the struct. So a struct with padding reads from a buffer as long as its fields.
/// The `IOread` and `IOwrite` derives advance their offset by each field's `size_of`, which for
/// numbers and arrays of numbers is exactly the bytes they read.
///
/// ```
/// use varlo::{Cread, BE};
///
/// let bytes = [0, 1, 0, 0, 2];
/// assert_eq!(bytes.cread_with::<u16>(1, BE), 0x0100);
/// assert_eq!(bytes.cread_with::<[u8; 2]>(3, BE), [0, 2]);
/// ```
pub trait Cread<Ctx: Copy> {
    /// Reads an `N` at `offset` with `ctx`.
    ///
    /// # Panics
    ///
    /// When the bytes read do not lie inside the slice; the message names the offset, the size
    /// wanted and the length. For a derived struct they are the offset and size of the field that
    /// does not fit within the struct's bytes, and an offset past the end panics with
    /// "cread_with: offset 9 exceeds length 8".
    ///
    /// ```should_panic
    /// use varlo::{Cread, LE};
    ///
    /// // panics with "cread_with: offset 6 + 4 bytes wanted exceeds length 8"
    /// let x: u32 = [0u8; 8].cread_with(6, LE);
    /// ```
    fn cread_with<N: FromCtx<Ctx>>(&self, offset: usize, ctx: Ctx) -> N;

    /// Reads an `N` at `offset` with the default context (little endian for numbers).
    ///
    /// # Panics
    ///
    /// As [`cread_with`](Cread::cread_with) does.
    ///
    /// ```
    /// use varlo::Cread;
    ///
    /// assert_eq!([1u8, 0].cread::<u16>(0), 1);
    /// ```
    #[track_caller]
    fn cread<N: FromCtx<Ctx>>(&self, offset: usize) -> N
    where
        Ctx: Default,
    {
        self.cread_with(offset, Ctx::default())
    }
}

impl<Ctx: Copy> Cread<Ctx> for [u8] {
    // A forwarder: the caller's offset reaches the value's own `from_ctx_at` as it is.
    #[inline(always)]
    #[track_caller]
    fn cread_with<N: FromCtx<Ctx>>(&self, offset: usize, ctx: Ctx) -> N {
        N::from_ctx_at(self, offset, ctx)
    }
}

#[cfg(test)]
mod tests {
    use crate::{Cread, BE, LE};

    #[test]
    fn reads_up_to_the_end() {
        let bytes = [0u8, 1, 2, 3];
        assert_eq!(bytes.cread_with::<u16>(2, BE), 0x0203);
        assert_eq!(bytes.cread_with::<[u8; 0]>(4, LE), [0u8; 0]);
    }

    #[test]
    #[should_panic(expected = "cread_with: offset 6 + 4 bytes wanted exceeds length 8")]
    fn short_read_names_offset_size_and_length() {
        let _: u32 = [0u8; 8].cread_with(6, LE);
    }

    #[test]
    #[should_panic(expected = "cread_with: offset 9 + 1 bytes wanted exceeds length 8")]
    fn offset_past_the_end() {
        let _: u8 = [0u8; 8].cread_with(9, LE);
    }

    /// 16 bytes in memory that read 24, 8 of them reserved, as no derived struct does.
    #[derive(Debug, PartialEq)]
    struct Spaced(u64, u64);

    impl crate::ctx::FromCtx<crate::Endian> for Spaced {
        fn from_ctx(src: &[u8], ctx: crate::Endian) -> Self {
            Spaced(src.cread_with(0, ctx), src.cread_with(16, ctx))
        }
    }

    #[test]
    fn a_value_reads_its_size_in_memory() {
        let bytes: std::vec::Vec<u8> = (0..32).collect();
        // Its own `from_ctx` on all the bytes reads past its size; `cread_with` hands it 16.
        let whole = <Spaced as crate::ctx::FromCtx<crate::Endian>>::from_ctx(&bytes, LE);
        assert_eq!(
            whole.1,
            u64::from_le_bytes(bytes[16..24].try_into().unwrap())
        );
        for offset in [0, 8] {
            let read = std::panic::catch_unwind(|| bytes.cread_with::<Spaced>(offset, LE));
            let err = read.expect_err("reads past its 16 bytes");
            let msg = err.downcast_ref::<std::string::String>().unwrap();
            assert_eq!(
                msg,
                "cread_with: offset 16 + 8 bytes wanted exceeds length 16"
            );
        }
        // With fewer than 16 bytes left it gets them all, and fails at its second number.
        let read = std::panic::catch_unwind(|| bytes.cread_with::<Spaced>(20, LE));
        let err = read.expect_err("12 bytes left");
        let msg = err.downcast_ref::<std::string::String>().unwrap();
        assert_eq!(
            msg,
            "cread_with: offset 16 + 8 bytes wanted exceeds length 12"
        );
    }

    #[test]
    #[should_panic(expected = "+ 2 bytes wanted exceeds length 8")]
    fn offset_that_overflows() {
        let _: u16 = [0u8; 8].cread_with(usize::MAX, LE);
    }
}
