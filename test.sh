#!/usr/bin/env bash
# Runs every test: the engine's C++ unit tests through ctest, then the Rust crates' unit, end-to-end,
# compile-fail and doc tests.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure
cargo test --workspace
# A smoke run of the run-time benchmark: every path agrees with the hand-written twins.
cargo test -p varlo --bench derived_vs_hand
