#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz and runs each for
# SECONDS (default 5) from the seeds here, the source targets also from every .rs file of the
# tests; new inputs go to build-fuzz/corpus, and an input that crashes is written to
# build-fuzz/findings and fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
build=build-fuzz
cxx=${VARLO_FUZZ_CXX:-clang++-14}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" -DVARLO_FUZZ=ON > /dev/null
cmake --build "$build" --target fuzz_source fuzz_wire fuzz_mutate
mkdir -p "$build/findings"
# The source targets start from every Rust file the tests hold, so a declaration a test compiles
# and a target refuses shows in the first seconds.
rm -rf "$build/seeds" && mkdir -p "$build/seeds/source"
n=0
for f in tests/fuzz/source/*.rs $(git ls-files -- 'varlo/tests/*.rs' 'tests/*.rs' 'varlo/examples/*.rs'); do
  n=$((n + 1))
  cp "$f" "$build/seeds/source/$n.rs"
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in source wire mutate; do
  seeds=$build/seeds/source
  [ "$target" = wire ] && seeds=tests/fuzz/wire
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz_$target: $seconds s"
  log="$build/findings/$target.log"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "$corpus" "$seeds" > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz_$target found a crash: $build/findings" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$log"
done
