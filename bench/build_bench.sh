#!/usr/bin/env bash
# Measures the clean debug build of varlo_derive (with its dependencies) against a floor built the
# same way: a one-line derive on syn 2 (features "full") + quote + proc-macro2, in a scratch crate.
# Beside it, what varlo adds to an app: a scratch binary that already derives with serde and
# thiserror, built clean without varlo and with it (varlo by path, one struct deriving all five).
# The builds are alternated (A B A B ...) so that both meet the same load on a shared machine;
# CPU is user+sys of the whole cargo process tree, wall is elapsed time, instructions (with perf)
# those of the whole tree; the figures are the medians of each build and of the per-pair ratios A/B.
#
# Usage: bench/build_bench.sh [PAIRS] [MODE...]
#   PAIRS  pairs per mode (default 7)
#   MODE   "j10" (all CPUs, at most 10 jobs) and/or "cpu2" (taskset -c 0,1); default both.
# BENCH_CASES="floor app" picks the cases (default both); BENCH_ALSO="DIR..." times the same builds
# of other checkouts in the same rotation (A A' ... B), each against the same baseline, to compare
# variants of the build; BENCH_KEEP=1 keeps the scratch folder (its path is printed);
# CARGO_TARGET_DIR is ignored.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pairs="${1:-7}"
shift || true
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(j10 cpu2)

scratch="$(mktemp -d)"
if [ "${BENCH_KEEP:-0}" = 1 ]; then
  echo "scratch: $scratch"
else
  trap 'rm -rf "$scratch"' EXIT
fi
unset CARGO_TARGET_DIR CARGO_BUILD_JOBS

floor="$scratch/floor"
mkdir -p "$floor/src"
cat > "$floor/Cargo.toml" <<'TOML'
[package]
name = "floor_derive"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
proc-macro2 = "1"
quote = "1"
syn = { version = "2", features = ["full"] }

[workspace]
TOML
cat > "$floor/src/lib.rs" <<'RUST'
#[proc_macro_derive(Floor)]
pub fn derive_floor(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let name = syn::parse_macro_input!(input as syn::DeriveInput).ident;
    proc_macro2::TokenStream::from(quote::quote!(impl #name {})).into()
}
RUST

cases=(${BENCH_CASES:-floor app})
roots=("$root")
for dir in ${BENCH_ALSO:-}; do roots+=("$(cd "$dir" && pwd)"); done

# The app: a binary with a serde derive and a thiserror derive. `app_crate DIR [VARLO_ROOT]` writes
# it, with varlo and a struct deriving all five when VARLO_ROOT is given.
app_crate() {
  local dir="$1" varlo="${2:-}"
  mkdir -p "$dir/src"
  cat > "$dir/Cargo.toml" <<TOML
[package]
name = "app"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
serde = { version = "1", features = ["derive"] }
thiserror = "2"
TOML
  [ -z "$varlo" ] || echo "varlo = { path = \"$varlo/varlo\" }" >> "$dir/Cargo.toml"
  printf '\n[workspace]\n' >> "$dir/Cargo.toml"
  cat > "$dir/src/main.rs" <<'RUST'
#[derive(Debug, serde::Serialize, serde::Deserialize)]
pub struct Settings {
    pub name: String,
    pub port: u16,
    pub peers: Vec<String>,
}

#[derive(Debug, thiserror::Error)]
pub enum AppError {
    #[error("bad port {0}")]
    Port(u16),
    #[error("no peers for {name}")]
    NoPeers { name: String },
}

pub fn check(s: &Settings) -> Result<(), AppError> {
    if s.port == 0 {
        return Err(AppError::Port(s.port));
    }
    if s.peers.is_empty() {
        return Err(AppError::NoPeers { name: s.name.clone() });
    }
    Ok(())
}
RUST
  if [ -n "$varlo" ]; then
    cat >> "$dir/src/main.rs" <<'RUST'

#[derive(Debug, varlo::Pread, varlo::Pwrite, varlo::SizeWith, varlo::IOread, varlo::IOwrite)]
pub struct Header {
    pub magic: [u8; 4],
    pub len: u32,
    pub flags: u16,
}

fn main() {
    use varlo::Pread;
    let bytes = [1u8, 2, 3, 4, 5, 0, 0, 0, 1, 0];
    let h: Header = bytes.pread_with(0, varlo::Endian::Little).unwrap();
    println!("{:?} {:?}", h, check(&Settings { name: "a".into(), port: 1, peers: vec![] }));
}
RUST
  else
    cat >> "$dir/src/main.rs" <<'RUST'

fn main() {
    println!("{:?}", check(&Settings { name: "a".into(), port: 1, peers: vec![] }));
}
RUST
  fi
}
app="$scratch/app"
app_crate "$app"
for k in "${!roots[@]}"; do app_crate "$scratch/app-varlo-$k" "${roots[$k]}"; done

# Every set of sources fetched before any timing, so that no run waits on the network.
(cd "$floor" && cargo fetch -q)
for dir in "${roots[@]}"; do (cd "$dir" && cargo fetch -q); done
for dir in "$app" "$scratch"/app-varlo-*; do (cd "$dir" && cargo fetch -q); done

# perf counts the instructions of the whole build when it can: unlike times, they do not move with
# the machine's load, so they show what a change costs even on a busy machine.
perf_run=()
if command -v perf > /dev/null 2>&1 && perf stat -x, -e instructions -o "$scratch/probe.txt" true 2> /dev/null &&
  grep -q '^[0-9]' "$scratch/probe.txt"; then
  perf_run=(perf stat -x, -e instructions -o "$scratch/perf.txt")
fi

# Prints "wall cpu instructions" (s, s, billions; 0 without perf) for one clean build: $1 = target dir, $2 = taskset CPU list or
# "", $3 = jobs, the rest = cargo arguments.
build_once() {
  local target="$1" cpus="$2" jobs="$3"
  shift 3
  rm -rf "$target"
  local runner=()
  [ -z "$cpus" ] || runner=(taskset -c "$cpus")
  local out="$scratch/time.txt"
  echo 0 > "$scratch/perf.txt"
  if ! CARGO_TARGET_DIR="$target" /usr/bin/time -o "$out" -f "%e %U %S" \
    "${perf_run[@]}" "${runner[@]}" cargo build -q --offline -j "$jobs" "$@" > "$scratch/build.log" 2>&1; then
    cat "$scratch/build.log" >&2
    echo "build failed: cargo build $*" >&2
    exit 1
  fi
  local ins
  ins=$(awk -F, '/instructions/ { print $1 / 1e9 } END { if (!NR) print 0 }' "$scratch/perf.txt" | head -1)
  awk -v ins="${ins:-0}" '{ printf "%.3f %.3f %.2f\n", $1, $2 + $3, ins }' "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# The builds of one case: "varlo_derive" against the floor, or the app with varlo against without.
# `build_a CASE K` and `build_b CASE` take the target dir, CPUs and jobs from the caller.
build_a() {
  case "$1" in
    floor) build_once "$scratch/target-$2" "$cpus" "$jobs" --manifest-path "${roots[$2]}/Cargo.toml" -p varlo_derive ;;
    app) build_once "$scratch/target-app-$2" "$cpus" "$jobs" --manifest-path "$scratch/app-varlo-$2/Cargo.toml" ;;
  esac
}
build_b() {
  case "$1" in
    floor) build_once "$scratch/target-floor" "$cpus" "$jobs" --manifest-path "$floor/Cargo.toml" ;;
    app) build_once "$scratch/target-app" "$cpus" "$jobs" --manifest-path "$app/Cargo.toml" ;;
  esac
}

