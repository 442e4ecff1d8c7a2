#[derive(Pread, Pwrite)] pub struct Header { pub magic: u32, pub id: [u8; 4], #[varlo(ctx = varlo::BE)] pub len: u16 }
