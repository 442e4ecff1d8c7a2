//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (figures in
//! bench/README.md): the sources are spread over as many generated files as cargo grants jobs (at
//! most MAX_CHUNKS), each including its share, compiled at the same time; the optimization level is
//! fixed here rather than taken from the profile; and outside MSVC the compiler is run directly,
//! with no build dependency to compile first. This file itself is on the critical path too, so it
//! stays plain: few generic calls, no sorting or iterator chains to instantiate.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The engine's optimization level in every profile. Cargo builds proc-macros at -O0 even in
/// release, which makes the engine ten times slower; -Og is 1.4 times slower, and -O2 would add
/// seconds of build for a few percent of expansion speed.
const OPT_LEVEL: u32 = 1;

/// The most generated files the sources are spread over: each one parses the standard headers and
/// generates their inline code again (about 3 G instructions), so more files cost CPU to gain wall
/// time; five are the fewest that keep the clean build under 0.8x the wall time of a derive on syn
/// (bench/README.md).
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
    let mut jobs = match env::var("NUM_JOBS") {
        Ok(n) => n.parse().unwrap_or(1),
        Err(_) => 1,
    };
    jobs = jobs.clamp(1, MAX_CHUNKS);
    let mut sources = Vec::new();
    find_sources(engine, "", &mut sources);
    let chunks = write_chunks(&sources, jobs, &out_dir);
    compile(engine, &chunks, jobs, &out_dir);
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

/// Runs the host's C++ compiler on every chunk at once (there are no more chunks than jobs) and
/// archives the objects as `libvarlo_engine.a` for rustc to link with the C++ standard library.
#[cfg(not(target_env = "msvc"))]
fn compile(engine: &Path, chunks: &[PathBuf], _jobs: usize, out_dir: &Path) {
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

    let mut running = Vec::new();
    let mut objects = Vec::new();
    for chunk in chunks {
        let object = chunk.with_extension("o");
        let mut command = Command::new(&cxx[0]);
        command
            .args(&cxx[1..])
            .args(&flags)
            .arg("-c")
            .arg(chunk)
            .arg("-o")
            .arg(&object);
        match command.stderr(Stdio::piped()).spawn() {
            Ok(child) => running.push(child),
            Err(e) => stop(&format!("{}: could not run {}: {}", NEEDED, cxx[0], e)),
        }
        objects.push(object);
    }
    let mut failed = false;
    for child in running {
        let done = child.wait_with_output().expect("a C++ compile job");
        let text = String::from_utf8_lossy(&done.stderr);
        if !done.status.success() {
            eprintln!("{}", text);
            failed = true;
        } else {
            for line in text.lines() {
                println!("cargo:warning={}", line);
            }
        }
    }
    if failed {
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
