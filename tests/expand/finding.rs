//! Which items the tool expands: structs that name our derives, wherever items may stand.
use varlo::SizeWith;

/// Doc comments are attributes too.
#[derive(SizeWith)]
pub struct Named {
    a: u8,
}

#[derive(Clone, varlo::SizeWith)]
pub(crate) struct Tuple<T>(T)
where
    T: Copy;

#[derive(::varlo::SizeWith)]
struct Generic<T: Fn() -> u8, const N: usize = { 3 }>([u8; 2], T);

#[derive(varlo_derive::SizeWith)]
#[repr(C)]
pub(super) struct Empty {}

mod outer {
    const X: [u8; 2] = [1, 2];
    impl Foo {
        fn g() {}
    }
    pub mod inner {
        #![allow(dead_code)]
        #[derive(::varlo_derive::SizeWith)]
        struct Deep(u16);
    }
    fn f() {
        #[derive(SizeWith)]
        struct InsideFn(u8);
    }
}

#[derive(Debug)]
struct NotOurs(u8);

#[derive(::SizeWith, other::SizeWith, varlo::SizeWithout)]
struct Lookalikes(u8);

macro_rules! m {
    () => {
        #[derive(SizeWith)]
        struct InMacro(u8);
    };
}

#[derive(SizeWith)]
#[derive(Pread)]
struct Last(u8, u16);
