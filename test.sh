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
# The runtime on core alone: a #![no_std] static library with its own panic handler, which rustc
# refuses (E0152, duplicate lang item) if anything links std, run from a C++ program; and the
# runtime with the heap but without std. Optimized, because an unoptimized build keeps references
# to the unwinding of core's prebuilt code, which a program without std does not link.
cargo build -q --release --manifest-path tests/no_std/Cargo.toml --target-dir target/no_std
scratch=$(mktemp -d)
"${CXX:-c++}" tests/no_std/main.cpp target/no_std/release/libvarlo_no_std_check.a -o "$scratch/no_std_check"
"$scratch/no_std_check"
rm -rf "$scratch"
cargo check -q -p varlo --no-default-features --features alloc
# The runtime's unit tests without the `std` feature, with `alloc` and without it.
cargo test -q -p varlo --no-default-features --features alloc --lib
cargo test -q -p varlo --no-default-features --lib
# The crates' own code within the minimum Rust version that Cargo.toml declares.
if cargo clippy --version > /dev/null 2>&1; then
  cargo clippy --workspace --lib --bins --examples -q -- -D clippy::incompatible_msrv
else
  echo "test.sh: cargo clippy is missing, the minimum Rust version goes unchecked" >&2
fi
# The packaged crates build and run from their own files (offline: cargo test fetched it all).
tools/package_check.sh
