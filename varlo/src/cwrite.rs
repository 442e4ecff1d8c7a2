//! Infallible writes at an offset.

use crate::ctx::IntoCtx;

/// Writes values into a byte slice at an offset, panicking when they do not fit.
///
/// A write checks the bytes it writes and no more, as [`Cread`](crate::Cread) does: a number or
/// an array of numbers that does not fit panics before it writes anything, while a derived struct
/// writes its fields in order and panics at the first that does not fit. A struct and a
/// reference to it write alike.
///
/// ```
/// use varlo::{Cwrite, LE};
///
/// let mut bytes = [0u8; 6];
/// bytes.cwrite_with(0x0102_0304u32, 0, LE);
/// bytes.cwrite_with([5u8, 6], 4, LE);
/// assert_eq!(bytes, [4, 3, 2, 1, 5, 6]);
/// ```
pub trait Cwrite<Ctx: Copy> {
    /// Writes `n` at `offset` with `ctx`.
    ///
    /// # Panics
    ///
    /// When the bytes written do not lie inside the slice; the message names the offset, the size
    /// wanted and the length, for a derived struct those of the field that does not fit within
    /// the struct's bytes.
    ///
    /// ```should_panic
    /// use varlo::{Cwrite, LE};
    ///
    /// // panics with "cwrite_with: offset 6 + 4 bytes wanted exceeds length 8"
    /// [0u8; 8].cwrite_with(1u32, 6, LE);
    /// ```
    fn cwrite_with<N: IntoCtx<Ctx>>(&mut self, n: N, offset: usize, ctx: Ctx);

    /// Writes `n` at `offset` with the default context (little endian for numbers).
    ///
    /// # Panics
    ///
    /// As [`cwrite_with`](Cwrite::cwrite_with) does.
    ///
    /// ```
    /// use varlo::Cwrite;
    ///
    /// let mut bytes = [0u8; 2];
    /// bytes.cwrite(1u16, 0);
    /// assert_eq!(bytes, [1, 0]);
    /// ```
    #[track_caller]
    fn cwrite<N: IntoCtx<Ctx>>(&mut self, n: N, offset: usize)
    where
        Ctx: Default,
    {
        self.cwrite_with(n, offset, Ctx::default())
    }
}

impl<Ctx: Copy> Cwrite<Ctx> for [u8] {
    // A forwarder: the caller's offset reaches the value's own `into_ctx_at` as it is.
    #[inline(always)]
    #[track_caller]
    fn cwrite_with<N: IntoCtx<Ctx>>(&mut self, n: N, offset: usize, ctx: Ctx) {
        n.into_ctx_at(self, offset, ctx)
    }
}

#[cfg(test)]
mod tests {
    use crate::{Cwrite, BE, LE};

    #[test]
    fn writes_up_to_the_end() {
        let mut bytes = [0u8; 4];
        bytes.cwrite_with(0x0203u16, 2, BE);
        bytes.cwrite_with([0u8; 0], 4, LE);
        assert_eq!(bytes, [0, 0, 2, 3]);
    }

    #[test]
    #[should_panic(expected = "cwrite_with: offset 6 + 4 bytes wanted exceeds length 8")]
    fn short_write_names_offset_size_and_length() {
        [0u8; 8].cwrite_with(1u32, 6, LE);
    }

    #[test]
    #[should_panic(expected = "cwrite_with: offset 9 + 1 bytes wanted exceeds length 8")]
    fn offset_past_the_end() {
        [0u8; 8].cwrite_with(1u8, 9, LE);
    }

    /// 16 bytes in memory that write 24, as no derived struct does.
    struct Spaced(u64, u64);

    impl crate::ctx::IntoCtx<crate::Endian> for Spaced {
        fn into_ctx(self, dst: &mut [u8], ctx: crate::Endian) {
            dst.cwrite_with(self.0, 0, ctx);
            dst.cwrite_with(self.1, 16, ctx);
        }
    }

    #[test]
    fn a_value_writes_its_size_in_memory() {
        // (offset, the length its impl is handed): 16 where as many are left, else all of them.
        for (offset, len) in [(0, 16), (8, 16), (20, 12)] {
            let mut bytes = [0u8; 32];
            let write = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| {
                bytes.cwrite_with(Spaced(1, 2), offset, LE)
            }));
            let err = write.expect_err("writes past its 16 bytes");
            let msg = err.downcast_ref::<std::string::String>().unwrap();
            assert_eq!(
                *msg,
                std::format!("cwrite_with: offset 16 + 8 bytes wanted exceeds length {len}")
            );
            // The number before it is written.
            assert_eq!(bytes[offset], 1, "offset {offset}");
        }
    }

    #[test]
    fn short_write_leaves_the_buffer_alone() {
        let mut bytes = [0u8; 3];
        let result = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| {
            bytes.cwrite_with(u32::MAX, 0, LE)
        }));
        assert!(result.is_err());
        assert_eq!(bytes, [0; 3]);
    }
}
