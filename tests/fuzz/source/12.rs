struct Paths { a: ::core::primitive::u8, b: <T as Tr>::X, c: Option<Vec<u8>>, d: fn(u8) -> u16, e: *const u8 }
