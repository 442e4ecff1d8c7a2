pub struct Record<'a>(u8, &'a [u8]);
