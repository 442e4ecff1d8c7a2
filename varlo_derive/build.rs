//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (bench/README.md has
//! the figures): the optimization level is fixed here rather than taken from the profile, and
//! outside MSVC the compiler is run directly, with no build dependency to compile first. The
//! sources go into one generated file, or into two compiled at the same time when the build has
//! nothing else to run: cargo runs this script in one job slot, and the second compiler runs in a
//! slot taken from cargo's jobserver, so the engine never competes with more jobs than cargo was
//! told to run, and costs the least CPU when other crates are building beside it.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The most generated files the sources are spread over: each one parses the standard headers and
/// generates their inline code again, so a second file costs CPU to gain wall time, and a third
/// costs more CPU than it saves time (bench/README.md).
const MAX_CHUNKS: usize = 2;

/// Engine sources that only the tool and the C++ tests use, left out of the proc-macro: the lexer
/// reads Rust source text, and the proc-macro only ever gets tokens from the compiler.
const NOT_IN_PROC_MACRO: &[&str] = &["tokens/lexer.cpp"];

/// An engine source: its size and its path under src/engine, with "/" between names.
struct Source {
    len: u64,
    path: String,
}

/// Why the build stopped: one message for the user, said without a panic's location and
/// backtrace note.
struct Stop(String);

type Result<T = ()> = std::result::Result<T, Stop>;

/// Replaces an error with a [`Stop`] that says what could not be done.
trait OrStop<T> {
    fn or_stop(self, message: &str) -> Result<T>;
}

impl<T, E> OrStop<T> for std::result::Result<T, E> {
    fn or_stop(self, message: &str) -> Result<T> {
        self.map_err(|_| Stop(message.to_owned()))
    }
}

fn main() {
    if let Err(Stop(message)) = run() {
        eprintln!("error: {message}");
        std::process::exit(1);
    }
}

fn run() -> Result {
    // A folder here is scanned whole by cargo, new files included.
    println!("cargo:rerun-if-changed=src/engine");
    let out_dir = env::var("OUT_DIR").or_stop("OUT_DIR is not set to a path in UTF-8")?;
    let mut sources = Vec::new();
    find_sources(Path::new("src/engine"), "", &mut sources)?;
    // Largest first and ties by path, so that the grouping depends on the sources and the job
    // count alone.
    sources.sort_by(|a, b| b.len.cmp(&a.len).then_with(|| a.path.cmp(&b.path)));
    compile(&sources, &out_dir)
}

/// Adds the `.cpp` files under `dir`, at any depth, to `out`; `prefix` is the path of `dir` under
/// src/engine.
fn find_sources(dir: &Path, prefix: &str, out: &mut Vec<Source>) -> Result {
    const UNREADABLE: &str = "cannot read the engine sources in src/engine";
    for entry in fs::read_dir(dir).or_stop(UNREADABLE)? {
        let entry = entry.or_stop(UNREADABLE)?;
        let name = entry
            .file_name()
            .into_string()
            .or_stop("an engine source is not named in UTF-8")?;
        let meta = entry.metadata().or_stop(UNREADABLE)?;
        let path = format!("{prefix}{name}");
        let file = entry.path();
        if meta.is_dir() {
            find_sources(&file, &format!("{path}/"), out)?;
        } else if file.extension().is_some_and(|ext| ext == "cpp")
            && !NOT_IN_PROC_MACRO.contains(&path.as_str())
        {
            out.push(Source {
                len: meta.len(),
                path,
            });
        }
    }
    Ok(())
}

