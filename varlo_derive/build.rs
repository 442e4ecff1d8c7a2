//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (figures in
//! bench/README.md): the sources are spread over as many generated files as there are compilers
//! to run at once (at most MAX_CHUNKS), each including its share; the optimization level is fixed
//! here rather than taken from the profile; and outside MSVC the compiler is run directly, with no
//! build dependency to compile first. Cargo runs this script in one job slot: each compiler beyond
//! the first runs in a slot taken from cargo's jobserver, so the engine never competes with more
//! jobs than cargo was told to run. This file itself is on the critical path too, so it stays
//! plain: few generic calls, no sorting or iterator chains to instantiate.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The engine's optimization level in every profile. Cargo builds proc-macros at -O0 even in
/// release, which makes the engine ten times slower; -Og is 1.4 times slower, and -O2 would add
/// seconds of build for a few percent of expansion speed.
const OPT_LEVEL: u32 = 1;

/// The most generated files the sources are spread over: each one parses the standard headers and
/// generates their inline code again, so more files cost CPU to gain wall time (bench/README.md).
const MAX_CHUNKS: usize = 5;

/// Engine sources that only the tool and the C++ tests use, left out of the proc-macro: the lexer
/// reads Rust source text, and the proc-macro only ever gets tokens from the compiler.
const NOT_IN_PROC_MACRO: [&str; 1] = ["tokens/lexer.cpp"];

/// What the engine needs of a compiler, said whenever none is found.
#[cfg(not(target_env = "msvc"))]
const NEEDED: &str = "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang 12 or \
                      later); set CXX to one, for example CXX=g++-12 or CXX=clang++-14";

fn main() {
    let engine = Path::new("src/engine");
    // A folder here is scanned whole by cargo, new files included.
    println!("cargo:rerun-if-changed=src/engine");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR set by cargo"));
    let mut sources = Vec::new();
    find_sources(engine, "", &mut sources);
    compile(engine, &sources, &out_dir);
}

/// Adds the `.cpp` files under `dir`, at any depth, to `out` as (size, path under src/engine with
/// "/" between names), largest first and ties by path, so the grouping depends on the sources and
/// the job count alone. `prefix` is the path of `dir` under src/engine.
fn find_sources(dir: &Path, prefix: &str, out: &mut Vec<(u64, String)>) {
    let entries = fs::read_dir(dir).expect("the engine sources in src/engine");
    for entry in entries {
        let entry = entry.expect("a readable entry of src/engine");
        let name = entry.file_name();
        let name = name.to_str().expect("an engine source named in UTF-8");
        let path = format!("{}{}", prefix, name);
        let meta = entry.metadata().expect("a readable entry of src/engine");
        if meta.is_dir() {
            find_sources(&entry.path(), &format!("{}/", path), out);
        } else if name.ends_with(".cpp") && !NOT_IN_PROC_MACRO.contains(&path.as_str()) {
            let len = meta.len();
            let mut at = 0;
            while at < out.len() && (out[at].0 > len || (out[at].0 == len && out[at].1 < path)) {
                at += 1;
            }
            out.insert(at, (len, path));
        }
    }
}

/// Spreads `sources` over `count` files in `out_dir` of about equal size, each including its
/// share through the include path (so no file system path is written into C++ text); returns the
/// files.
fn write_chunks(sources: &[(u64, String)], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let mut sizes = vec![0u64; count.min(sources.len())];
    let mut texts = vec![String::new(); sizes.len()];
    for (len, path) in sources {
        let mut smallest = 0;
        for i in 1..sizes.len() {
            if sizes[i] < sizes[smallest] {
                smallest = i;
            }
        }
        sizes[smallest] += len;
        texts[smallest] += &format!("#include \"{}\"\n", path);
    }
    let mut files = Vec::new();
    for (i, text) in texts.iter().enumerate() {
        let file = out_dir.join(format!("varlo_engine_{}.cpp", i));
        fs::write(&file, text).expect("a generated engine source in OUT_DIR");
        files.push(file);
    }
    files
}

