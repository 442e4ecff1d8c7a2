//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (figures in
//! bench/README.md): the engine sources are spread over a few generated files that each include
//! several of them, compiled at the same time, so that the standard headers are parsed a few
//! times rather than once per source; the optimization level is fixed here rather than taken from
//! the profile; and outside MSVC the compiler is driven directly, without a build dependency to
//! compile first.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The engine's optimization level in every profile. Cargo builds proc-macros at -O0 even in
/// release, which makes the engine ten times slower; -O2 would add seconds of build for a few
/// percent of expansion speed.
const OPT_LEVEL: u32 = 1;

/// The most generated files the sources are spread over, when cargo grants that many jobs: more
/// files parse the standard headers more often, fewer run fewer compilers at once.
const MAX_CHUNKS: usize = 4;

/// What the engine needs of a compiler, said whenever none is found.
const NEEDED: &str = "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang 12 or \
                      later); set CXX to one, for example CXX=g++-12 or CXX=clang++-14";

fn main() {
    let engine = Path::new("src/engine");
    // A folder here is scanned whole by cargo, new files included.
    println!("cargo:rerun-if-changed={}", engine.display());
    let mut sources = Vec::new();
    find_sources(engine, &mut sources);
    sources.sort();
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR set by cargo"));
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(1)
        .clamp(1, MAX_CHUNKS);
    let chunks = write_chunks(engine, &sources, jobs, &out_dir);
    compile(engine, &chunks, jobs, &out_dir);
}

/// Appends the `.cpp` files under `dir`, at any depth, to `out`.
fn find_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    for entry in fs::read_dir(dir).expect("the engine sources in src/engine") {
        let path = entry.expect("a readable entry of src/engine").path();
        if path.is_dir() {
            find_sources(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            out.push(path);
        }
    }
}

/// Spreads `sources` over `count` files in `out_dir` of about equal size, largest source first,
/// each including its share by its path under `engine`; returns the files.
fn write_chunks(engine: &Path, sources: &[PathBuf], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s))
        .collect();
    // Largest first, ties by name, so the grouping depends on the sources and the count alone.
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut chunks = vec![(0, String::new()); count.min(sources.len())];
    for (len, source) in sized {
        let chunk = chunks.iter_mut().min_by_key(|c| c.0).expect("a chunk");
        chunk.0 += len;
        // Found through the include path with "/" between names, so that no file system path is
        // written into C++ text.
        let relative = source
            .strip_prefix(engine)
            .expect("a source under src/engine");
        let names: Vec<&str> = relative
            .components()
            .map(|c| {
                c.as_os_str()
                    .to_str()
                    .expect("an engine source named in UTF-8")
            })
            .collect();
        chunk.1 += &format!("#include \"{}\"\n", names.join("/"));
    }
    let mut files = Vec::new();
    for (i, (_, text)) in chunks.iter().enumerate() {
        let file = out_dir.join(format!("varlo_engine_{}.cpp", i));
        fs::write(&file, text).expect("a generated engine source in OUT_DIR");
        files.push(file);
    }
    files
}

