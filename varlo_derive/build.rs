//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (figures in
//! bench/README.md): the optimization level is fixed here rather than taken from the profile, and
//! outside MSVC the compiler is run directly, with no build dependency to compile first. The
//! sources go into one generated file, or into two compiled at the same time when the build has
//! nothing else to run: cargo runs this script in one job slot, and the second compiler runs in a
//! slot taken from cargo's jobserver, so the engine never competes with more jobs than cargo was
//! told to run, and costs the least CPU when other crates are building beside it.
//!
//! This file is on the critical path too, and cargo compiles a path dependency's build script
//! incrementally, with one codegen unit for every module of the standard library whose generic or
//! inline code it instantiates; each unit costs time, the more the more CPUs. So the code is
//! plain on purpose: `&str` and `String` throughout, loops over indices, `match` rather than
//! adapters and combinators, no `format!`, and the same few library calls everywhere.

// The lints below each ask for a library call (or a macro) that would instantiate one more module.
#![allow(
    clippy::len_zero,
    clippy::manual_ok_err,
    clippy::manual_unwrap_or,
    clippy::manual_unwrap_or_default,
    clippy::redundant_pattern_matching,
    clippy::single_char_add_str,
    clippy::vec_init_then_push
)]

use std::env;
use std::fs;

/// The engine's optimization level in every profile. Cargo builds proc-macros at -O0 even in
/// release, which makes the engine ten times slower. -Og compiles in a quarter less time than -O1
/// for an engine 1.2 to 1.3 times slower alone, a few percent of an expansion inside rustc, where
/// the compiler's token interface takes most of the time (bench/README.md).
#[cfg(target_env = "msvc")]
const OPT_LEVEL: u32 = 1;
#[cfg(not(target_env = "msvc"))]
const OPT_FLAG: &str = "-Og";

/// The most generated files the sources are spread over: each one parses the standard headers and
/// generates their inline code again, so a second file costs CPU to gain wall time; two keep the
/// clean build under 0.8x the wall time of a derive on syn on ten CPUs, and a third costs more CPU
/// than it saves time (bench/README.md). At most nine, for the file names.
const MAX_CHUNKS: usize = 2;

/// What the engine needs of a compiler, said whenever none is found.
#[cfg(not(target_env = "msvc"))]
const NEEDED: &str = "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang 12 or \
                      later); set CXX to one, for example CXX=g++-12 or CXX=clang++-14";

/// An engine source: its size and its path under src/engine, with "/" between names.
struct Source {
    len: u64,
    path: String,
}

fn main() {
    // A folder here is scanned whole by cargo, new files included.
    say("cargo:rerun-if-changed=src/engine");
    let out_dir = match var("OUT_DIR") {
        Some(dir) => dir,
        None => stop("OUT_DIR is not set to a path in UTF-8"),
    };
    let mut sources = Vec::new();
    find_sources("src/engine", "", &mut sources);
    compile(&sources, &out_dir);
}

/// Adds the `.cpp` files under `dir`, at any depth, to `out`, largest first and ties by path, so
/// the grouping depends on the sources and the job count alone. `prefix` is the path of `dir`
/// under src/engine.
fn find_sources(dir: &str, prefix: &str, out: &mut Vec<Source>) {
    let mut entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(_) => stop("cannot read the engine sources in src/engine"),
    };
    loop {
        let entry = match entries.next() {
            Some(Ok(entry)) => entry,
            Some(Err(_)) => stop("cannot read the engine sources in src/engine"),
            None => break,
        };
        let name = match entry.file_name().into_string() {
            Ok(name) => name,
            Err(_) => stop("an engine source is not named in UTF-8"),
        };
        let meta = match entry.metadata() {
            Ok(meta) => meta,
            Err(_) => stop("cannot read the engine sources in src/engine"),
        };
        let path = cat(&[prefix, &name]);
        if meta.is_dir() {
            find_sources(&cat(&[dir, "/", &name]), &cat(&[&path, "/"]), out);
        } else if ends_with(&name, ".cpp") {
            let len = meta.len();
            let mut at = 0;
            while at < out.len()
                && (out[at].len > len
                    || (out[at].len == len && before(out[at].path.as_bytes(), path.as_bytes())))
            {
                at += 1;
            }
            out.insert(at, Source { len, path });
        }
    }
}

