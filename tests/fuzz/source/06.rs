struct Ctx { #[varlo(ctx = ctx)] a: u64, #[varlo(ctx = ::varlo::Endian::Big)] b: i16, c: f32 }
