#!/usr/bin/env bash
# Checks the crates as a user gets them: packs the workspace as `cargo publish` would, unpacks the
# .crate files into a scratch folder, then builds and runs the ELF example in a crate that depends on
# the unpacked varlo and varlo_derive by path, runs the packaged varlo's doc tests (its README among
# them), and installs the packaged varlo-expand with `cargo install` and runs it on one struct. The
# packages build from their own files alone, so this is also what `cargo package` would verify.
#
# Usage: tools/package_check.sh [+TOOLCHAIN]
#   With a toolchain such as +1.78, the example and the doc tests run with that toolchain: the
#   check of the minimum Rust version (the runtime has no dev-dependencies, so its doc tests need
#   nothing newer); the tool is not a library, so it goes unchecked there.
# Offline with the default toolchain, once the registry cache holds cc; builds go to
# target/package_check.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
toolchain=${1:-}

offline=--offline
if [ -n "$toolchain" ]; then
  # An older cargo keeps an index cache of its own, which may not be filled yet.
  offline=
fi

work=$root/target/package_check
rm -rf "$work/pack" "$work/unpacked" "$work/installed"
mkdir -p "$work/pack" "$work/unpacked"
cargo package --workspace --no-verify --allow-dirty --offline -q --target-dir "$work/pack"
for crate in "$work"/pack/package/*.crate; do
  # -m: files get the time of extraction, so cargo rebuilds whatever changed since the last run.
  tar -xzmf "$crate" -C "$work/unpacked"
done
varlo=$(cd "$work"/unpacked/varlo-[0-9]* && pwd)
derive=$(cd "$work"/unpacked/varlo_derive-[0-9]* && pwd)
tool=$(cd "$work"/unpacked/varlo-expand-[0-9]* && pwd)

# A user's crate: its own workspace, the two packages by path, the derive crate patched in for
# the registry version that the packaged varlo asks for.
app=$work/unpacked/app
mkdir -p "$app/src"
cp "$varlo/examples/elf_header.rs" "$app/src/main.rs"
cat > "$app/Cargo.toml" <<EOF
[package]
name = "package_check"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
varlo = { path = "$varlo" }

[patch.crates-io]
varlo_derive = { path = "$derive" }

[workspace]
EOF
export CARGO_TARGET_DIR=$work/target
echo "package_check: the ELF example built from the packages${toolchain:+ with $toolchain}"
(cd "$app" && cargo $toolchain run -q $offline)

# The packaged varlo as a workspace of its own, so that its doc tests can run.
printf '\n[patch.crates-io]\nvarlo_derive = { path = "%s" }\n\n[workspace]\n' "$derive" \
  >> "$varlo/Cargo.toml"
echo "package_check: the doc tests of the packaged varlo${toolchain:+ with $toolchain}"
(cd "$varlo" && cargo $toolchain test -q $offline --doc)

if [ -z "$toolchain" ]; then
  # The tool as `cargo install` builds it, from its package alone (the engine's sources included).
  # (A workspace of its own, as the scratch folder lies inside this one.)
  printf '\n[workspace]\n' >> "$tool/Cargo.toml"
  echo "package_check: varlo-expand installed from its package"
  cargo install -q $offline --locked --path "$tool" --root "$work/installed"
  expanded=$(echo '#[derive(varlo::Pread)] struct S { a: u32 }' | "$work/installed/bin/varlo-expand")
  case $expanded in
  *"::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for S"*) ;;
  *)
    echo "package_check: the installed varlo-expand printed no Pread impl for S:" >&2
    echo "$expanded" >&2
    exit 1
    ;;
  esac
fi