/// Spreads `sources` over `count` files in `out_dir` of about equal size, each including its
/// share through the include path (so no file system path is written into C++ text); returns the
/// files' paths without the ".cpp".
fn write_chunks(sources: &[Source], count: usize, out_dir: &str) -> Vec<String> {
    const DIGITS: [&str; 10] = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"];
    let mut count = count;
    if count > MAX_CHUNKS {
        count = MAX_CHUNKS;
    }
    if count > sources.len() {
        count = sources.len();
    }
    if count == 0 {
        count = 1;
    }
    let mut sizes = Vec::new();
    let mut texts = Vec::new();
    while sizes.len() < count {
        sizes.push(0u64);
        texts.push(String::new());
    }
    let mut k = 0;
    while k < sources.len() {
        let mut smallest = 0;
        let mut i = 1;
        while i < count {
            if sizes[i] < sizes[smallest] {
                smallest = i;
            }
            i += 1;
        }
        sizes[smallest] += sources[k].len;
        let text = &mut texts[smallest];
        text.push_str("#include \"");
        text.push_str(&sources[k].path);
        text.push_str("\"\n");
        k += 1;
    }
    let mut files = Vec::new();
    let mut i = 0;
    while i < count {
        let file = cat(&[out_dir, "/varlo_engine_", DIGITS[i]]);
        if let Err(_) = fs::write(cat(&[&file, ".cpp"]), texts[i].as_bytes()) {
            stop("cannot write a generated engine source in OUT_DIR");
        }
        files.push(file);
        i += 1;
    }
    files
}

