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

/// Evaluates `$run` with `$value`, a `$t` to be written where `$room` bytes remain, as
/// [`with_room!`] does, the value held in memory in both copies.
///
/// The short copy takes the value from where it is held, so the inline copy reads each field
/// from memory just before it writes it. Moved into the short copy instead, the value would be
/// split into its bytes where the call starts, before the check, for both copies to share: an
/// array field written element by element then went through the stack byte by byte, where held
/// in memory it is copied at once.
macro_rules! with_room_of {
    ($t:ty, $room:expr, $value:ident, $run:expr) => {{
        if !$crate::room::Room::<$t>::SPLITS {
            $run
        } else {
            let mut held = ::core::option::Option::Some($value);
            if $room >= ::core::mem::size_of::<$t>() {
                match held {
                    ::core::option::Option::Some($value) => $run,
                    ::core::option::Option::None => $crate::room::never(),
                }
            } else {
                $crate::room::short_of(&mut held, move |$value| $run)
            }
        }
    }};
}

pub(crate) use with_room_of;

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

/// Runs the short copy of a write of the value in `held`, as [`short`] does for a read.
#[inline(always)]
pub(crate) fn short_of<V, R>(held: &mut Option<V>, run: impl FnOnce(V) -> R) -> R {
    let mut slot = None;
    fill_of(&mut slot, held, run);
    match slot {
        Some(result) => result,
        None => never(),
    }
}

/// The short copy of a write, out of line and cold.
#[cold]
#[inline(never)]
fn fill_of<V, R>(slot: &mut Option<R>, held: &mut Option<V>, run: impl FnOnce(V) -> R) {
    if let Some(value) = held.take() {
        *slot = Some(run(value));
    }
}

/// Runs the short copy of a write of `value` that the caller moves in, as [`short`] does for a
/// read.
///
/// `value` is passed where it lies, so the inline copy of a function that is optimized on its own
/// before it is inlined (as `pwrite_with` is) reads each field from the caller's memory. A caller
/// that is inlined before it is optimized (`#[inline(always)]`) moves the value into a temporary
/// for each copy, which the optimizer splits into its bytes: `into_ctx_at` holds it instead.
/// Not `#[inline(always)]`: left a call, its slot stays out of the caller's frame.
#[inline]
pub(crate) fn short_with<V, R>(value: V, run: impl FnOnce(V) -> R) -> R {
    let mut slot = None;
    fill_with(&mut slot, value, run);
    match slot {
        Some(result) => result,
        None => never(),
    }
}

/// The short copy of a write of a value moved in, out of line and cold.
#[cold]
#[inline(never)]
fn fill_with<V, R>(slot: &mut Option<R>, value: V, run: impl FnOnce(V) -> R) {
    *slot = Some(run(value));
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
