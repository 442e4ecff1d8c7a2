//! Reads the ELF header of the running executable (or of the file named on the command line)
//! with the derived `Pread`, prints its fields, then writes it back with the derived `Pwrite`
//! and shows that the bytes match; the stream derives `IOread`/`IOwrite` do the same without
//! an error path, and `Fread`/`Fwrite` read it straight from the file and write it to a writer.

use std::error::Error;
use std::fs::File;
use std::io::Read;
use std::path::PathBuf;

use varlo::{Cread, Cwrite, Endian, Fread, Fwrite, IOread, IOwrite, Pread, Pwrite, SizeWith};

/// The header at the start of every 64-bit ELF file.
#[derive(Debug, Clone, Copy, PartialEq, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct ElfHeader {
    ident: [u8; 16],
    kind: u16,
    machine: u16,
    version: u32,
    entry: u64,
    program_headers: u64,
    section_headers: u64,
    flags: u32,
    header_size: u16,
    program_header_size: u16,
    program_header_count: u16,
    section_header_size: u16,
    section_header_count: u16,
    section_names_index: u16,
}

fn kind_name(kind: u16) -> &'static str {
    match kind {
        1 => "relocatable",
        2 => "executable",
        3 => "shared object or position-independent executable",
        4 => "core dump",
        _ => "other",
    }
}

fn machine_name(machine: u16) -> &'static str {
    match machine {
        3 => "x86",
        40 => "ARM",
        62 => "x86-64",
        183 => "AArch64",
        243 => "RISC-V",
        _ => "other",
    }
}

fn main() -> Result<(), Box<dyn Error>> {
    let path = match std::env::args_os().nth(1) {
        Some(path) => PathBuf::from(path),
        None => std::env::current_exe()?,
    };
    let mut bytes = Vec::new();
    File::open(&path)?.take(64).read_to_end(&mut bytes)?;
    if !bytes.starts_with(b"\x7fELF") {
        return Err(format!("{} is not an ELF file", path.display()).into());
    }
    // The identification bytes say the class and in which byte order the rest is written.
    let (class, encoding) = match bytes[4..] {
        [class, encoding, ..] => (class, encoding),
        _ => return Err(format!("{} is cut short in its identification", path.display()).into()),
    };
    if class != 2 {
        return Err("only 64-bit ELF files are read by this example".into());
    }
    let endian = match encoding {
        1 => Endian::Little,
        2 => Endian::Big,
        other => return Err(format!("unknown ELF data encoding {other}").into()),
    };

    let header: ElfHeader = bytes.pread_with(0, endian)?;
    println!("ELF header of {}", path.display());
    println!("  byte order            {endian:?}");
    println!(
        "  type                  {} ({})",
        header.kind,
        kind_name(header.kind)
    );
    println!(
        "  machine               {} ({})",
        header.machine,
        machine_name(header.machine)
    );
    println!("  version               {}", header.version);
    println!("  entry point           {:#x}", header.entry);
    println!(
        "  program headers at    {} ({} of {} bytes)",
        header.program_headers, header.program_header_count, header.program_header_size
    );
    println!(
        "  section headers at    {} ({} of {} bytes)",
        header.section_headers, header.section_header_count, header.section_header_size
    );
    println!("  section names index   {}", header.section_names_index);
    println!("  flags                 {:#x}", header.flags);
    println!("  header size           {}", header.header_size);

    let size = ElfHeader::size_with(&endian);
    let mut written = vec![0u8; size];
    let count = written.pwrite_with(&header, 0, endian)?;
    if count != size || written != bytes[..size] {
        return Err("the header written back differs from the file's bytes".into());
    }
    println!(
        "wrote the header back with Pwrite: {count} bytes, the same as the file's first {size}"
    );

    let streamed: ElfHeader = bytes.cread_with(0, endian);
    let mut again = vec![0u8; size];
    again.cwrite_with(streamed, 0, endian);
    if streamed != header || again != written {
        return Err("IOread/IOwrite disagree with Pread/Pwrite".into());
    }
    println!("read and wrote it again with IOread/IOwrite: the same value and bytes");

    // Once the byte order is known, the header can come straight from the file.
    let from_file: ElfHeader = File::open(&path)?.fread_with(endian)?;
    let mut out = Vec::new();
    out.fwrite_with(&from_file, endian)?;
    if from_file != header || out != written {
        return Err("Fread/Fwrite disagree with Pread/Pwrite".into());
    }
    println!("read it from the file with Fread and wrote it with Fwrite: the same value and bytes");
    Ok(())
}
