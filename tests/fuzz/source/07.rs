struct Lengths { a: [u8; 1 + 2 * 3], b: [u16; { 4 }], c: [u8; N], d: [[u8; 2]; 3] }
