//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short (figures in
//! bench/README.md): the engine sources are spread over a few generated files that each include
//! several of them, compiled at the same time, so that the standard headers are parsed a few
//! times rather than once per source; and the optimization level is fixed here rather than taken
//! from the profile.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The engine's optimization level in every profile. Cargo builds proc-macros at -O0 even in
/// release, which makes the engine seven times slower; -O2 would add seconds of build for a few
/// percent of expansion speed.
const OPT_LEVEL: u32 = 1;

/// How many generated files the sources are spread over. Fixed, so that every machine groups the
/// sources alike and a clash of internal names between two sources shows up everywhere at once.
const CHUNKS: usize = 4;

fn main() {
    let dir = Path::new("src/engine");
    println!("cargo:rerun-if-changed={}", dir.display());
    let mut sources = Vec::new();
    find_sources(dir, &mut sources);
    sources.sort();

    let msvc = env::var("CARGO_CFG_TARGET_ENV").is_ok_and(|e| e == "msvc");
    let mut build = cc::Build::new();
    build
        .cpp(true)
        .std("c++20")
        .include(dir)
        .opt_level(OPT_LEVEL)
        .debug(false)
        .warnings(true);
    if !msvc {
        build.flag("-fvisibility=hidden");
    }

    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR set by cargo"));
    let chunks = write_chunks(&sources, &out_dir);
    // As many compilers at once as cargo grants this build script.
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(CHUNKS)
        .clamp(1, CHUNKS);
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

/// Collects the `.cpp` files under `dir`, its phase folders included, and asks cargo to rerun
/// when anything there changes.
fn find_sources(dir: &Path, sources: &mut Vec<PathBuf>) {
    for entry in fs::read_dir(dir).expect("the engine sources in src/engine") {
        let path = entry.expect("a readable entry of src/engine").path();
        println!("cargo:rerun-if-changed={}", path.display());
        if path.is_dir() {
            find_sources(&path, sources);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            sources.push(path);
        }
    }
}

/// Spreads `sources` over at most CHUNKS files in `out_dir` of about equal size, largest source
/// first, each including its share; returns the files.
fn write_chunks(sources: &[PathBuf], out_dir: &Path) -> Vec<PathBuf> {
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s))
        .collect();
    // Largest first, ties by name, so the grouping depends on the sources alone.
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut chunks: Vec<(u64, String)> = vec![(0, String::new()); CHUNKS.min(sources.len())];
    for (len, source) in sized {
        let chunk = chunks
            .iter_mut()
            .min_by_key(|c| c.0)
            .expect("at least one chunk");
        chunk.0 += len;
        // Found through the include path by its path below src/engine, so that no file system
        // path of this machine is written into C++ text.
        let name = source
            .strip_prefix("src/engine")
            .ok()
            .and_then(|n| n.to_str());
        let name = name.expect("an engine source below src/engine named in UTF-8");
        chunk
            .1
            .push_str(&format!("#include \"{}\"\n", name.replace('\\', "/")));
    }
    let mut files = Vec::new();
    for (i, (_, text)) in chunks.iter().enumerate() {
        let file = out_dir.join(format!("varlo_engine_{}.cpp", i));
        fs::write(&file, text).expect("a generated engine source in OUT_DIR");
        files.push(file);
    }
    files
}