for mode in "${modes[@]}"; do
  case "$mode" in
    j10) cpus="" jobs=10 label="all CPUs, -j 10" ;;
    cpu2) cpus="0,1" jobs=2 label="2 CPUs (taskset -c 0,1)" ;;
    *) echo "unknown mode $mode (j10 or cpu2)" >&2; exit 2 ;;
  esac
  # One warm-up round, not counted: fills the page cache with the toolchains and sources.
  for c in "${cases[@]}"; do
    for k in "${!roots[@]}"; do
      : > "$scratch/rows-$mode-$c-$k.txt"
      build_a "$c" "$k" > /dev/null
    done
    build_b "$c" > /dev/null
  done
  for i in $(seq "$pairs"); do
    for c in "${cases[@]}"; do
      times=()
      for k in "${!roots[@]}"; do times+=("$(build_a "$c" "$k")"); done
      b=$(build_b "$c")
      for k in "${!roots[@]}"; do
        echo "${times[$k]} $b" >> "$scratch/rows-$mode-$c-$k.txt"
        echo "  $mode round $i $c ${roots[$k]}: (wall s, cpu s, G instructions) ${times[$k]} | $b" >&2
      done
    done
  done
  echo "$label, $pairs rounds, medians:"
  for c in "${cases[@]}"; do
    for k in "${!roots[@]}"; do
      rows="$scratch/rows-$mode-$c-$k.txt"
      # Columns: A wall, A cpu, A instructions, B wall, B cpu, B instructions.
      col() { awk -v c="$1" '{ print $c }' "$rows" | median; }
      ratio() { awk -v a="$1" -v b="$2" '{ print ($b > 0) ? $a / $b : 0 }' "$rows" | median; }
      case "$c" in
        floor) echo "  varlo_derive of ${roots[$k]} against the floor"; a=varlo_derive b=floor ;;
        app) echo "  the app with varlo of ${roots[$k]} against without"; a="with varlo" b=without ;;
      esac
      printf "    %-12s wall %6.2f s   cpu %6.2f s   instructions %6.2f G\n" \
        "$a" "$(col 1)" "$(col 2)" "$(col 3)" "$b" "$(col 4)" "$(col 5)" "$(col 6)"
      printf "    %-12s wall %6.2fx    cpu %6.2fx    instructions %6.2fx\n" \
        "ratio A/B" "$(ratio 1 4)" "$(ratio 2 5)" "$(ratio 3 6)"
    done
  done
done
