//! Crates of an older edition: the fixtures under `tests/editions` are compiled by rustc with the
//! edition their name gives, against the `varlo` this test links to, and run.

#![cfg(feature = "derive")]

use std::path::{Path, PathBuf};
use std::process::Command;

/// The `varlo` rlibs next to this test's binary, newest first: the one it was built with leads
/// unless another build of the crate (other features, say) came later.
fn runtime_candidates(deps: &Path) -> Vec<PathBuf> {
    let mut found: Vec<(std::time::SystemTime, PathBuf)> = std::fs::read_dir(deps)
        .expect("the deps folder of this test")
        .filter_map(|entry| {
            let path = entry.ok()?.path();
            let name = path.file_name()?.to_str()?;
            if !(name.starts_with("libvarlo-") && name.ends_with(".rlib")) {
                return None;
            }
            Some((path.metadata().ok()?.modified().ok()?, path))
        })
        .collect();
    found.sort_by_key(|f| std::cmp::Reverse(f.0));
    found.into_iter().map(|(_, path)| path).collect()
}

/// Compiles `tests/editions/edition<EDITION>.rs` with that edition and runs it.
fn compile_and_run(edition: &str) {
    let exe = std::env::current_exe().expect("the path of this test");
    let deps = exe.parent().expect("the deps folder of this test");
    let source =
        Path::new(env!("CARGO_MANIFEST_DIR")).join(format!("tests/editions/edition{edition}.rs"));
    let out = Path::new(env!("CARGO_TARGET_TMPDIR")).join(format!("edition{edition}"));
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let mut errors = String::new();
    for runtime in runtime_candidates(deps) {
        let compiled = Command::new(&rustc)
            .args(["--edition", edition, "--crate-type", "bin", "-o"])
            .arg(&out)
            .arg("--extern")
            .arg(format!("varlo={}", runtime.display()))
            .arg("-L")
            .arg(format!("dependency={}", deps.display()))
            .arg(&source)
            .output()
            .expect("rustc runs");
        if compiled.status.success() {
            let run = Command::new(&out)
                .output()
                .expect("the compiled fixture runs");
            assert!(
                run.status.success(),
                "edition {edition} fixture failed:\n{}",
                String::from_utf8_lossy(&run.stderr)
            );
            return;
        }
        errors += &format!(
            "with {}:\n{}\n",
            runtime.display(),
            String::from_utf8_lossy(&compiled.stderr)
        );
    }
    panic!("edition {edition} fixture does not compile\n{errors}");
}

#[test]
fn edition_2015_words_and_bare_trait_objects() {
    compile_and_run("2015");
}
