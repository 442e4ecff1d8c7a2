//! Compiles the engine's sources, read in place from the derive crate, and the tool's C++ in the
//! folder above into one static library, whose `main` becomes the program's.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

fn main() {
    let engine = Path::new("../../varlo_derive/src/engine");
    let tools = Path::new("..");
    let mut sources = Vec::new();
    let mut includes = vec![tools.to_path_buf()];
    // The engine may keep its sources in folders by phase; the tool's are in `tools` alone.
    collect(engine, true, &mut sources, &mut includes);
    collect(tools, false, &mut sources, &mut Vec::new());
    sources.sort();

    let msvc = env::var("CARGO_CFG_TARGET_ENV").is_ok_and(|e| e == "msvc");
    let mut build = cc::Build::new();
    build
        .cpp(true)
        .std("c++20")
        .includes(&includes)
        .opt_level(2)
        .debug(false)
        .warnings(true)
        .cargo_warnings(false);
    if !msvc {
        build.flag("-fvisibility=hidden");
    }

    // As many compilers at once as cargo grants this build script, each with a share of the files.
    let jobs: usize = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(4)
        .clamp(1, 8);
    let share = sources.len().div_ceil(jobs).max(1);
    let mut objects = Vec::new();
    std::thread::scope(|scope| {
        let running: Vec<_> = sources
            .chunks(share)
            .map(|files| {
                let mut part = build.clone();
                part.files(files);
                scope.spawn(move || part.compile_intermediates())
            })
            .collect();
        for job in running {
            objects.extend(job.join().expect("a compile job of the tool"));
        }
    });
    build.objects(&objects).compile("varlo_expand_tool");
}

/// Appends the `.cpp` files of `dir` (and of its subfolders when `deep`) to `sources`, and `dir`
/// and its subfolders to `includes`; asks cargo to rerun the build when any of them changes.
fn collect(dir: &Path, deep: bool, sources: &mut Vec<PathBuf>, includes: &mut Vec<PathBuf>) {
    println!("cargo:rerun-if-changed={}", dir.display());
    includes.push(dir.to_path_buf());
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("{}: {}", dir.display(), e));
    for entry in entries {
        let path = entry.expect("a readable folder entry").path();
        if path.is_dir() {
            if deep {
                collect(&path, true, sources, includes);
            }
        } else if path
            .extension()
            .is_some_and(|e| e == "cpp" || e == "hpp" || e == "h")
        {
            println!("cargo:rerun-if-changed={}", path.display());
            if path.extension().is_some_and(|e| e == "cpp") {
                sources.push(path);
            }
        }
    }
}
