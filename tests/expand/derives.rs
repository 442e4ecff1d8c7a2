use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

/// The five derives on one struct, with an array and a field of its own byte order.
#[derive(Debug, Pread, Pwrite, SizeWith, IOread, IOwrite)]
pub struct Header {
    pub magic: u32,
    pub id: [u8; 4],
    #[varlo(ctx = varlo::BE)]
    pub len: u16,
}

#[derive(Pread, Pwrite)]
pub struct Record<'a>(u8, &'a [u8]);
