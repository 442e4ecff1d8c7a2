#!/usr/bin/env bash
# Times the expansion of the derives on one wide struct inside rustc, without type checking:
# rustc's own "expand_crate" pass (parsing the crate and running every macro in it), best of
# ROUNDS runs, once without derives as the baseline and once per derive set.
#
# Usage: bench/expand_bench.sh [FIELDS] [ROUNDS]
# VARLO_DIR picks the runtime crate to build against (default: this repo's varlo).
# EXPAND_COUNT=instructions counts instead of timing: the instructions of the same pass, inclusive
# of the derives, in millions, from one run of that rustc under valgrind's callgrind (ROUNDS is then
# ignored); each run's profile stays in $BENCH_DIR/callgrind/ for callgrind_annotate.
# It uses rustc's -Z flags on a stable toolchain through RUSTC_BOOTSTRAP, for measuring only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fields="${1:-10000}"
rounds="${2:-5}"
varlo_dir="${VARLO_DIR:-$root/varlo}"
crate="${BENCH_DIR:-$root/target/bench-expand}"
count="${EXPAND_COUNT:-time}"

mkdir -p "$crate/src"
cat > "$crate/Cargo.toml" <<TOML
[package]
name = "bench-expand"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
varlo = { path = "$varlo_dir" }
TOML

# Best expand_crate time in ms over the rounds, for the current src/lib.rs.
expand_ms() {
  local best=""
  for _ in $(seq "$rounds"); do
    touch "$crate/src/lib.rs"
    local t
    t=$(cd "$crate" && RUSTC_BOOTSTRAP=1 cargo rustc -q --profile=check -- -Z no-analysis -Z time-passes 2>&1 |
      awk '$NF == "expand_crate" { print $2 * 1000; exit }')
    [ -n "$t" ] || { echo "no expand_crate time: does the crate build?" >&2; exit 1; }
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  echo "$best"
}

# Millions of instructions of expand_crate for the current src/lib.rs, its profile named $1.
expand_minstr() {
  local out="$crate/callgrind/$1.out"
  touch "$crate/src/lib.rs"
  (cd "$crate" && VARLO_CALLGRIND_OUT="$out" RUSTC_WRAPPER="$crate/callgrind/wrap" RUSTC_BOOTSTRAP=1 \
    cargo rustc -q --profile=check -- -Z no-analysis) || exit 1
  callgrind_annotate --inclusive=yes "$out" |
    awk '/MacroExpander>::expand_crate \[/ && !n++ { gsub(",", "", $1); print $1 / 1e6 }'
}

# One figure for the current src/lib.rs, in $unit; $1 names the derive set.
measure() {
  if [ "$count" = instructions ]; then expand_minstr "$(echo "$1" | tr -d ' ,')"; else expand_ms; fi
}

unit=ms
if [ "$count" = instructions ]; then
  unit=Minstr
  mkdir -p "$crate/callgrind"
  # Cargo's rustc wrapper: the bench crate's compile under callgrind, every other call as it is.
  # Under valgrind rustc crashes where it would grow its stack by a new segment (SizeWith's long
  # sum): a thread stack large enough never to grow.
  cat > "$crate/callgrind/wrap" <<'SH'
#!/bin/sh
for a in "$@"; do
  if [ "$a" = bench_expand ]; then
    export RUST_MIN_STACK=268435456
    exec valgrind -q --tool=callgrind --callgrind-out-file="$VARLO_CALLGRIND_OUT" "$@"
  fi
done
exec "$@"
SH
  chmod +x "$crate/callgrind/wrap"
fi

python3 "$root/bench/gen_struct.py" "$fields" --no-derive > "$crate/src/lib.rs"
# The dependencies, built once.
(cd "$crate" && cargo check -q 2>&1 | tail -20)
base=$(measure none)
printf "%-40s %8.0f %s\n" "no derive (baseline)" "$base" "$unit"
for derives in Pread Pwrite SizeWith IOread IOwrite "Pread, Pwrite, SizeWith, IOread, IOwrite"; do
  python3 "$root/bench/gen_struct.py" "$fields" --derives "$derives" > "$crate/src/lib.rs"
  t=$(measure "$derives")
  printf "%-40s %8.0f %s  (+%.0f %s)\n" "$derives" "$t" "$unit" "$(awk "BEGIN { print $t - $base }")" "$unit"
done
