//! Streams fixed-layout records with the `IOwrite` and `IOread` derives: writes a log of sensor
//! samples one record after the other into a byte stream, then reads it back record by record
//! through `std::io::Read` and sums it up. Records of known size need no error path: a record
//! that does not fit its buffer would panic, and the buffer is made to fit.

use std::error::Error;
use std::io::{Cursor, Read, Write};

use varlo::{Cread, Cwrite, IOread, IOwrite, SizeWith, LE};

/// One sample as the logger stores it: little endian, no padding between the fields.
#[derive(Debug, Clone, Copy, PartialEq, IOread, IOwrite, SizeWith)]
struct Sample {
    /// Milliseconds since the log started.
    time: u32,
    channel: u16,
    /// Tenths of a degree.
    level: i16,
    /// The sensor's raw readings.
    raw: [u16; 2],
}

fn main() -> Result<(), Box<dyn Error>> {
    // The fields' encoded sizes add up to the record size, which is what IOread advances by.
    let record = Sample::size_with(&LE);
    let samples: Vec<Sample> = (0..6u16)
        .map(|i| Sample {
            time: u32::from(i) * 250,
            channel: i % 2,
            level: 200 - 15 * i as i16,
            raw: [i, 0x100 + i],
        })
        .collect();

    let mut stream = Vec::new();
    let mut buf = vec![0u8; record];
    for sample in &samples {
        buf.cwrite_with(*sample, 0, LE); // by value: IOwrite checks the size of what it is given
        stream.write_all(&buf)?;
    }
    println!(
        "wrote {} samples of {record} bytes each: {} bytes",
        samples.len(),
        stream.len()
    );

    // time 0, channel 0, level 200 (0x00c8), raw [0, 0x100], each little endian.
    let first = [0, 0, 0, 0, 0, 0, 0xc8, 0, 0, 0, 0, 1];
    if stream[..record] != first {
        return Err("the first record is not laid out as expected".into());
    }
    println!("first record: {:02x?}", &stream[..record]);

    let mut input = Cursor::new(stream);
    let mut read_back = Vec::new();
    while input.position() < input.get_ref().len() as u64 {
        input.read_exact(&mut buf)?;
        let sample: Sample = buf.cread_with(0, LE);
        println!(
            "  t={:>5} ms  channel {}  level {:>5.1}  raw {:?}",
            sample.time,
            sample.channel,
            f64::from(sample.level) / 10.0,
            sample.raw
        );
        read_back.push(sample);
    }
    if read_back != samples {
        return Err("the samples read back differ from those written".into());
    }

    for channel in 0..2 {
        let levels: Vec<i16> = read_back
            .iter()
            .filter(|s| s.channel == channel)
            .map(|s| s.level)
            .collect();
        let max = levels.iter().max().copied().unwrap_or_default();
        println!(
            "channel {channel}: {} samples, highest level {:.1}",
            levels.len(),
            f64::from(max) / 10.0
        );
    }
    println!("read {} samples back, the same as written", read_back.len());
    Ok(())
}
