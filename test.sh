#!/usr/bin/env bash
# Runs every test: the engine's C++ unit tests through ctest, then the Rust crates' unit, end-to-end,
# compile-fail and doc tests, the examples, the minimum Rust version and the packaged crates.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure
cargo test --workspace
# A smoke run of the run-time benchmark: every path agrees with the hand-written twins.
cargo test -p varlo --bench derived_vs_hand
# The examples, run as a user runs them: each checks what it reads and fails otherwise.
for example in varlo/examples/*.rs; do
  cargo run -q -p varlo --example "$(basename "$example" .rs)" > /dev/null
done
# The crates' own code within the minimum Rust version that Cargo.toml declares.
if cargo clippy --version > /dev/null 2>&1; then
  cargo clippy --workspace --lib --bins --examples -q -- -D clippy::incompatible_msrv
else
  echo "test.sh: cargo clippy is missing, the minimum Rust version goes unchecked" >&2
fi
# The packaged crates build and run from their own files (offline: cargo test fetched it all).
tools/package_check.sh
