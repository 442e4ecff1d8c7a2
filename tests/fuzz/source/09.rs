enum Kind { A = 1, B(u8), C { x: u16 }, #[default] D }
