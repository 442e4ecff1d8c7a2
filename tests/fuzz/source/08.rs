#[repr(C)] #[doc = "a record"] pub(in crate::m) struct Attrs { #[cfg(test)] a: u8, /// doc
 b: u16 }
