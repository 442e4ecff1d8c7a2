//! The installed program: its help, and rustfmt on the output unless `--no-format`.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

const TOOL: &str = env!("CARGO_BIN_EXE_varlo-expand");

fn golden(name: &str) -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR"))
        .join("../../tests/expand")
        .join(name)
}

fn text(bytes: &[u8]) -> String {
    String::from_utf8(bytes.to_vec()).expect("UTF-8 output")
}

/// A folder holding only a `rustfmt` that runs `script`, to stand first on PATH.
#[cfg(unix)]
fn fake_rustfmt(name: &str, script: &str) -> PathBuf {
    use std::os::unix::fs::PermissionsExt;
    let dir = std::env::temp_dir().join(format!("varlo-expand-{}-{}", name, std::process::id()));
    fs::create_dir_all(&dir).unwrap();
    let file = dir.join("rustfmt");
    fs::write(&file, format!("#!/bin/sh\n{}\n", script)).unwrap();
    fs::set_permissions(&file, fs::Permissions::from_mode(0o755)).unwrap();
    dir
}

fn run(args: &[&str], path: Option<&Path>) -> Output {
    let mut command = Command::new(TOOL);
    command.args(args);
    if let Some(path) = path {
        command.env("PATH", path);
    }
    command.output().expect("varlo-expand runs")
}

#[test]
fn help_and_usage_errors() {
    let help = run(&["--help"], None);
    assert!(help.status.success());
    let out = text(&help.stdout);
    assert!(
        out.starts_with("usage: varlo-expand [--no-format] [FILE]\n"),
        "{}",
        out
    );
    assert!(out.contains("--check"), "{}", out);

    for args in [&["--bogus"][..], &["a.rs", "b.rs"], &["--check"]] {
        let bad = run(args, None);
        assert_eq!(bad.status.code(), Some(2), "{:?}", args);
        assert!(
            text(&bad.stderr).contains("usage: varlo-expand"),
            "{:?}",
            args
        );
    }
}

#[cfg(unix)]
#[test]
fn output_goes_through_rustfmt_unless_turned_off() {
    let case = golden("derives.rs");
    let case = case.to_str().unwrap();
    let expected = fs::read_to_string(golden("derives.out")).unwrap();
    let echo = fake_rustfmt("echo", "echo \"// rustfmt $*\"; /bin/cat");

    let formatted = run(&[case], Some(&echo));
    assert!(formatted.status.success());
    let want = format!("// rustfmt --emit stdout --edition 2021\n{}", expected);
    assert_eq!(text(&formatted.stdout), want);

    let plain = run(&["--no-format", case], Some(&echo));
    assert_eq!(text(&plain.stdout), expected);

    // A rustfmt that fails leaves the output as the engine laid it out.
    let failing = fake_rustfmt("failing", "echo oops >&2; exit 1");
    let fallback = run(&[case], Some(&failing));
    assert!(fallback.status.success());
    assert_eq!(text(&fallback.stdout), expected);

    for dir in [echo, failing] {
        fs::remove_dir_all(dir).unwrap();
    }
}