/// Spreads `sources` over one chunk per job slot held, runs the host's C++ compiler on every chunk
/// at once and archives the objects as `libvarlo_engine.a` for rustc to link with the C++ standard
/// library; each slot beyond the script's own goes back to cargo as soon as a compile ends.
#[cfg(not(target_env = "msvc"))]
fn compile(sources: &[Source], out_dir: &str) {
    use std::process::{Command, Stdio};

    let watched = [
        "CXX",
        "HOST_CXX",
        "CXXFLAGS",
        "HOST_CXXFLAGS",
        "CXXSTDLIB",
        "AR",
    ];
    let mut i = 0;
    while i < watched.len() {
        say(&cat(&["cargo:rerun-if-env-changed=", watched[i]]));
        i += 1;
    }
    let cxx = find_compiler(out_dir);
    let mut flags = Vec::new();
    let own = [
        OPT_FLAG,
        "-std=c++20",
        "-fvisibility=hidden",
        "-ffunction-sections",
        "-fdata-sections",
        "-Wall",
        "-Wextra",
        "-I",
        "src/engine",
    ];
    let mut i = 0;
    while i < own.len() {
        flags.push(cat(&[own[i]]));
        i += 1;
    }
    let windows = match var("CARGO_CFG_TARGET_OS") {
        Some(os) => same(&os, "windows"),
        None => false,
    };
    if !windows {
        flags.push(cat(&["-fPIC"]));
    }
    // The user's flags last, so that they win.
    flags.append(&mut env_words("CXXFLAGS"));

    // Taken once the compiler is found, since a stop on the way gives no slot back.
    let mut slots = Slots::take(MAX_CHUNKS - 1);
    let chunks = write_chunks(sources, 1 + slots.held(), out_dir);
    // Each compiler writes its messages to a file, read once it has ended, so that none blocks
    // on a full pipe while this script waits for another.
    let mut running = Vec::new();
    let mut k = 0;
    while k < chunks.len() {
        let log = match fs::File::create(cat(&[&chunks[k], ".log"])) {
            Ok(log) => log,
            Err(_) => {
                slots.give_back_all();
                stop("cannot write a compiler log in OUT_DIR")
            }
        };
        let mut command = Command::new(&cxx[0]);
        let mut i = 1;
        while i < cxx.len() {
            command.arg(&cxx[i]);
            i += 1;
        }
        let mut i = 0;
        while i < flags.len() {
            command.arg(&flags[i]);
            i += 1;
        }
        command.arg("-c").arg(cat(&[&chunks[k], ".cpp"]));
        command.arg("-o").arg(cat(&[&chunks[k], ".o"]));
        match command.stderr(Stdio::from(log)).spawn() {
            Ok(child) => running.push(child),
            Err(e) => {
                slots.give_back_all();
                stop_with(&cat(&[NEEDED, ": could not run ", &cxx[0], ": "]), &e)
            }
        }
        k += 1;
    }
    // The smallest chunks come last and end first: each slot goes back as its compile ends.
    let mut failed = false;
    let mut k = running.len();
    while k > 0 {
        k -= 1;
        let ok = match running[k].wait() {
            Ok(status) => status.success(),
            Err(_) => false,
        };
        if k > 0 {
            slots.give_back_one();
        }
        let log = match fs::read(cat(&[&chunks[k], ".log"])) {
            Ok(log) => log,
            Err(_) => Vec::new(),
        };
        let text = String::from_utf8_lossy(&log);
        if !ok {
            failed = true;
            say_err(&text);
        } else {
            let mut start = 0;
            let bytes = text.as_bytes();
            let mut i = 0;
            while i <= bytes.len() {
                if i == bytes.len() || bytes[i] == b'\n' {
                    if i > start {
                        say(&cat(&["cargo:warning=", &text[start..i]]));
                    }
                    start = i + 1;
                }
                i += 1;
            }
        }
    }
    slots.give_back_all();
    if failed {
        stop(&cat(&["the engine failed to compile with ", &join(&cxx)]));
    }

    let library = cat(&[out_dir, "/libvarlo_engine.a"]);
    let _ = fs::remove_file(&library);
    let ar = match var("AR") {
        Some(ar) => ar,
        None => cat(&["ar"]),
    };
    let mut command = Command::new(&ar);
    command.arg("crs").arg(&library);
    let mut k = 0;
    while k < chunks.len() {
        command.arg(cat(&[&chunks[k], ".o"]));
        k += 1;
    }
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(_) => stop(&cat(&[&ar, " failed to archive the engine"])),
        Err(e) => stop_with(
            &cat(&["could not run the archiver ", &ar, " (set AR to one): "]),
            &e,
        ),
    }
    say(&cat(&["cargo:rustc-link-search=native=", out_dir]));
    say("cargo:rustc-link-lib=static=varlo_engine");
    say(&cat(&["cargo:rustc-link-lib=", &cxx_stdlib()]));
}

/// The compiler command (program and its own arguments): `CXX` when set, else the first of c++,
/// g++ and clang++ that compiles C++20; stops the build with what was found when none does.
#[cfg(not(target_env = "msvc"))]
fn find_compiler(out_dir: &str) -> Vec<String> {
    let probe = cat(&[out_dir, "/varlo_probe.cpp"]);
    // The language level and a library feature of C++20, without parsing any heavy header.
    let text = "#include <version>\n#if __cplusplus < 202002L || !defined(__cpp_lib_span)\n\
                #error \"C++20 with std::span is needed\"\n#endif\n";
    if let Err(_) = fs::write(&probe, text.as_bytes()) {
        stop("cannot write the compiler probe in OUT_DIR");
    }
    let mut candidates = Vec::new();
    let given = env_words("CXX");
    if given.is_empty() {
        let names = ["c++", "g++", "clang++"];
        let mut i = 0;
        while i < names.len() {
            let mut one = Vec::new();
            one.push(cat(&[names[i]]));
            candidates.push(one);
            i += 1;
        }
    } else {
        candidates.push(given);
    }
    // What each candidate did, said only when none compiles.
    let mut found = Vec::new();
    let mut k = 0;
    while k < candidates.len() {
        match probe_compiler(&candidates[k], &probe) {
            Probe::Compiles => return candidates.swap_remove(k),
            failed => found.push(failed),
        }
        k += 1;
    }
    eprint!("error: {}.\nFound:", NEEDED);
    let mut k = 0;
    while k < found.len() {
        eprint!("\n  {}: ", join(&candidates[k]));
        match &found[k] {
            Probe::CannotRun(e) => eprint!("cannot be run ({})", e),
            Probe::Fails(what) => eprint!("{}", what),
            Probe::Compiles => {}
        }
        k += 1;
    }
    eprintln!();
    std::process::exit(1)
}

