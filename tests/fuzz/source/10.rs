union Bits { a: u8, b: u32 }