/// Spreads `sources` over one chunk per job slot held, runs the host's C++ compiler on every chunk
/// at once and archives the objects as `libvarlo_engine.a` for rustc to link with the C++ standard
/// library; each slot beyond the script's own goes back to cargo as soon as a compile ends.
#[cfg(not(target_env = "msvc"))]
fn compile(engine: &Path, sources: &[(u64, String)], out_dir: &Path) {
    use std::process::{Command, Stdio};

    for var in [
        "CXX",
        "HOST_CXX",
        "CXXFLAGS",
        "HOST_CXXFLAGS",
        "CXXSTDLIB",
        "AR",
    ] {
        println!("cargo:rerun-if-env-changed={}", var);
    }
    let cxx = find_compiler(out_dir);
    let mut flags = vec![format!("-O{}", OPT_LEVEL)];
    for flag in [
        "-std=c++20",
        "-fvisibility=hidden",
        "-ffunction-sections",
        "-fdata-sections",
    ] {
        flags.push(flag.to_string());
    }
    for flag in ["-Wall", "-Wextra", "-I"] {
        flags.push(flag.to_string());
    }
    flags.push(engine.display().to_string());
    if env::var("CARGO_CFG_TARGET_OS").map_or(true, |os| os != "windows") {
        flags.push("-fPIC".to_string());
    }
    // The user's flags last, so that they win.
    flags.append(&mut env_words("CXXFLAGS"));

    // Taken once the compiler is found, since a stop on the way gives no slot back.
    let mut slots = Slots::take(MAX_CHUNKS - 1);
    let chunks = write_chunks(sources, 1 + slots.held(), out_dir);
    // Each compiler writes its messages to a file, read once it has ended, so that none blocks
    // on a full pipe while this script waits for another.
    let mut running = Vec::new();
    let mut objects = Vec::new();
    for chunk in &chunks {
        let object = chunk.with_extension("o");
        let log = chunk.with_extension("log");
        let file = fs::File::create(&log).expect("a compiler log in OUT_DIR");
        let mut command = Command::new(&cxx[0]);
        command
            .args(&cxx[1..])
            .args(&flags)
            .arg("-c")
            .arg(chunk)
            .arg("-o")
            .arg(&object)
            .stderr(Stdio::from(file));
        match command.spawn() {
            Ok(child) => running.push(Some(child)),
            Err(e) => {
                slots.give_back_all();
                stop(&format!("{}: could not run {}: {}", NEEDED, cxx[0], e))
            }
        }
        objects.push(object);
    }
    let mut failed = Vec::new();
    let mut left = running.len();
    while left > 0 {
        for (i, slot) in running.iter_mut().enumerate() {
            let done = match slot {
                Some(child) => child.try_wait().expect("a C++ compile job"),
                None => continue,
            };
            if let Some(status) = done {
                *slot = None;
                left -= 1;
                if left > 0 {
                    slots.give_back_one();
                }
                if !status.success() {
                    failed.push(i);
                }
            }
        }
        if left > 0 {
            std::thread::sleep(std::time::Duration::from_millis(2));
        }
    }
    slots.give_back_all();
    for (i, chunk) in chunks.iter().enumerate() {
        let text = fs::read_to_string(chunk.with_extension("log")).unwrap_or_default();
        if failed.contains(&i) {
            eprintln!("{}", text);
        } else {
            for line in text.lines() {
                println!("cargo:warning={}", line);
            }
        }
    }
    if !failed.is_empty() {
        stop(&format!(
            "the engine failed to compile with {}",
            cxx.join(" ")
        ));
    }

    let library = out_dir.join("libvarlo_engine.a");
    let _ = fs::remove_file(&library);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    match Command::new(&ar)
        .arg("crs")
        .arg(&library)
        .args(&objects)
        .status()
    {
        Ok(status) if status.success() => {}
        Ok(_) => stop(&format!("{} failed to archive the engine", ar)),
        Err(e) => stop(&format!(
            "could not run the archiver {} (set AR to one): {}",
            ar, e
        )),
    }
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=varlo_engine");
    println!("cargo:rustc-link-lib={}", cxx_stdlib());
}

/// Job slots taken from cargo's jobserver beyond the one this script runs in, as the bytes read
/// from it, which go back as they were read. Where the jobserver cannot be read without blocking,
/// cargo's job count stands in for the slots free.
#[cfg(not(target_env = "msvc"))]
struct Slots {
    /// The jobserver's read end (non-blocking) and write end.
    pipe: Option<(fs::File, fs::File)>,
    tokens: Vec<u8>,
    /// Slots counted from NUM_JOBS where no jobserver could be read.
    assumed: usize,
}