/// What a compiler made of the C++20 probe.
#[cfg(not(target_env = "msvc"))]
enum Probe {
    Compiles,
    CannotRun(std::io::Error),
    /// Its version and the first line of its complaint.
    Fails(String),
}

/// Runs `cxx` on the C++20 `probe`, and on failure asks for its version.
#[cfg(not(target_env = "msvc"))]
fn probe_compiler(cxx: &[String], probe: &str) -> Probe {
    use std::process::Command;

    let mut command = Command::new(&cxx[0]);
    let mut i = 1;
    while i < cxx.len() {
        command.arg(&cxx[i]);
        i += 1;
    }
    let flags = env_words("CXXFLAGS");
    let mut i = 0;
    while i < flags.len() {
        command.arg(&flags[i]);
        i += 1;
    }
    let run = match command
        .arg("-std=c++20")
        .arg("-fsyntax-only")
        .arg(probe)
        .output()
    {
        Ok(run) => run,
        Err(e) => return Probe::CannotRun(e),
    };
    if run.status.success() {
        return Probe::Compiles;
    }
    let mut version = cat(&["version unknown"]);
    let mut command = Command::new(&cxx[0]);
    let mut i = 1;
    while i < cxx.len() {
        command.arg(&cxx[i]);
        i += 1;
    }
    if let Ok(v) = command.arg("--version").output() {
        let line = first_line(&String::from_utf8_lossy(&v.stdout));
        if !line.is_empty() {
            version = line;
        }
    }
    let first = first_line(&String::from_utf8_lossy(&run.stderr));
    Probe::Fails(cat(&[&version, ", does not compile C++20: ", &first]))
}

/// The first line of `text` that holds more than white space, trimmed.
#[cfg(not(target_env = "msvc"))]
fn first_line(text: &str) -> String {
    let bytes = text.as_bytes();
    let mut start = 0;
    while start < bytes.len() {
        let mut end = start;
        while end < bytes.len() && bytes[end] != b'\n' {
            end += 1;
        }
        let mut a = start;
        let mut b = end;
        while a < b && is_space(bytes[a]) {
            a += 1;
        }
        while b > a && is_space(bytes[b - 1]) {
            b -= 1;
        }
        if a < b {
            return cat(&[&text[a..b]]);
        }
        start = end + 1;
    }
    String::new()
}

/// The C++ standard library to link: `CXXSTDLIB` when set, else the platform's usual one.
#[cfg(not(target_env = "msvc"))]
fn cxx_stdlib() -> String {
    let mut chosen = env_words("CXXSTDLIB");
    if !chosen.is_empty() {
        return chosen.swap_remove(0);
    }
    let flags = env_words("CXXFLAGS");
    let mut i = 0;
    while i < flags.len() {
        if same(&flags[i], "-stdlib=libc++") {
            return cat(&["c++"]);
        }
        i += 1;
    }
    let os = match var("CARGO_CFG_TARGET_OS") {
        Some(os) => os,
        None => String::new(),
    };
    if is_one_of(&os, &["macos", "ios", "freebsd", "openbsd"]) {
        return cat(&["c++"]);
    }
    cat(&["stdc++"])
}

