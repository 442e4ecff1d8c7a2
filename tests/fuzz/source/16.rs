struct Lits { a: [u8; 0x10], b: [u8; 1_000usize], c: [u8; b'x' as usize], d: [u8; 'c' as usize] }