#[cfg(not(target_env = "msvc"))]
impl Slots {
    /// Takes up to `most` slots that are free right now; waits for none.
    fn take(most: usize) -> Slots {
        let mut slots = Slots {
            pipe: open_jobserver(),
            tokens: Vec::new(),
            assumed: 0,
        };
        if let Some((read, _)) = &mut slots.pipe {
            use std::io::Read;
            let mut byte = [0u8];
            while slots.tokens.len() < most {
                match read.read(&mut byte) {
                    Ok(1) => slots.tokens.push(byte[0]),
                    _ => break,
                }
            }
        } else {
            let jobs: usize = env::var("NUM_JOBS").map_or(1, |n| n.parse().unwrap_or(1));
            slots.assumed = jobs.clamp(1, most + 1) - 1;
        }
        slots
    }

    fn held(&self) -> usize {
        self.tokens.len() + self.assumed
    }

    fn give_back_one(&mut self) {
        if let (Some(byte), Some((_, write))) = (self.tokens.pop(), &mut self.pipe) {
            use std::io::Write;
            // A slot that cannot go back is lost to this build alone; nothing else to do.
            let _ = write.write_all(&[byte]);
        }
    }

    fn give_back_all(&mut self) {
        while !self.tokens.is_empty() {
            self.give_back_one();
        }
    }
}

#[cfg(not(target_env = "msvc"))]
impl Drop for Slots {
    fn drop(&mut self) {
        self.give_back_all();
    }
}

/// The jobserver that cargo passes in CARGO_MAKEFLAGS (`--jobserver-auth=R,W` with inherited pipe
/// descriptors, or `fifo:PATH`), opened anew so that its read end does not block; none where that
/// cannot be done with the standard library alone.
#[cfg(all(
    not(target_env = "msvc"),
    any(target_os = "linux", target_os = "android"),
    any(
        target_arch = "x86",
        target_arch = "x86_64",
        target_arch = "arm",
        target_arch = "aarch64",
        target_arch = "riscv64",
        target_arch = "powerpc64",
        target_arch = "s390x",
        target_arch = "loongarch64"
    )
))]
fn open_jobserver() -> Option<(fs::File, fs::File)> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

    // O_NONBLOCK on these architectures.
    const NONBLOCK: i32 = 0o4000;
    let flags = env::var("CARGO_MAKEFLAGS").ok()?;
    let mut auth = "";
    for word in flags.split_whitespace() {
        if let Some(value) = word.strip_prefix("--jobserver-auth=") {
            auth = value;
        } else if let Some(value) = word.strip_prefix("--jobserver-fds=") {
            auth = value;
        }
    }
    let (read, write) = match auth.strip_prefix("fifo:") {
        Some(path) => (path.to_string(), path.to_string()),
        None => {
            let (r, w) = auth.split_once(',')?;
            let (r, w): (u32, u32) = (r.parse().ok()?, w.parse().ok()?);
            (
                format!("/proc/self/fd/{}", r),
                format!("/proc/self/fd/{}", w),
            )
        }
    };
    // Descriptors named in the variable but not inherited, or reused for another file, are no
    // jobserver.
    if !fs::metadata(&read).ok()?.file_type().is_fifo() {
        return None;
    }
    let read_end = fs::OpenOptions::new()
        .read(true)
        .custom_flags(NONBLOCK)
        .open(&read)
        .ok()?;
    let write_end = fs::OpenOptions::new().write(true).open(&write).ok()?;
    Some((read_end, write_end))
}

#[cfg(all(
    not(target_env = "msvc"),
    not(all(
        any(target_os = "linux", target_os = "android"),
        any(
            target_arch = "x86",
            target_arch = "x86_64",
            target_arch = "arm",
            target_arch = "aarch64",
            target_arch = "riscv64",
            target_arch = "powerpc64",
            target_arch = "s390x",
            target_arch = "loongarch64"
        )
    ))
))]
fn open_jobserver() -> Option<(fs::File, fs::File)> {
    None
}

/// Ends the build with `message` alone, without a panic's location and backtrace note.
#[cfg(not(target_env = "msvc"))]
fn stop(message: &str) -> ! {
    eprintln!("error: {}", message);
    std::process::exit(1)
}

/// The words of the variable `name` (its HOST_ form first), split at white space.
#[cfg(not(target_env = "msvc"))]
fn env_words(name: &str) -> Vec<String> {
    let value = match env::var(format!("HOST_{}", name)) {
        Ok(value) => value,
        Err(_) => env::var(name).unwrap_or_default(),
    };
    let mut words = Vec::new();
    for word in value.split_whitespace() {
        words.push(word.to_string());
    }
    words
}

