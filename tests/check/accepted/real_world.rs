// Forms of struct, enum and union declarations as crates write them, at the depths where they
// occur; `varlo-expand --check` must accept every one.
#![allow(dead_code)]

use core::marker::PhantomData;

/// A header with doc comments, attributes and a helper attribute.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, Default)]
#[repr(C, packed(2))]
#[cfg_attr(feature = "serde", derive(Serialize))]
pub struct Header {
    /// The magic number.
    pub magic: [u8; 4],
    #[cfg(target_pointer_width = "64")]
    pub(crate) size: u64,
    #[varlo(ctx = varlo::BE)]
    pub(super) flags: u16,
    pub(in crate::inner) raw: ::core::primitive::u32,
}

pub struct Slices<'a, 'b: 'a, T: ?Sized + 'a = [u8]> {
    name: &'a str,
    pairs: &'static [(&'static str, u8)],
    rest: &'b mut T,
    ptr: *const [u8],
    mut_ptr: *mut *mut u8,
    marker: PhantomData<fn(&'a ()) -> &'b ()>,
}

pub struct Callbacks<'a, E> {
    plain: fn(u8) -> u16,
    unsafe_c: unsafe extern "C" fn(*mut core::ffi::c_void, usize) -> i32,
    variadic: unsafe extern "C" fn(*const u8, ...) -> i32,
    never: fn() -> !,
    boxed: Option<Box<dyn Fn(&[u8]) -> Result<usize, E> + Send + Sync + 'a>>,
    higher: Box<dyn for<'x> FnMut(&'x str) -> &'x str>,
    error: Box<dyn std::error::Error + Send + Sync + 'static>,
    object: &'a (dyn core::any::Any + Send),
}

pub struct Bounded<T, U, const N: usize = 4>
where
    T: Iterator<Item = u8> + Clone,
    for<'x> &'x U: IntoIterator<Item = &'x T::Item>,
    U: Default,
    [u8; N]: Sized,
    Self: Sized,
{
    items: [T; N],
    doubled: [u8; { 2 * 4 }],
    assoc: Option<T::Item>,
    qualified: <T as Iterator>::Item,
    nested: Vec<Vec<<U as Default>::Output>>,
    tuple: (u8, (u16, [u32; 2]), ()),
}

pub struct Tuple<'a>(pub u8, pub(crate) &'a [u8], #[varlo(ctx = ctx)] u32, PhantomData<&'a ()>);

pub struct Unit;

pub struct Empty {}

#[derive(Debug, Default)]
#[non_exhaustive]
pub enum Kind<T> {
    /// A unit variant.
    A = 1,
    B(T, #[cfg(test)] u8),
    C { x: u16, y: Option<T> },
    #[default]
    D,
}

#[repr(u8)]
enum Discriminants {
    A = 0x01,
    B = 1 << 3,
    C = b'c',
    D = u8::MAX - 1,
}

#[repr(C)]
pub union Bits {
    word: u32,
    bytes: [u8; 4],
    f: core::mem::ManuallyDrop<f32>,
}

pub struct RawNames {
    r#type: u8,
    r#struct: u16,
    union: u32,
    default: u8,
    macro_rules: u8,
}

pub struct Lengths {
    a: [u8; 0x10],
    b: [u8; 1_000usize],
    c: [u8; core::mem::size_of::<u64>()],
    d: [u8; b'x' as usize],
    e: [[u8; 2]; 3],
    f: [u8; if cfg!(unix) { 1 } else { 2 }],
}

pub struct MacroTypes {
    a: ty!(u8),
    b: [u8; len!()],
    c: Vec<ty![u16]>,
}

pub struct ParamAttrs<#[cfg(x)] 'a, #[cfg(y)] T> {
    a: PhantomData<&'a T>,
}

pub struct Objects<'a> {
    a: Box<dyn Iterator<Item = (u8, u16)> + 'a>,
    b: &'a dyn AsRef<[u8]>,
    c: Box<dyn Fn() -> Box<dyn Fn()>>,
}

pub struct SelfRef {
    next: Option<Box<Self>>,
    callback: Option<fn(&mut Self)>,
}

pub struct ConstArgs<const N: usize> {
    a: Foo<{ N + 1 }>,
    b: [(); N],
    c: Bar<3, -1, 'x', true>,
}

#[cfg_attr(x, repr(i8))]
enum Negative {
    A = -1,
    B = -0x7f,
    C = !0,
}

pub struct MorePaths {
    a: crate::a::B,
    b: self::C,
    c: super::D<E>,
    d: <Vec<u8> as IntoIterator>::IntoIter,
    e: std::vec::Vec<u8>,
    f: *mut dyn Send,
}

pub struct Predicates
where
    u8: Copy,
    for<'a> fn(&'a u8): Send,
    (): Sized, {}

pub struct Fns {
    a: extern "C" fn(),
    b: unsafe fn(x: u8, _: u16) -> u8,
    c: for<'a> fn(&'a u8) -> &'a u8,
    d: extern "system" fn(),
}

pub enum Generic<T: Clone = u8>
where
    T: Default,
{
    A(T),
    B { t: Option<T> },
}

mod inner {
    pub(crate) struct InModule {
        pub(in crate::inner) a: u8,
    }

    pub mod deeper {
        pub enum InDeeperModule {
            A,
        }
    }
}

impl Unit {
    fn method() {
        struct InMethod(u8);
        enum InMethodEnum {
            A,
        }
        let _ = || {
            struct InClosure;
        };
    }
}

const _: () = {
    struct InConst {
        a: u8,
    }
};

fn body() {
    #[derive(Clone)]
    struct InFunction<'a> {
        a: &'a u8,
    }
    {
        union InBlock {
            a: u8,
        }
    }
}

macro_rules! declare {
    ($name:ident, $t:ty) => {
        pub struct $name {
            value: $t,
        }
    };
}

declare!(Declared, u8);

cfg_if_like! {
    pub struct PassedThroughAMacro<T> {
        value: T,
    }
}
