struct S where Self: Sized { a: u8, }
