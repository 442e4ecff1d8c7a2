//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (bench/README.md has
//! the figures): the optimization level is fixed here rather than taken from the profile, and
//! outside MSVC the compiler is run directly, with no build dependency to compile first. The
//! sources go into one generated file, or into two compiled at the same time when the build has
//! nothing else to run: cargo runs this script in one job slot, and the second compiler runs in a
//! slot taken from cargo's jobserver, so the engine never competes with more jobs than cargo was
//! told to run, and costs the least CPU when other crates are building beside it.
//!
//! The script itself is compiled unoptimized, and each generic library function it calls is
//! compiled again with it, at a cost of its own (bench/README.md): so it prefers `for` loops,
//! `match`, `let else` and `?` to adapter chains and closures, keeps to few library types, and
//! does without sorting and collecting into a `Result`.

use std::env;
use std::fmt::Write;
use std::fs;
use std::path::{Path, PathBuf};

/// The most generated files the sources are spread over: each one parses the standard headers and
/// generates their inline code again, so a second file costs CPU to gain wall time, and a third
/// costs more CPU than it saves time (bench/README.md).
const MAX_CHUNKS: usize = 2;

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
        match self {
            Ok(value) => Ok(value),
            Err(_) => Err(Stop(message.to_owned())),
        }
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
    cargo("rerun-if-changed", "src/engine");
    let out_dir = env::var("OUT_DIR").or_stop("OUT_DIR is not set to a path in UTF-8")?;
    let mut sources = Vec::new();
    find_sources(Path::new("src/engine"), "", &mut sources)?;
    compile(&sources, &out_dir)
}

/// Tells cargo `key=value`.
fn cargo(key: &str, value: &str) {
    println!("cargo:{key}={value}");
}

/// Adds the `.cpp` files under `dir`, at any depth, to `out`, largest first and ties by path, so
/// that the grouping depends on the sources and the job count alone. `prefix` is the path of
/// `dir` under src/engine.
fn find_sources(dir: &Path, prefix: &str, out: &mut Vec<Source>) -> Result {
    const UNREADABLE: &str = "cannot read the engine sources in src/engine";
    for entry in fs::read_dir(dir).or_stop(UNREADABLE)? {
        let entry = entry.or_stop(UNREADABLE)?;
        let name = entry.file_name().into_string();
        let name = name.or_stop("an engine source is not named in UTF-8")?;
        let meta = entry.metadata().or_stop(UNREADABLE)?;
        let path = format!("{prefix}{name}");
        if meta.is_dir() {
            find_sources(&entry.path(), &format!("{path}/"), out)?;
        } else if Path::new(&name).extension() == Some("cpp".as_ref()) {
            let len = meta.len();
            let at = out.partition_point(|o| o.len > len || (o.len == len && o.path < path));
            out.insert(at, Source { len, path });
        }
    }
    Ok(())
}

/// Spreads `sources` over `count` files in `out_dir` of about equal size, each including its
/// share through the include path (so no file system path is written into C++ text); returns the
/// files' paths without an extension.
fn write_chunks(sources: &[Source], count: usize, out_dir: &str) -> Result<Vec<PathBuf>> {
    const EMPTY: String = String::new();
    let count = count.min(MAX_CHUNKS).min(sources.len()).max(1);
    let mut sizes = [0; MAX_CHUNKS];
    let mut texts = [EMPTY; MAX_CHUNKS];
    for source in sources {
        // To the smallest chunk so far, the first of equals.
        let mut smallest = 0;
        for i in 1..count {
            if sizes[i] < sizes[smallest] {
                smallest = i;
            }
        }
        sizes[smallest] += source.len;
        let _ = writeln!(texts[smallest], "#include \"{}\"", source.path);
    }
    let mut chunks = Vec::new();
    for (i, text) in texts[..count].iter().enumerate() {
        let chunk = Path::new(out_dir).join(format!("varlo_engine_{i}"));
        fs::write(chunk.with_extension("cpp"), text)
            .or_stop("cannot write a generated engine source in OUT_DIR")?;
        chunks.push(chunk);
    }
    Ok(chunks)
}

/// Cargo's job count for this build (`NUM_JOBS`), at least 1.
fn num_jobs() -> usize {
    let Ok(jobs) = env::var("NUM_JOBS") else {
        return 1;
    };
    match jobs.parse() {
        Ok(jobs) if jobs > 0 => jobs,
        _ => 1,
    }
}

#[cfg(not(target_env = "msvc"))]
use direct::compile;

/// Outside MSVC: the host's C++ compiler run by this script.
#[cfg(not(target_env = "msvc"))]
mod direct {
    use super::{cargo, num_jobs, write_chunks, OrStop, Result, Source, Stop, MAX_CHUNKS};
    use std::fmt::{self, Write};
    use std::path::{Path, PathBuf};
    use std::process::Command;
    use std::{env, fs};