/// Job slots taken from cargo's jobserver beyond the one this script runs in, as the bytes read
/// from it, which go back as they were read. Where the jobserver cannot be read without blocking,
/// cargo's job count stands in for the slots free, as if nothing else were building.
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
    /// Takes `most` slots when all of cargo's other slots are free right now, that is when nothing
    /// else is building, and none otherwise; waits for none.
    fn take(most: usize) -> Slots {
        let mut slots = Slots {
            pipe: open_jobserver(),
            tokens: Vec::new(),
            assumed: 0,
        };
        let jobs = num_jobs();
        match &mut slots.pipe {
            Some((read, _)) => {
                use std::io::Read;
                // One read takes every free slot (up to the buffer), to count them.
                let mut bytes = [0u8; 64];
                let n = match read.read(&mut bytes) {
                    Ok(n) => n,
                    Err(_) => 0,
                };
                let idle = n > 0 && (n >= jobs - 1 || n == bytes.len());
                let mut i = 0;
                while i < n {
                    slots.tokens.push(bytes[i]);
                    i += 1;
                }
                let keep = if idle { most } else { 0 };
                while slots.tokens.len() > keep {
                    slots.give_back_one();
                }
            }
            None => slots.assumed = if jobs > most { most } else { jobs - 1 },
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
#[cfg(unix)]
fn open_jobserver() -> Option<(fs::File, fs::File)> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

    // O_NONBLOCK, whose value is 0o4000 on Linux for these architectures; other systems build
    // without the jobserver.
    const NONBLOCK: i32 = 0o4000;
    if !cfg!(all(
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
    )) {
        return None;
    }
    let mut auth = String::new();
    let flags = env_words("CARGO_MAKEFLAGS");
    let mut i = 0;
    while i < flags.len() {
        let word = flags[i].as_bytes();
        let prefixes: [&[u8]; 2] = [b"--jobserver-auth=", b"--jobserver-fds="];
        let mut p = 0;
        while p < prefixes.len() {
            if starts_with(word, prefixes[p]) {
                auth = cat(&[&flags[i][prefixes[p].len()..]]);
            }
            p += 1;
        }
        i += 1;
    }
    let (read, write) = if starts_with(auth.as_bytes(), b"fifo:") {
        (cat(&[&auth[5..]]), cat(&[&auth[5..]]))
    } else {
        // Two descriptor numbers, "R,W".
        let bytes = auth.as_bytes();
        let mut comma = 0;
        while comma < bytes.len() && bytes[comma] != b',' {
            comma += 1;
        }
        if comma == bytes.len() || !all_digits(&bytes[..comma]) || !all_digits(&bytes[comma + 1..])
        {
            return None;
        }
        (
            cat(&["/proc/self/fd/", &auth[..comma]]),
            cat(&["/proc/self/fd/", &auth[comma + 1..]]),
        )
    };
    // Descriptors named in the variable but not inherited, or reused for another file, are no
    // jobserver.
    match fs::metadata(&read) {
        Ok(meta) if meta.file_type().is_fifo() => {}
        _ => return None,
    }
    let read_end = match fs::OpenOptions::new()
        .read(true)
        .custom_flags(NONBLOCK)
        .open(&read)
    {
        Ok(file) => file,
        Err(_) => return None,
    };
    match fs::OpenOptions::new().write(true).open(&write) {
        Ok(write_end) => Some((read_end, write_end)),
        Err(_) => None,
    }
}

#[cfg(not(any(unix, target_env = "msvc")))]
fn open_jobserver() -> Option<(fs::File, fs::File)> {
    None
}

/// MSVC hosts: the `cc` crate finds the compiler and runs it on every chunk, at most as many at
/// once as cargo's jobs.
#[cfg(target_env = "msvc")]
fn compile(sources: &[Source], out_dir: &str) {
    let jobs = num_jobs().clamp(1, MAX_CHUNKS);
    let chunks = write_chunks(sources, jobs, out_dir);
    let mut build = cc::Build::new();
    build
        .cpp(true)
        .std("c++20")
        .include("src/engine")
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
                    part.file(format!("{}.cpp", chunk));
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

/// Cargo's job count for this build (NUM_JOBS), at least 1.
fn num_jobs() -> usize {
    let text = match var("NUM_JOBS") {
        Some(text) => text,
        None => return 1,
    };
    let bytes = text.as_bytes();
    if bytes.len() > 6 || !all_digits(bytes) {
        return 1;
    }
    let mut n = 0;
    let mut i = 0;
    while i < bytes.len() {
        n = n * 10 + (bytes[i] - b'0') as usize;
        i += 1;
    }
    if n == 0 {
        1
    } else {
        n
    }
}

/// The variable `name` when set to UTF-8.
fn var(name: &str) -> Option<String> {
    match env::var_os(name) {
        Some(value) => match value.into_string() {
            Ok(value) => Some(value),
            Err(_) => None,
        },
        None => None,
    }
}

/// The words of the variable `name` (its HOST_ form first), split at white space.
#[cfg(not(target_env = "msvc"))]
fn env_words(name: &str) -> Vec<String> {
    let value = match var(&cat(&["HOST_", name])) {
        Some(value) => value,
        None => match var(name) {
            Some(value) => value,
            None => String::new(),
        },
    };
    let bytes = value.as_bytes();
    let mut words = Vec::new();
    let mut i = 0;
    while i < bytes.len() {
        while i < bytes.len() && is_space(bytes[i]) {
            i += 1;
        }
        let start = i;
        while i < bytes.len() && !is_space(bytes[i]) {
            i += 1;
        }
        if i > start {
            words.push(cat(&[&value[start..i]]));
        }
    }
    words
}

#[cfg(not(target_env = "msvc"))]
fn is_space(b: u8) -> bool {
    b == b' ' || b == b'\t' || b == b'\n' || b == b'\r'
}

fn all_digits(bytes: &[u8]) -> bool {
    let mut i = 0;
    while i < bytes.len() {
        if bytes[i] < b'0' || bytes[i] > b'9' {
            return false;
        }
        i += 1;
    }
    bytes.len() > 0
}

fn starts_with(bytes: &[u8], prefix: &[u8]) -> bool {
    if bytes.len() < prefix.len() {
        return false;
    }
    let mut i = 0;
    while i < prefix.len() {
        if bytes[i] != prefix[i] {
            return false;
        }
        i += 1;
    }
    true
}

fn ends_with(text: &str, suffix: &str) -> bool {
    let (a, b) = (text.as_bytes(), suffix.as_bytes());
    a.len() >= b.len() && starts_with(&a[a.len() - b.len()..], b)
}

/// Whether `a` sorts before `b` byte by byte.
fn before(a: &[u8], b: &[u8]) -> bool {
    let mut i = 0;
    while i < a.len() && i < b.len() {
        if a[i] != b[i] {
            return a[i] < b[i];
        }
        i += 1;
    }
    a.len() < b.len()
}

fn same(a: &str, b: &str) -> bool {
    a.len() == b.len() && starts_with(a.as_bytes(), b.as_bytes())
}

fn is_one_of(text: &str, list: &[&str]) -> bool {
    let mut i = 0;
    while i < list.len() {
        if same(text, list[i]) {
            return true;
        }
        i += 1;
    }
    false
}

fn cat(parts: &[&str]) -> String {
    let mut out = String::new();
    let mut i = 0;
    while i < parts.len() {
        out.push_str(parts[i]);
        i += 1;
    }
    out
}

/// The words joined by spaces.
#[cfg(not(target_env = "msvc"))]
fn join(words: &[String]) -> String {
    let mut out = String::new();
    let mut i = 0;
    while i < words.len() {
        if i > 0 {
            out.push_str(" ");
        }
        out.push_str(&words[i]);
        i += 1;
    }
    out
}

fn say(line: &str) {
    println!("{}", line);
}

#[cfg(not(target_env = "msvc"))]
fn say_err(text: &str) {
    eprintln!("{}", text);
}

/// Ends the build with `message` alone, without a panic's location and backtrace note.
fn stop(message: &str) -> ! {
    eprintln!("error: {}", message);
    std::process::exit(1)
}

/// `stop` with the error that caused it.
#[cfg(not(target_env = "msvc"))]
fn stop_with(message: &str, error: &std::io::Error) -> ! {
    eprintln!("error: {}{}", message, error);
    std::process::exit(1)
}