/// Spreads `sources` over `count` files in `out_dir` of about equal size, each including its
/// share through the include path (so no file system path is written into C++ text); returns the
/// files' paths without an extension.
fn write_chunks(sources: &[Source], count: usize, out_dir: &str) -> Result<Vec<PathBuf>> {
    let count = count.min(MAX_CHUNKS).min(sources.len()).max(1);
    let mut chunks = vec![(0, Vec::new()); count];
    for source in sources {
        // The smallest chunk so far, the first of equals.
        if let Some((size, paths)) = chunks.iter_mut().min_by_key(|(size, _)| *size) {
            *size += source.len;
            paths.push(source.path.as_str());
        }
    }
    chunks
        .iter()
        .enumerate()
        .map(|(i, (_, paths))| {
            let text: String = paths
                .iter()
                .flat_map(|path| ["#include \"", path, "\"\n"])
                .collect();
            let chunk = Path::new(out_dir).join(format!("varlo_engine_{i}"));
            fs::write(chunk.with_extension("cpp"), text)
                .or_stop("cannot write a generated engine source in OUT_DIR")?;
            Ok(chunk)
        })
        .collect()
}

/// Cargo's job count for this build (`NUM_JOBS`), at least 1.
fn num_jobs() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .map_or(1, |jobs| jobs.max(1))
}

#[cfg(not(target_env = "msvc"))]
use direct::compile;

/// Outside MSVC: the host's C++ compiler run by this script.
#[cfg(not(target_env = "msvc"))]
mod direct {
    use super::{num_jobs, write_chunks, OrStop, Result, Source, Stop, MAX_CHUNKS};
    use std::path::{Path, PathBuf};
    use std::process::Command;
    use std::{env, fmt, fs};

    /// The engine's optimization level in every profile. Cargo builds proc-macros unoptimized even
    /// in release, which makes the engine many times slower; -Og compiles faster than -O1, and
    /// its slower engine costs an expansion little, since the compiler's token interface takes most
    /// of its time (bench/README.md).
    const OPT_FLAG: &str = "-Og";

    /// What the engine needs of a compiler, said whenever none is found.
    const NEEDED: &str =
        "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang 12 \
                          or later); set CXX to one, for example CXX=g++-12 or CXX=clang++-14";

    /// Spreads `sources` over one chunk per job slot held, compiles the chunks at once and
    /// archives the objects as `libvarlo_engine.a` for rustc to link with the C++ standard
    /// library.
    pub(super) fn compile(sources: &[Source], out_dir: &str) -> Result {
        let watched = [
            "CXX",
            "HOST_CXX",
            "CXXFLAGS",
            "HOST_CXXFLAGS",
            "CXXSTDLIB",
            "HOST_CXXSTDLIB",
            "AR",
        ];
        for name in watched {
            println!("cargo:rerun-if-env-changed={name}");
        }
        let cxx = find_compiler(out_dir)?;
        // Taken once the compiler is found, so that no slot is held while the probe runs.
        let slots = Slots::take(MAX_CHUNKS - 1);
        let chunks = write_chunks(sources, 1 + slots.held(), out_dir)?;
        compile_chunks(&cxx, &chunks, slots)?;
        archive(&chunks, out_dir)?;
        println!("cargo:rustc-link-search=native={out_dir}");
        println!("cargo:rustc-link-lib=static=varlo_engine");
        println!("cargo:rustc-link-lib={}", cxx_stdlib());
        Ok(())
    }

