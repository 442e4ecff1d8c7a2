//! Without a usable C++20 compiler the build stops with one message that says what is needed, how
//! to point `CXX` at it and what was found. Builds the crate alone into a scratch target folder.
#![cfg(unix)]

use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;

/// The standard error of building this crate with `CXX` set to `cxx`, which must fail.
fn failed_build(target: &Path, cxx: &str) -> String {
    let out = Command::new(env!("CARGO"))
        .args([
            "build",
            "--offline",
            "-p",
            "varlo_derive",
            "--manifest-path",
        ])
        .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", target)
        .env("CXX", cxx)
        .env_remove("HOST_CXX")
        .output()
        .expect("cargo runs");
    assert!(!out.status.success(), "the build with CXX={cxx} succeeded");
    String::from_utf8_lossy(&out.stderr).into_owned()
}

fn scratch() -> PathBuf {
    let dir = std::env::temp_dir().join(format!("varlo_compiler_error_{}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("a scratch folder");
    dir
}

#[test]
fn no_cxx20_compiler_stops_with_one_message() {
    let dir = scratch();
    // A compiler older than C++20: it knows --version but rejects -std=c++20, as g++ 9 does.
    let stub = dir.join("old-c++");
    std::fs::write(
        &stub,
        "#!/bin/sh\n\
         [ \"$1\" = --version ] && { echo 'g++ (stub) 9.5.0'; exit 0; }\n\
         for a in \"$@\"; do [ \"$a\" = -std=c++20 ] && \
         { echo \"g++: error: unrecognized command-line option '-std=c++20'\" >&2; exit 1; }; done\n\
         exit 0\n",
    )
    .expect("the stub compiler");
    std::fs::set_permissions(&stub, std::fs::Permissions::from_mode(0o755)).expect("chmod");
    let missing = dir.join("no-such-c++");
    let target = dir.join("target");
    let needed =
        "varlo_derive compiles its engine with a C++20 compiler (g++ 10, clang 12 or later)";

    let cases = [
        (missing.to_str().unwrap(), "cannot be run"),
        (stub.to_str().unwrap(), "g++ (stub) 9.5.0, does not compile C++20: g++: error: unrecognized command-line option '-std=c++20'"),
    ];
    for (cxx, found) in cases {
        let err = failed_build(&target, cxx);
        assert!(
            err.contains(needed),
            "no statement of what is needed:\n{err}"
        );
        assert!(err.contains("set CXX to one"), "no hint at CXX:\n{err}");
        assert!(
            err.contains(&format!("{cxx}: {found}")),
            "not what was found:\n{err}"
        );
        assert!(
            !err.contains("panicked"),
            "a panic rather than a message:\n{err}"
        );
    }
    let _ = std::fs::remove_dir_all(&dir);
}
