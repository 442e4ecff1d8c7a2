struct T2(pub u8, pub(crate) u16, #[varlo(ctx = LE)] u32);
