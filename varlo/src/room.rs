//! One length check that stands for a derived struct's many.
//!
//! A derived read or write checks each field as it reaches it, since a short buffer must fail at
//! the first field that does not fit, with that field's error. The optimizer cannot merge those
//! checks, and each keeps its field in a block of its own, which also stops the vectorizer. So
//! the calls that start a value run it in one of two copies, chosen by one check of the room left
//! against the value's in-memory size ([`room`]): in the first the optimizer knows the room is
//! there, and the field checks of a struct whose fields fill its size fold away; the second, out
//! of line ([`short`], [`short_with`]), is the same code without that knowledge. Both copies do the
//! same thing, so results, errors, panics and what is written before a failure are those of the
//! code alone.
//!
//! A read's first copy goes further: it is handed the first `size_of` bytes alone, a slice whose
//! length is a constant there, so that the inliner weighs the value's method with its checks
//! folded, and inlines it also where the method has other callers (with one codegen unit the short
//! copy is always one). A fallible read that wants more than those bytes fails there and is read
//! again from the whole slice. `cread_with` and `cwrite_with` hand their values the first
//! `size_of` bytes as well, with no second try: they go by the size in memory, as the `IOread` and
//! `IOwrite` derives and the array impls do. A fallible write, which consumes its value, gets the
//! whole slice.

/// How many bytes the inline copy of a value of type `T` is handed, out of the `room` left: the
/// first `size_of::<T>()` when there are as many, or `None` for the short copy. Callers test
/// [`Room::SPLITS`] first, and hand a value that gets no second copy all the room.
#[inline(always)]
pub(crate) fn room<T>(room: usize) -> Option<usize> {
    let size = core::mem::size_of::<T>();
    if room >= size {
        Some(size)
    } else {
        None
    }
}

/// Which values get the second copy, as a constant: a caller that tests it before it calls
/// [`room`] has an unoptimized build leave out the copy where there is none, and with it the
/// copy's slot, which for an array of a few hundred KiB is more than a thread's stack holds.
pub(crate) struct Room<T>(core::marker::PhantomData<T>);

impl<T> Room<T> {
    /// A value no bigger than a pointer is a single number, whose own check is this one, or a
    /// reference, whose size says nothing of what it reads or writes. A value of more than a page
    /// is an array or holds one, which checks its length once already, and an unoptimized build
    /// would hold it once more on the stack for each copy.
    pub(crate) const SPLITS: bool = {
        let size = core::mem::size_of::<T>();
        size > core::mem::size_of::<usize>() && size <= 4096
    };
}

/// Runs the copy of a read for less room than the value's size (a short buffer, padding, or
/// fields whose bytes are fewer than their size in memory) and moves its result out of a slot of
/// its own.
///
/// Returned from the call, the result would land in the stack slot that the inline copy fills
/// as well, and from there be copied to where the caller wants it, the wide loads of that copy
/// waiting on the inline copy's narrow stores. Moved out of a slot that only this copy writes,
/// it leaves the inline copy's value in registers, stored once where the caller wants it.
///
/// `fill` never leaves the slot empty; were it empty, the caller would take `empty()`, a value
/// with nothing to move (a read's error), since an arm that moves a result out of memory as well
/// keeps the inline copy's value out of registers.
// Always, so that the slot lies in the caller's frame and the call is `fill` alone.
#[inline(always)]
pub(crate) fn short<R>(run: impl FnOnce() -> R, empty: impl FnOnce() -> R) -> R {
    let mut slot = None;
    fill(&mut slot, run);
    match slot {
        Some(result) => result,
        None => empty(),
    }
}

/// As [`short`], for a result that has no value to stand for an empty slot (a `cread_with`'s
/// value): the copy runs until the slot is full, which is once.
// Always, as `short`.
#[inline(always)]
pub(crate) fn short_again<R>(run: impl FnOnce() -> R + Copy) -> R {
    let mut slot = None;
    loop {
        fill(&mut slot, run);
        if let Some(result) = slot {
            return result;
        }
    }
}

/// The short copy itself, out of line and cold.
#[cold]
#[inline(never)]
fn fill<R>(slot: &mut Option<R>, run: impl FnOnce() -> R) {
    *slot = Some(run());
}

/// Runs the short copy of a write of `value` that the caller moves in, out of line and cold. Its
/// result, a count or an error, comes back in registers, so it needs no slot.
///
/// `value` is passed where it lies, so the inline copy of a function that is optimized on its own
/// before it is inlined (as `pwrite_with` is) reads each field from the caller's memory. `dst`
/// goes apart from `run`, which then captures no more than two words: the caller hands both in
/// registers, with no closure to build on its stack in the hot path's frame.
#[cold]
#[inline(never)]
pub(crate) fn short_with<V, R>(value: V, dst: &mut [u8], run: impl FnOnce(V, &mut [u8]) -> R) -> R {
    run(value, dst)
}
