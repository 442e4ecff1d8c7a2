//! The buffer that `Fread` and `Fwrite` read and write a value's bytes through (with the `std`
//! feature).

/// Values of up to this many bytes are read and written through a buffer on the stack; larger
/// ones through one heap buffer of their size.
pub(crate) const STACK_BUFFER: usize = 256;

/// Binds `$bytes` to `$size` zeroed bytes: the first `$size` of a `STACK_BUFFER` array on the
/// caller's stack, or a heap buffer when the value is larger. A macro rather than a function, as
/// the stack buffer must live in the caller's frame, and a generic helper would be built once more
/// for every caller.
macro_rules! value_buffer {
    ($bytes:ident, $size:expr) => {
        let size = $size;
        let mut stack = [0u8; crate::io::STACK_BUFFER];
        let mut heap;
        let $bytes: &mut [u8] = if size <= crate::io::STACK_BUFFER {
            &mut stack[..size]
        } else {
            heap = std::vec![0u8; size];
            &mut heap
        };
    };
}
pub(crate) use value_buffer;