    /// Runs the compiler on every chunk at once, each beyond the first in one of `slots`, which
    /// goes back to cargo as soon as a compile ends; a compile's warnings go to cargo, its errors
    /// to the build's output.
    fn compile_chunks(cxx: &Compiler, chunks: &[PathBuf], mut slots: Slots) -> Result {
        let flags = flags();
        // Each compiler writes its messages to a file, read once it has ended, so that none blocks
        // on a full pipe while this script waits for another.
        let running = chunks
            .iter()
            .map(|chunk| {
                let log = fs::File::create(chunk.with_extension("log"))
                    .or_stop("cannot write a compiler log in OUT_DIR")?;
                cxx.command()
                    .args(&flags)
                    .arg("-c")
                    .arg(chunk.with_extension("cpp"))
                    .arg("-o")
                    .arg(chunk.with_extension("o"))
                    .stderr(log)
                    .spawn()
                    .map_err(|e| Stop(format!("{NEEDED}: could not run {}: {e}", cxx.program)))
            })
            .collect::<Result<Vec<_>>>()?;
        // The smallest chunks come last and end first.
        let mut failed = false;
        for (k, (mut child, chunk)) in running.into_iter().zip(chunks).enumerate().rev() {
            let ok = child.wait().is_ok_and(|status| status.success());
            // Chunks 0 to k - 1 still run, the first in the script's own slot.
            slots.keep(k.saturating_sub(1));
            let log = fs::read(chunk.with_extension("log")).unwrap_or_default();
            let log = String::from_utf8_lossy(&log);
            if ok {
                for line in log.lines().filter(|line| !line.is_empty()) {
                    println!("cargo:warning={line}");
                }
            } else {
                failed = true;
                eprintln!("{log}");
            }
        }
        if failed {
            return Err(Stop(format!("the engine failed to compile with {cxx}")));
        }
        Ok(())
    }

    /// The compiler's arguments before the chunk's: this script's own, then the user's, which
    /// come last so that they win.
    fn flags() -> Vec<String> {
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
        let mut flags: Vec<String> = own.map(String::from).into();
        if env::var("CARGO_CFG_TARGET_OS").as_deref() != Ok("windows") {
            flags.push("-fPIC".to_owned());
        }
        flags.extend(env_words("CXXFLAGS"));
        flags
    }

    /// Archives the chunks' objects as `libvarlo_engine.a` in `out_dir`, with `AR` or `ar`.
    fn archive(chunks: &[PathBuf], out_dir: &str) -> Result {
        let library = Path::new(out_dir).join("libvarlo_engine.a");
        // `ar` adds to an archive that exists, which may hold the objects of an earlier build.
        let _ = fs::remove_file(&library);
        let ar = env::var("AR").unwrap_or_else(|_| "ar".to_owned());
        let status = Command::new(&ar)
            .arg("crs")
            .arg(&library)
            .args(chunks.iter().map(|chunk| chunk.with_extension("o")))
            .status()
            .map_err(|e| {
                Stop(format!(
                    "could not run the archiver {ar} (set AR to one): {e}"
                ))
            })?;
        if !status.success() {
            return Err(Stop(format!("{ar} failed to archive the engine")));
        }
        Ok(())
    }

    /// A compiler command: the program, then any arguments that `CXX` gives with it.
    struct Compiler {
        program: String,
        args: Vec<String>,
    }

    impl Compiler {
        fn named(program: &str) -> Compiler {
            Compiler {
                program: program.to_owned(),
                args: Vec::new(),
            }
        }

        fn command(&self) -> Command {
            let mut command = Command::new(&self.program);
            command.args(&self.args);
            command
        }
    }

