//! Compiles the C++ engine in `src/engine` into a static library linked into the proc-macro.
//!
//! Every user of the derives pays for this build once, so it is kept short: all engine sources go
//! through one compiler run (a generated file that includes each of them), and the optimization
//! level is fixed here rather than taken from the profile (see bench/README.md for the figures).

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// The engine's optimization level, for every profile: host code such as this builds at -O0 even
/// in release, which would make expansion of large structs needlessly slow.
const OPT_LEVEL: u32 = 1;

fn main() {
    let dir = Path::new("src/engine");
    println!("cargo:rerun-if-changed={}", dir.display());
    let mut sources = Vec::new();
    for entry in fs::read_dir(dir).expect("the engine sources in src/engine") {
        let path = entry.expect("a readable entry of src/engine").path();
        println!("cargo:rerun-if-changed={}", path.display());
        if path.extension().is_some_and(|e| e == "cpp") {
            sources.push(path);
        }
    }
    sources.sort();

    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR set by cargo"));
    let unity = out_dir.join("varlo_engine.cpp");
    let mut text = String::new();
    for source in &sources {
        let path = fs::canonicalize(source).expect("an engine source path");
        // Debug formatting quotes the path and escapes backslashes as a C string literal would.
        text.push_str(&format!("#include {:?}\n", path.display().to_string()));
    }
    // An unchanged file keeps its timestamp, so nothing downstream rebuilds needlessly.
    if fs::read_to_string(&unity).ok().as_deref() != Some(text.as_str()) {
        fs::write(&unity, &text).expect("the engine's unity source in OUT_DIR");
    }

    let msvc = env::var("CARGO_CFG_TARGET_ENV").is_ok_and(|e| e == "msvc");
    let mut build = cc::Build::new();
    build.cpp(true).std("c++20").include(dir).file(&unity).opt_level(OPT_LEVEL).warnings(true);
    if !msvc {
        build.flag("-fvisibility=hidden");
    }
    build.compile("varlo_engine");
}
