//! One length check that stands for a derived struct's many.
//!
//! A derived read or write checks each field as it reaches it, since a short buffer must fail at
//! the first field that does not fit, with that field's error. The optimizer cannot merge those
//! checks, and each keeps its field in a block of its own, which also stops the vectorizer. So
//! the calls that start a value run it in one of two copies, chosen by one check of the room left
//! against the value's in-memory size: in the first the optimizer knows the room is there, and the
//! field checks of a struct whose fields fill its size fold away; the second, out of line, is the
//! same code without that knowledge. Both copies do the same thing, so results, errors, panics and
//! what is written before a failure are those of the code alone.

/// Evaluates `$run`, which reads or writes a `$t` where `$room` bytes remain, knowing in the usual
/// case that `$room` is at least the in-memory size of `$t`.
///
/// The out-of-line copy is a closure built in its own branch, so the inline copy reads the value
/// where it lies rather than from a capture both would share.
macro_rules! with_room {
    ($t:ty, $room:expr, $run:expr) => {
        if !$crate::room::Room::<$t>::SPLITS || $room >= ::core::mem::size_of::<$t>() {
            $run
        } else {
            $crate::room::short(move || $run)
        }
    };
}

pub(crate) use with_room;

/// Which values get the second copy, as a constant so that even an unoptimized build leaves
/// out the copy where it has none.
pub(crate) struct Room<T>(core::marker::PhantomData<T>);

impl<T> Room<T> {
    /// A value no bigger than a pointer is a single number, whose own check is this one, or a
    /// reference, whose size says nothing of what it writes. A value of more than a page is an
    /// array or holds one, which checks its length once already, and an unoptimized build would
    /// hold it once more on the stack for each copy.
    pub(crate) const SPLITS: bool = {
        let size = core::mem::size_of::<T>();
        size > core::mem::size_of::<usize>() && size <= 4096
    };
}

/// Runs the copy for less room than the value's size (a short buffer, padding, or fields whose
/// bytes are fewer than their size in memory) and moves its result out of a slot of its own.
///
/// Returned from the call, the result would land in the stack slot that the inline copy fills
/// as well, and from there be copied to where the caller wants it, the wide loads of that copy
/// waiting on the inline copy's narrow stores. Moved out of a slot that only this copy writes,
/// it leaves the inline copy's value in registers, stored once where the caller wants it.
#[inline(always)]
pub(crate) fn short<R>(run: impl FnOnce() -> R) -> R {
    let mut slot = None;
    fill(&mut slot, run);
    match slot {
        Some(result) => result,
        None => never(),
    }
}

/// The short copy itself, out of line and cold.
#[cold]
#[inline(never)]
fn fill<R>(slot: &mut Option<R>, run: impl FnOnce() -> R) {
    *slot = Some(run());
}

/// Runs the short copy of a write of `value` that the caller moves in, as [`short`] does for a
/// read.
///
/// `value` is passed where it lies, so the inline copy of a function that is optimized on its own
/// before it is inlined (as `pwrite_with` is) reads each field from the caller's memory. A caller
/// that is inlined before it is optimized (`#[inline(always)]`) would move the value into a
/// temporary for each copy, which the optimizer splits into its bytes, so `into_ctx_at` hands
/// it to [`into_ctx_room`], which is optimized on its own.
///
/// Not `#[inline(always)]`: left a call, its slot stays out of the caller's frame. `dst` goes
/// apart from `run`, which then captures no more than two words: the caller hands both in
/// registers, with no closure to build on its stack in the hot path's frame.
#[inline]
pub(crate) fn short_with<V, R>(value: V, dst: &mut [u8], run: impl FnOnce(V, &mut [u8]) -> R) -> R {
    let mut slot = None;
    fill_with(&mut slot, value, dst, run);
    match slot {
        Some(result) => result,
        None => never(),
    }
}

/// The short copy of a write of a value moved in, out of line and cold.
#[cold]
#[inline(never)]
fn fill_with<V, R>(
    slot: &mut Option<R>,
    value: V,
    dst: &mut [u8],
    run: impl FnOnce(V, &mut [u8]) -> R,
) {
    *slot = Some(run(value, dst));
}

/// Writes `value` to the start of `dst`, in the inline copy when `dst` holds its in-memory size
/// and in the short one otherwise, the value handed whole to whichever runs.
///
/// `#[inline]` rather than always, so that it is optimized on its own before it is inlined into
/// `into_ctx_at`, and its inline copy reads the fields where the caller holds the value, as
/// `pwrite_with` does; the offset's check and its panic stay in the caller, out of its way.
#[inline]
pub(crate) fn into_ctx_room<T: crate::ctx::IntoCtx<Ctx>, Ctx: Copy>(
    value: T,
    dst: &mut [u8],
    ctx: Ctx,
) {
    if !Room::<T>::SPLITS || dst.len() >= core::mem::size_of::<T>() {
        value.into_ctx(dst, ctx)
    } else {
        short_with(value, dst, move |value: T, dst: &mut [u8]| {
            value.into_ctx(dst, ctx)
        })
    }
}

/// Stands for the empty arm of a slot that is always full: the short copies fill their slot
/// before they return. It spins rather than panics, so that a program without unwinding does not
/// link the panic machinery for a branch that is never taken; `#[inline]`, so that it is built
/// into the caller's crate rather than linked from this one's.
#[cold]
#[inline]
pub(crate) fn never() -> ! {
    loop {
        core::hint::spin_loop();
    }
}
