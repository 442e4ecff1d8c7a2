struct Impls { a: PhantomData<fn() -> impl Sized>, b: [u8; size_of::<u32>()] }