/// Runs the host's C++ compiler on every chunk, at most `jobs` at once, and archives the objects
/// as `libvarlo_engine.a` for rustc to link with the C++ standard library.
#[cfg(not(target_env = "msvc"))]
fn compile(engine: &Path, chunks: &[PathBuf], jobs: usize, out_dir: &Path) {
    use std::process::Command;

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
    let mut flags = vec![
        "-std=c++20".to_string(),
        format!("-O{}", OPT_LEVEL),
        "-fvisibility=hidden".to_string(),
        "-ffunction-sections".to_string(),
        "-fdata-sections".to_string(),
        "-Wall".to_string(),
        "-Wextra".to_string(),
    ];
    if env::var("CARGO_CFG_TARGET_OS").is_ok_and(|os| os != "windows") {
        flags.push("-fPIC".to_string());
    }
    // The user's flags last, so that they win.
    flags.extend(env_words("CXXFLAGS"));

    let mut objects = Vec::new();
    for batch in chunks.chunks(jobs) {
        let running: Vec<_> = batch
            .iter()
            .map(|chunk| {
                let object = chunk.with_extension("o");
                let child = Command::new(&cxx[0])
                    .args(&cxx[1..])
                    .args(&flags)
                    .arg("-I")
                    .arg(engine)
                    .arg("-c")
                    .arg(chunk)
                    .arg("-o")
                    .arg(&object)
                    .stderr(std::process::Stdio::piped())
                    .spawn()
                    .unwrap_or_else(|e| {
                        stop(&format!("{}: could not run {}: {}", NEEDED, cxx[0], e))
                    });
                objects.push(object);
                child
            })
            .collect();
        for child in running {
            let done = child.wait_with_output().expect("a C++ compile job");
            let text = String::from_utf8_lossy(&done.stderr);
            if !done.status.success() {
                eprintln!("{}", text);
                stop(&format!(
                    "the engine failed to compile with {}",
                    cxx.join(" ")
                ));
            }
            for line in text.lines() {
                println!("cargo:warning={}", line);
            }
        }
    }

    let library = out_dir.join("libvarlo_engine.a");
    let _ = fs::remove_file(&library);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    let archived = Command::new(&ar)
        .arg("crs")
        .arg(&library)
        .args(&objects)
        .status()
        .unwrap_or_else(|e| {
            stop(&format!(
                "could not run the archiver {} (set AR to one): {}",
                ar, e
            ))
        });
    if !archived.success() {
        stop(&format!("{} failed to archive the engine", ar));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=varlo_engine");
    println!("cargo:rustc-link-lib={}", cxx_stdlib());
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
    let value = env::var(format!("HOST_{}", name)).or_else(|_| env::var(name));
    let value = value.unwrap_or_default();
    value.split_whitespace().map(str::to_string).collect()
}

/// The compiler command (program and its own arguments): `CXX` when set, else the first of c++,
/// g++ and clang++ that compiles C++20; stops the build with what was found when none does.
#[cfg(not(target_env = "msvc"))]
fn find_compiler(out_dir: &Path) -> Vec<String> {
    let probe = out_dir.join("varlo_probe.cpp");
    // The language level and a library header of C++20, without parsing any heavy header.
    let text = "#include <version>\n#if __cplusplus < 202002L || !defined(__cpp_lib_span)\n\
                #error \"C++20 with std::span is needed\"\n#endif\n";
    fs::write(&probe, text).expect("the compiler probe in OUT_DIR");
    let given = env_words("CXX");
    let candidates = if given.is_empty() {
        vec![
            vec!["c++".to_string()],
            vec!["g++".to_string()],
            vec!["clang++".to_string()],
        ]
    } else {
        vec![given]
    };
    let mut found = Vec::new();
    for cxx in candidates {
        match probe_compiler(&cxx, &probe) {
            Ok(()) => return cxx,
            Err(what) => found.push(format!("{}: {}", cxx.join(" "), what)),
        }
    }
    stop(&format!("{}.\nFound:\n  {}", NEEDED, found.join("\n  ")))
}

/// Whether `cxx` compiles the C++20 `probe`; else what went wrong, with the compiler's version.
#[cfg(not(target_env = "msvc"))]
fn probe_compiler(cxx: &[String], probe: &Path) -> Result<(), String> {
    use std::process::Command;

    let run = Command::new(&cxx[0])
        .args(&cxx[1..])
        .args(env_words("CXXFLAGS"))
        .args(["-std=c++20", "-fsyntax-only"])
        .arg(probe)
        .output();
    let run = match run {
        Ok(run) => run,
        Err(e) => return Err(format!("cannot be run ({})", e)),
    };
    if run.status.success() {
        return Ok(());
    }
    let version = Command::new(&cxx[0])
        .args(&cxx[1..])
        .arg("--version")
        .output()
        .ok()
        .and_then(|v| {
            let text = String::from_utf8_lossy(&v.stdout).into_owned();
            text.lines().next().map(str::to_string)
        })
        .filter(|v| !v.is_empty())
        .unwrap_or_else(|| "version unknown".to_string());
    let error = String::from_utf8_lossy(&run.stderr);
    let first = error.lines().find(|l| !l.trim().is_empty()).unwrap_or("");
    Err(format!(
        "{}, does not compile C++20: {}",
        version,
        first.trim()
    ))
}

/// The C++ standard library to link: `CXXSTDLIB` when set, else the platform's usual one.
#[cfg(not(target_env = "msvc"))]
fn cxx_stdlib() -> String {
    if let Some(lib) = env_words("CXXSTDLIB").into_iter().next() {
        return lib;
    }
    if env_words("CXXFLAGS").iter().any(|f| f == "-stdlib=libc++") {
        return "c++".to_string();
    }
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    match os.as_str() {
        "macos" | "ios" | "freebsd" | "openbsd" => "c++".to_string(),
        _ => "stdc++".to_string(),
    }
}

/// MSVC hosts: the `cc` crate finds the compiler and runs it on every chunk, at most `jobs` at
/// once.
#[cfg(target_env = "msvc")]
fn compile(engine: &Path, chunks: &[PathBuf], jobs: usize, _out_dir: &Path) {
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
