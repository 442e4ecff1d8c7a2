pub(crate) struct Borrowed<'a, 'b: 'a> { name: &'a str, data: &'b [u8], rest: (u16, [u32; 2]) }