    /// This script's own flags, before the user's. The optimization level holds in every profile:
    /// cargo builds proc-macros unoptimized even in release, which makes the engine many times
    /// slower; -Og compiles faster than -O1, and its slower engine costs an expansion little, since
    /// the compiler's token interface takes most of its time (bench/README.md).
    const OWN_FLAGS: &[&str] = &[
        "-Og",
        "-std=c++20",
        "-fvisibility=hidden",
        "-ffunction-sections",
        "-fdata-sections",
        "-Wall",
        "-Wextra",
        "-I",
        "src/engine",
    ];

    /// What the engine needs of a compiler, said whenever none is found.
    const NEEDED: &str = "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang \
                          12 or later); set CXX to one, for example CXX=g++-12 or CXX=clang++-14";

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
        for name in &watched {
            cargo("rerun-if-env-changed", name);
        }
        let cxx = find_compiler(out_dir)?;
        // Taken once the compiler is found, so that no slot is held while the probe runs.
        let slots = Slots::take(MAX_CHUNKS - 1);
        let chunks = write_chunks(sources, 1 + slots.held(), out_dir)?;
        compile_chunks(&cxx, &chunks, slots)?;
        archive(&chunks, out_dir)?;
        cargo("rustc-link-search", &format!("native={out_dir}"));
        cargo("rustc-link-lib", "static=varlo_engine");
        cargo("rustc-link-lib", &cxx_stdlib());
        Ok(())
    }

    /// Runs the compiler on every chunk at once, each beyond the first in one of `slots`, which
    /// goes back to cargo as soon as a compile ends; a compile's warnings go to cargo, its errors
    /// to the build's output.
    fn compile_chunks(cxx: &Compiler, chunks: &[PathBuf], mut slots: Slots) -> Result {
        let user_flags = env_words("CXXFLAGS");
        let windows = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default() == "windows";
        // Each compiler writes its messages to a file, read once it has ended, so that none blocks
        // on a full pipe while this script waits for another.
        let mut running = Vec::new();
        for chunk in chunks {
            let log = fs::File::create(chunk.with_extension("log"));
            let log = log.or_stop("cannot write a compiler log in OUT_DIR")?;
            let mut command = cxx.command();
            command.args(OWN_FLAGS);
            if !windows {
                command.arg("-fPIC");
            }
            // The user's flags last, so that they win.
            command.args(&user_flags);
            command.arg("-c").arg(chunk.with_extension("cpp"));
            command.arg("-o").arg(chunk.with_extension("o"));
            match command.stderr(log).spawn() {
                Ok(child) => running.push((child, chunk)),
                Err(e) => {
                    let program = cxx.program();
                    return Err(Stop(format!("{NEEDED}: could not run {program}: {e}")));
                }
            }
        }
        // The smallest chunks come last and end first.
        let mut failed = false;
        while let Some((mut child, chunk)) = running.pop() {
            let ok = matches!(child.wait(), Ok(status) if status.success());
            // The chunks still running hold a slot each but the first, which runs in the
            // script's own.
            slots.keep(running.len().saturating_sub(1));
            let log = fs::read(chunk.with_extension("log")).unwrap_or_default();
            let log = String::from_utf8_lossy(&log);
            if ok {
                for line in log.split('\n') {
                    if !line.is_empty() {
                        cargo("warning", line);
                    }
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

    /// Archives the chunks' objects as `libvarlo_engine.a` in `out_dir`, with `AR` or `ar`.
    fn archive(chunks: &[PathBuf], out_dir: &str) -> Result {
        let library = Path::new(out_dir).join("libvarlo_engine.a");
        // `ar` adds to an archive that exists, which may hold the objects of an earlier build.
        let _ = fs::remove_file(&library);
        let ar = env::var("AR").unwrap_or_else(|_| "ar".to_owned());
        let mut command = Command::new(&ar);
        command.arg("crs").arg(library);
        for chunk in chunks {
            command.arg(chunk.with_extension("o"));
        }
        match command.status() {
            Ok(status) if status.success() => Ok(()),
            Ok(_) => Err(Stop(format!("{ar} failed to archive the engine"))),
            Err(e) => Err(Stop(format!(
                "could not run the archiver {ar} (set AR to one): {e}"
            ))),
        }
    }

    /// A compiler command as its words: the program, then any arguments that `CXX` gives with it.
    struct Compiler {
        /// Never empty.
        words: Vec<String>,
    }

    impl Compiler {
        fn program(&self) -> &str {
            &self.words[0]
        }

        fn command(&self) -> Command {
            let mut command = Command::new(self.program());
            command.args(&self.words[1..]);
            command
        }
    }

    impl fmt::Display for Compiler {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str(self.program())?;
            for word in &self.words[1..] {
                write!(f, " {word}")?;
            }
            Ok(())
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
        let given = env_words("CXX");
        let candidates = if given.is_empty() {
            let named = |program: &str| Compiler {
                words: vec![program.to_owned()],
            };
            vec![named("c++"), named("g++"), named("clang++")]
        } else {
            vec![Compiler { words: given }]
        };
        // What each candidate did, said only when none compiles.
        let mut found = String::new();
        for candidate in candidates {
            match probe_compiler(&candidate, &probe) {
                Ok(()) => return Ok(candidate),
                Err(what) => {
                    let _ = write!(found, "\n  {candidate}: {what}");
                }
            }
        }
        Err(Stop(format!("{NEEDED}.\nFound:{found}")))
    }

    /// Runs `cxx` on the C++20 `probe`; when that fails, says what `cxx` is (its version) and
    /// the first line of its complaint.
    fn probe_compiler(cxx: &Compiler, probe: &Path) -> std::result::Result<(), String> {
        let user_flags = env_words("CXXFLAGS");
        let mut command = cxx.command();
        command.args(&user_flags);
        let run = match command
            .arg("-std=c++20")
            .arg("-fsyntax-only")
            .arg(probe)
            .output()
        {
            Ok(run) if run.status.success() => return Ok(()),
            Ok(run) => run,
            Err(e) => return Err(format!("cannot be run ({e})")),
        };
        let version = match cxx.command().arg("--version").output() {
            Ok(version) => first_line(&version.stdout),
            Err(_) => None,
        };
        let version = version.unwrap_or_else(|| "version unknown".to_owned());
        let complaint = first_line(&run.stderr).unwrap_or_default();
        Err(format!("{version}, does not compile C++20: {complaint}"))
    }

    /// The first line of `output` that holds more than white space, its words joined by single
    /// spaces.
    fn first_line(output: &[u8]) -> Option<String> {
        let text = String::from_utf8_lossy(output);
        for line in text.split('\n') {
            let mut words = line.split_ascii_whitespace();
            if let Some(first) = words.next() {
                let mut line = first.to_owned();
                for word in words {
                    line.push(' ');
                    line.push_str(word);
                }
                return Some(line);
            }
        }
        None
    }

    /// The C++ standard library to link: `CXXSTDLIB` when set, else the platform's usual one.
    fn cxx_stdlib() -> String {
        if let Some(chosen) = env_words("CXXSTDLIB").first() {
            return chosen.clone();
        }
        let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        let libcxx = env_words("CXXFLAGS").contains(&"-stdlib=libc++".to_owned())
            || matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd");
        if libcxx { "c++" } else { "stdc++" }.to_owned()
    }

    /// The words of the variable `name` (of `HOST_name` when that is set), split at white space.
    fn env_words(name: &str) -> Vec<String> {
        let value = match env::var(format!("HOST_{name}")) {
            Ok(value) => value,
            Err(_) => env::var(name).unwrap_or_default(),
        };
        let mut words = Vec::new();
        for word in value.split_ascii_whitespace() {
            words.push(word.to_owned());
        }
        words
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

            if let (Some(jobserver), Some(extra)) = (&mut self.jobserver, self.tokens.get(count..))
            {
                // A slot that cannot go back is lost to this build alone; nothing else to do.
                let _ = jobserver.write_all(extra);
            }
            self.tokens.truncate(count);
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
        // The last one counts.
        let mut auth = None;
        for flag in flags.split_ascii_whitespace() {
            for prefix in &["--jobserver-auth=", "--jobserver-fds="] {
                if let Some(value) = flag.strip_prefix(prefix) {
                    auth = Some(value);
                }
            }
        }
        let auth = auth?;
        let (read, write) = if let Some(fifo) = auth.strip_prefix("fifo:") {
            (PathBuf::from(fifo), PathBuf::from(fifo))
        } else {
            let (read, write) = auth.split_once(',')?;
            let (Ok(read), Ok(write)) = (read.parse::<usize>(), write.parse::<usize>()) else {
                return None;
            };
            let descriptor = |fd| PathBuf::from(format!("/proc/self/fd/{fd}"));
            (descriptor(read), descriptor(write))
        };
        // Descriptors named in the variable but not inherited, or reused for another file, are no
        // jobserver.
        if !fs::metadata(&read).ok()?.file_type().is_fifo() {
            return None;
        }
        let mut options = fs::OpenOptions::new();
        let read = options.read(true).custom_flags(NONBLOCK).open(read).ok()?;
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

    /// The engine's optimization level in every profile (see the other hosts' flags).
    const OPT_LEVEL: u32 = 1;

    pub(super) fn compile(sources: &[Source], out_dir: &str) -> Result {
        let jobs = num_jobs().clamp(1, MAX_CHUNKS);
        let chunks = write_chunks(sources, jobs, out_dir)?;
        let mut build = cc::Build::new();
        build.cpp(true).std("c++20").include("src/engine");
        build.opt_level(OPT_LEVEL).debug(false).warnings(true);
        let mut objects = Vec::new();
        std::thread::scope(|scope| {
            let mut running = Vec::new();
            for chunk in &chunks {
                let mut part = build.clone();
                part.file(chunk.with_extension("cpp"));
                running.push(scope.spawn(move || part.compile_intermediates()));
            }
            for job in running {
                objects.extend(job.join().expect("an engine compile job"));
            }
        });
        build.objects(&objects).compile("varlo_engine");
        Ok(())
    }
}