/// The compiler command (program and its own arguments): `CXX` when set, else the first of c++,
/// g++ and clang++ that compiles C++20; stops the build with what was found when none does.
#[cfg(not(target_env = "msvc"))]
fn find_compiler(out_dir: &Path) -> Vec<String> {
    let probe = out_dir.join("varlo_probe.cpp");
    // The language level and a library feature of C++20, without parsing any heavy header.
    let text = "#include <version>\n#if __cplusplus < 202002L || !defined(__cpp_lib_span)\n\
                #error \"C++20 with std::span is needed\"\n#endif\n";
    fs::write(&probe, text).expect("the compiler probe in OUT_DIR");
    let mut candidates = vec![env_words("CXX")];
    if candidates[0].is_empty() {
        candidates.clear();
        for name in ["c++", "g++", "clang++"] {
            candidates.push(vec![name.to_string()]);
        }
    }
    let mut found = String::new();
    for cxx in candidates {
        match probe_compiler(&cxx, &probe) {
            Ok(()) => return cxx,
            Err(what) => found += &format!("\n  {}: {}", cxx.join(" "), what),
        }
    }
    stop(&format!("{}.\nFound:{}", NEEDED, found))
}

/// Whether `cxx` compiles the C++20 `probe`; else what went wrong, with the compiler's version.
#[cfg(not(target_env = "msvc"))]
fn probe_compiler(cxx: &[String], probe: &Path) -> Result<(), String> {
    use std::process::Command;

    let mut command = Command::new(&cxx[0]);
    command.args(&cxx[1..]).args(env_words("CXXFLAGS"));
    let run = match command
        .arg("-std=c++20")
        .arg("-fsyntax-only")
        .arg(probe)
        .output()
    {
        Ok(run) => run,
        Err(e) => return Err(format!("cannot be run ({})", e)),
    };
    if run.status.success() {
        return Ok(());
    }
    let mut version = "version unknown".to_string();
    if let Ok(v) = Command::new(&cxx[0])
        .args(&cxx[1..])
        .arg("--version")
        .output()
    {
        let text = String::from_utf8_lossy(&v.stdout);
        if let Some(line) = text.lines().next() {
            version = line.to_string();
        }
    }
    let error = String::from_utf8_lossy(&run.stderr);
    let mut first = "";
    for line in error.lines() {
        if !line.trim().is_empty() {
            first = line.trim();
            break;
        }
    }
    Err(format!("{}, does not compile C++20: {}", version, first))
}

/// The C++ standard library to link: `CXXSTDLIB` when set, else the platform's usual one.
#[cfg(not(target_env = "msvc"))]
fn cxx_stdlib() -> String {
    let mut chosen = env_words("CXXSTDLIB");
    if !chosen.is_empty() {
        return chosen.swap_remove(0);
    }
    if env_words("CXXFLAGS").contains(&"-stdlib=libc++".to_string()) {
        return "c++".to_string();
    }
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    if ["macos", "ios", "freebsd", "openbsd"].contains(&os.as_str()) {
        return "c++".to_string();
    }
    "stdc++".to_string()
}

/// MSVC hosts: the `cc` crate finds the compiler and runs it on every chunk, at most `jobs` at
/// once.
#[cfg(target_env = "msvc")]
fn compile(engine: &Path, sources: &[(u64, String)], out_dir: &Path) {
    let jobs: usize = env::var("NUM_JOBS").map_or(1, |n| n.parse().unwrap_or(1));
    let jobs = jobs.clamp(1, MAX_CHUNKS);
    let chunks = write_chunks(sources, jobs, out_dir);
    let mut build = cc::Build::new();
    build
        .cpp(true)
        .std("c++20")
        .include(engine)
        .opt_level(OPT_LEVEL)
        .debug(false)
        .warnings(true);
    let mut objects = Vec::new();
    for batch in chunks.chunks(jobs) {
        std::thread::scope(|scope| {
            let running: Vec<_> = batch
                .iter()
                .map(|chunk| {
                    let mut part = build.clone();
                    part.file(chunk);
                    scope.spawn(move || part.compile_intermediates())
                })
                .collect();
            for job in running {
                objects.extend(job.join().expect("an engine compile job"));
            }
        });
    }
    build.objects(&objects).compile("varlo_engine");
}
