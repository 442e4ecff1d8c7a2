#!/usr/bin/env bash
# Checks the crates as a user gets them: packs both as `cargo publish` would, unpacks the two .crate
# files into a scratch folder, then builds and runs the ELF example in a crate that depends on the
# unpacked packages by path, and runs the packaged varlo's doc tests (its README among them). The
# packages build from their own files alone, so this is also what `cargo package` would verify.
#
# Usage: tools/package_check.sh [+TOOLCHAIN]
#   With a toolchain such as +1.78, both run with that toolchain: the check of the minimum Rust
#   version (the runtime has no dev-dependencies, so its doc tests need nothing newer).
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
rm -rf "$work/pack" "$work/unpacked"
mkdir -p "$work/pack" "$work/unpacked"
cargo package -p varlo_derive -p varlo --no-verify --allow-dirty --offline -q --target-dir "$work/pack"
for crate in "$work"/pack/package/*.crate; do
  # -m: files get the time of extraction, so cargo rebuilds whatever changed since the last run.
  tar -xzmf "$crate" -C "$work/unpacked"
done
varlo=$(cd "$work"/unpacked/varlo-[0-9]* && pwd)
derive=$(cd "$work"/unpacked/varlo_derive-[0-9]* && pwd)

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