    impl fmt::Display for Compiler {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str(&self.program)?;
            self.args.iter().try_for_each(|arg| write!(f, " {arg}"))
        }
    }

    /// The compiler: `CXX` when set, else the first of c++, g++ and clang++ that compiles C++20;
    /// when none does, a stop that says what was found.
    fn find_compiler(out_dir: &str) -> Result<Compiler> {
        let probe = Path::new(out_dir).join("varlo_probe.cpp");
        // The language level and a library feature of C++20, without parsing any heavy header.
        let text = "#include <version>\n#if __cplusplus < 202002L || !defined(__cpp_lib_span)\n\
                    #error \"C++20 with std::span is needed\"\n#endif\n";
        fs::write(&probe, text).or_stop("cannot write the compiler probe in OUT_DIR")?;
        let mut given = env_words("CXX").into_iter();
        let candidates = match given.next() {
            Some(program) => vec![Compiler {
                program,
                args: given.collect(),
            }],
            None => ["c++", "g++", "clang++"].map(Compiler::named).into(),
        };
        // What each candidate did, said only when none compiles.
        let mut found = Vec::new();
        for candidate in candidates {
            match probe_compiler(&candidate, &probe) {
                Ok(()) => return Ok(candidate),
                Err(what) => found.push(format!("\n  {candidate}: {what}")),
            }
        }
        Err(Stop(format!("{NEEDED}.\nFound:{}", found.concat())))
    }

    /// Runs `cxx` on the C++20 `probe`; when that fails, says what `cxx` is (its version) and
    /// the first line of its complaint.
    fn probe_compiler(cxx: &Compiler, probe: &Path) -> std::result::Result<(), String> {
        let run = cxx
            .command()
            .args(env_words("CXXFLAGS"))
            .args(["-std=c++20", "-fsyntax-only"])
            .arg(probe)
            .output()
            .map_err(|e| format!("cannot be run ({e})"))?;
        if run.status.success() {
            return Ok(());
        }
        let version = cxx
            .command()
            .arg("--version")
            .output()
            .ok()
            .and_then(|version| first_line(&version.stdout))
            .unwrap_or_else(|| "version unknown".to_owned());
        let complaint = first_line(&run.stderr).unwrap_or_default();
        Err(format!("{version}, does not compile C++20: {complaint}"))
    }

    /// The first line of `output` that holds more than white space, trimmed.
    fn first_line(output: &[u8]) -> Option<String> {
        String::from_utf8_lossy(output)
            .lines()
            .map(str::trim)
            .find(|line| !line.is_empty())
            .map(str::to_owned)
    }

    /// The C++ standard library to link: `CXXSTDLIB` when set, else the platform's usual one.
    fn cxx_stdlib() -> String {
        if let Some(chosen) = env_words("CXXSTDLIB").into_iter().next() {
            return chosen;
        }
        let libcxx = env_words("CXXFLAGS")
            .iter()
            .any(|flag| flag == "-stdlib=libc++")
            || matches!(
                env::var("CARGO_CFG_TARGET_OS").as_deref(),
                Ok("macos" | "ios" | "freebsd" | "openbsd")
            );
        if libcxx { "c++" } else { "stdc++" }.to_owned()
    }

    /// The words of the variable `name` (of `HOST_name` when that is set), split at white space.
    fn env_words(name: &str) -> Vec<String> {
        env::var(format!("HOST_{name}"))
            .or_else(|_| env::var(name))
            .unwrap_or_default()
            .split_ascii_whitespace()
            .map(str::to_owned)
            .collect()
    }

    /// Job slots taken from cargo's jobserver beyond the one this script runs in. Where the
    /// jobserver cannot be read without blocking, cargo's job count stands in for the slots free,
    /// as if nothing else were building.
    struct Slots {
        /// The jobserver's write end, where the slots go back.
        jobserver: Option<fs::File>,
        /// The bytes read from the jobserver, one per slot, which go back as they were read.
        tokens: Vec<u8>,
        /// Slots counted from `NUM_JOBS` where no jobserver could be read.
        assumed: usize,
    }

    impl Slots {
        /// Takes `most` slots when all of cargo's other slots are free right now, that is when
        /// nothing else is building, and none otherwise; waits for none.
        fn take(most: usize) -> Slots {
            use std::io::Read;

            let jobs = num_jobs();
            let Some((mut read, write)) = open_jobserver() else {
                return Slots {
                    jobserver: None,
                    tokens: Vec::new(),
                    assumed: most.min(jobs - 1),
                };
            };
            // One read takes every free slot (up to the buffer), to count them.
            let mut bytes = [0; 64];
            let n = read.read(&mut bytes).unwrap_or(0);
            let idle = n > 0 && (n >= jobs - 1 || n == bytes.len());
            let mut slots = Slots {
                jobserver: Some(write),
                tokens: bytes[..n].to_vec(),
                assumed: 0,
            };
            slots.keep(if idle { most } else { 0 });
            slots
        }

        fn held(&self) -> usize {
            self.tokens.len() + self.assumed
        }

        /// Gives back every slot taken beyond the first `count`.
        fn keep(&mut self, count: usize) {
            use std::io::Write;

            if count >= self.tokens.len() {
                return;
            }
            let extra = self.tokens.split_off(count);
            if let Some(jobserver) = &mut self.jobserver {
                // A slot that cannot go back is lost to this build alone; nothing else to do.
                let _ = jobserver.write_all(&extra);
            }
        }
    }

    impl Drop for Slots {
        fn drop(&mut self) {
            self.keep(0);
        }
    }

    /// The jobserver that cargo passes in `CARGO_MAKEFLAGS` (`--jobserver-auth=R,W` with inherited
    /// pipe descriptors, or `fifo:PATH`) as its read end, opened anew so that it does not block,
    /// and its write end; none where that cannot be done with the standard library alone.
    #[cfg(unix)]
    fn open_jobserver() -> Option<(fs::File, fs::File)> {
        use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

        // O_NONBLOCK, whose value is 0o4000 on Linux for these architectures; other systems
        // build without the jobserver.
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
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let auth = flags.split_ascii_whitespace().rev().find_map(|flag| {
            flag.strip_prefix("--jobserver-auth=")
                .or_else(|| flag.strip_prefix("--jobserver-fds="))
        })?;
        let (read, write) = if let Some(fifo) = auth.strip_prefix("fifo:") {
            (PathBuf::from(fifo), PathBuf::from(fifo))
        } else {
            let (read, write) = auth.split_once(',')?;
            let descriptor = |fd: &str| {
                let fd: u32 = fd.parse().ok()?;
                Some(PathBuf::from(format!("/proc/self/fd/{fd}")))
            };
            (descriptor(read)?, descriptor(write)?)
        };
        // Descriptors named in the variable but not inherited, or reused for another file, are no
        // jobserver.
        if !fs::metadata(&read).ok()?.file_type().is_fifo() {
            return None;
        }
        let read = fs::OpenOptions::new()
            .read(true)
            .custom_flags(NONBLOCK)
            .open(read)
            .ok()?;
        let write = fs::OpenOptions::new().write(true).open(write).ok()?;
        Some((read, write))
    }

    #[cfg(not(unix))]
    fn open_jobserver() -> Option<(fs::File, fs::File)> {
        None
    }
}

