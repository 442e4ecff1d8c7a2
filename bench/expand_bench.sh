#!/usr/bin/env bash
# Times the expansion of the derives on one wide struct inside rustc, without type checking:
# rustc's own "expand_crate" pass (parsing the crate and running every macro in it), best of
# ROUNDS runs, once without derives as the baseline and once per derive set.
#
# Usage: bench/expand_bench.sh [FIELDS] [ROUNDS]
# VARLO_DIR picks the runtime crate to build against (default: this repo's varlo).
# It uses rustc's -Z flags on a stable toolchain through RUSTC_BOOTSTRAP, for measuring only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fields="${1:-10000}"
rounds="${2:-5}"
varlo_dir="${VARLO_DIR:-$root/varlo}"
crate="${BENCH_DIR:-$root/target/bench-expand}"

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

python3 "$root/bench/gen_struct.py" "$fields" --no-derive > "$crate/src/lib.rs"
# The dependencies, built once.
(cd "$crate" && cargo check -q 2>&1 | tail -20)
base=$(expand_ms)
printf "%-40s %8.0f ms\n" "no derive (baseline)" "$base"
for derives in Pread Pwrite SizeWith IOread IOwrite "Pread, Pwrite, SizeWith, IOread, IOwrite"; do
  python3 "$root/bench/gen_struct.py" "$fields" --derives "$derives" > "$crate/src/lib.rs"
  t=$(expand_ms)
  printf "%-40s %8.0f ms  (+%.0f ms)\n" "$derives" "$t" "$(awk "BEGIN { print $t - $base }")"
done
