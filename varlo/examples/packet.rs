//! Reads a network packet whose header is in network byte order (big endian) except for one field
//! that the sending device writes in little endian, named with `#[varlo(ctx = ...)]`; borrows the
//! payload from the input; writes the packet back and shows what a cut-short packet gives.

use std::error::Error;

use varlo::{Endian, Pread, Pwrite, SizeWith, NETWORK};

/// The fixed header in front of every packet.
#[derive(Debug, PartialEq, Pread, Pwrite, SizeWith)]
struct Header {
    magic: [u8; 2],
    version: u8,
    kind: u8,
    sequence: u32,
    /// The sensor's clock in microseconds, which its firmware writes little endian whatever the
    /// order of the rest.
    #[varlo(ctx = Endian::Little)]
    timestamp: u64,
    payload_len: u16,
}

/// A header and the payload it announces, the payload borrowed from the input.
struct Packet<'a> {
    header: Header,
    payload: &'a [u8],
}

/// Reads a packet at the start of `bytes`: the derived header, then as many payload bytes as it
/// announces.
fn read_packet(bytes: &[u8]) -> Result<Packet<'_>, varlo::Error> {
    let offset = &mut 0;
    let header: Header = bytes.gread_with(offset, NETWORK)?;
    let payload = bytes.gread_with::<&[u8]>(offset, usize::from(header.payload_len))?;
    Ok(Packet { header, payload })
}

/// Writes `packet` into `out` and returns the bytes written.
fn write_packet(packet: &Packet<'_>, out: &mut [u8]) -> Result<usize, varlo::Error> {
    let offset = &mut 0;
    out.gwrite_with(&packet.header, offset, NETWORK)?;
    out.gwrite_with(packet.payload, offset, ())?;
    Ok(*offset)
}

fn hex(bytes: &[u8]) -> String {
    let pairs: Vec<String> = bytes.iter().map(|b| format!("{b:02x}")).collect();
    pairs.join(" ")
}

fn main() -> Result<(), Box<dyn Error>> {
    #[rustfmt::skip]
    let bytes: [u8; 23] = [
        b'V', b'P',                                     // magic
        1,                                              // version
        7,                                              // kind
        0x00, 0x00, 0x01, 0x2c,                         // sequence 300, big endian
        0x40, 0x42, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, // timestamp 1_000_000, little endian
        0x00, 0x05,                                     // payload length 5, big endian
        b'h', b'e', b'l', b'l', b'o',                   // payload
    ];
    println!("packet bytes: {}", hex(&bytes));

    let packet = read_packet(&bytes)?;
    let header = &packet.header;
    println!(
        "read the {}-byte header in network byte order, the timestamp in little endian:",
        Header::size_with(&NETWORK)
    );
    println!(
        "  magic        {:?}",
        String::from_utf8_lossy(&header.magic)
    );
    println!("  version      {}", header.version);
    println!("  kind         {}", header.kind);
    println!("  sequence     {}", header.sequence);
    println!("  timestamp    {} us", header.timestamp);
    println!(
        "  payload      {} bytes: {:?}",
        header.payload_len,
        String::from_utf8_lossy(packet.payload)
    );
    if header.sequence != 300 || header.timestamp != 1_000_000 || packet.payload != b"hello" {
        return Err("the packet was misread".into());
    }
    if !std::ptr::eq(packet.payload.as_ptr(), &bytes[18]) {
        return Err("the payload was copied rather than borrowed".into());
    }

    let mut out = [0u8; 23];
    let written = write_packet(&packet, &mut out)?;
    if written != bytes.len() || out != bytes {
        return Err("the packet written back differs from the input".into());
    }
    println!("wrote the packet back: {written} bytes, the same as the input");

    match read_packet(&bytes[..20]) {
        Err(err) => println!("a packet cut after 20 bytes does not read: {err}"),
        Ok(_) => return Err("a cut-short packet was read".into()),
    }
    Ok(())
}