#[cfg(target_env = "msvc")]
use msvc::compile;

/// MSVC hosts: the `cc` crate finds the compiler and runs it on every chunk, as many chunks as
/// cargo's jobs.
#[cfg(target_env = "msvc")]
mod msvc {
    use super::{num_jobs, write_chunks, Result, Source, MAX_CHUNKS};
    use std::path::PathBuf;

    /// The engine's optimization level in every profile (see the other hosts' `OPT_FLAG`).
    const OPT_LEVEL: u32 = 1;

    pub(super) fn compile(sources: &[Source], out_dir: &str) -> Result {
        let jobs = num_jobs().clamp(1, MAX_CHUNKS);
        let chunks = write_chunks(sources, jobs, out_dir)?;
        let mut build = cc::Build::new();
        build
            .cpp(true)
            .std("c++20")
            .include("src/engine")
            .opt_level(OPT_LEVEL)
            .debug(false)
            .warnings(true);
        let objects: Vec<PathBuf> = std::thread::scope(|scope| {
            let running: Vec<_> = chunks
                .iter()
                .map(|chunk| {
                    let mut part = build.clone();
                    part.file(chunk.with_extension("cpp"));
                    scope.spawn(move || part.compile_intermediates())
                })
                .collect();
            running
                .into_iter()
                .flat_map(|job| job.join().expect("an engine compile job"))
                .collect()
        });
        build.objects(&objects).compile("varlo_engine");
        Ok(())
    }
}
