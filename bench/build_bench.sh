#!/usr/bin/env bash
# Measures the clean debug build of varlo_derive (with its dependencies) against a floor built the
# same way: a one-line derive on syn 2 (features "full") + quote + proc-macro2, in a scratch crate.
# Beside it, what varlo adds to an app: a scratch binary that already derives with serde and
# thiserror, built clean without varlo and with it (one struct deriving all five).
# The builds are alternated (A B A B ...) so that both meet the same load on a shared machine;
# CPU is user+sys of the whole cargo process tree, wall is elapsed time, instructions (with perf)
# those of the whole tree; the figures are the medians of each build and of the per-pair ratios A/B.
#
# Usage: bench/build_bench.sh [PAIRS] [MODE...]
#   PAIRS  pairs per mode (default 7)
#   MODE   "j10" (all CPUs, at most 10 jobs) and/or "cpu2" (taskset -c 0,1); default both.
# BENCH_SOURCE=registry builds varlo as a user gets it from a registry (default "path": by path, as
# a workspace member): see "source" below.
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
source="${BENCH_SOURCE:-path}"
case "$source" in
  path | registry) ;;
  *) echo "unknown BENCH_SOURCE $source (path or registry)" >&2; exit 2 ;;
esac
roots=("$root")
for dir in ${BENCH_ALSO:-}; do roots+=("$(cd "$dir" && pwd)"); done

# The app: a binary with a serde derive and a thiserror derive. `app_crate DIR [VARLO_DEPENDENCY]`
# writes it, with varlo (that line of Cargo.toml) and a struct deriving all five when given.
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
  [ -z "$varlo" ] || echo "$varlo" >> "$dir/Cargo.toml"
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

# The source. "path": varlo by path, and varlo_derive built in its workspace, as its developers
# build them: cargo compiles those incrementally and with their lints, and everything else as a
# registry crate (not incrementally, lints capped). "registry": a directory source stands in for
# crates.io, holding what `cargo vendor` gets for all the builds and the packages of varlo and
# varlo_derive as `cargo package` makes them (floor_derive too); varlo is then `varlo = "=VERSION"`
# and both derive crates are built as a user's dependencies, alike: `cargo build -p varlo_derive`
# in the app, `cargo build -p floor_derive` in a crate that depends on it. One such source for
# each checkout, as they share a version.
if [ "$source" = path ]; then
  for k in "${!roots[@]}"; do app_crate "$scratch/app-varlo-$k" "varlo = { path = \"${roots[$k]}/varlo\" }"; done
else
  # One crate that names every dependency, so that one `cargo vendor` gets them all (varlo by path
  # for its own: cc, for MSVC hosts).
  all="$scratch/all"
  mkdir -p "$all/src"
  : > "$all/src/lib.rs"
  sed -n '/^\[dependencies\]/,/^$/p' "$floor/Cargo.toml" > "$scratch/deps.toml"
  sed -n '/^\[dependencies\]/,$p' "$app/Cargo.toml" | grep -v '^\[' | grep . >> "$scratch/deps.toml"
  printf '[package]\nname = "all"\nversion = "0.0.0"\nedition = "2021"\n\n' > "$all/Cargo.toml"
  cat "$scratch/deps.toml" >> "$all/Cargo.toml"
  printf 'varlo = { path = "%s/varlo" }\n\n[workspace]\n' "$root" >> "$all/Cargo.toml"
  (cd "$all" && cargo vendor -q "$scratch/vendor" > /dev/null)
  # Directory sources want a checksum file; the package's checksum only has to match the lock's.
  checksum() { echo "{\"files\":{},\"package\":\"$(sha256sum "$2" | cut -d' ' -f1)\"}" > "$1/.cargo-checksum.json"; }
  mkdir -p "$scratch/vendor/floor_derive/src"
  grep -v -e '^publish' -e '^\[workspace\]' "$floor/Cargo.toml" > "$scratch/vendor/floor_derive/Cargo.toml"
  cp "$floor/src/lib.rs" "$scratch/vendor/floor_derive/src/"
  checksum "$scratch/vendor/floor_derive" "$floor/src/lib.rs"
  # A crate whose one dependency is floor_derive, from the source.
  floor="$scratch/floor-user"
  mkdir -p "$floor/src"
  : > "$floor/src/lib.rs"
  printf '[package]\nname = "floor_user"\nversion = "0.0.0"\nedition = "2021"\n\n[dependencies]\nfloor_derive = "0.0.0"\n\n[workspace]\n' \
    > "$floor/Cargo.toml"
  use_source() {
    mkdir -p "$1/.cargo"
    printf '[source.crates-io]\nreplace-with = "bench"\n\n[source.bench]\ndirectory = "%s"\n' "$2" > "$1/.cargo/config.toml"
  }
  use_source "$app" "$scratch/vendor"
  use_source "$floor" "$scratch/vendor"
  for k in "${!roots[@]}"; do
    cargo package -q -p varlo -p varlo_derive --no-verify --allow-dirty \
      --manifest-path "${roots[$k]}/Cargo.toml" --target-dir "$scratch/pack-$k"
    cp -r "$scratch/vendor" "$scratch/vendor-$k"
    version=
    for crate in "$scratch/pack-$k"/package/*.crate; do
      tar -xzf "$crate" -C "$scratch/vendor-$k"
      name="$(basename "$crate" .crate)"
      checksum "$scratch/vendor-$k/$name" "$crate"
      case "$name" in varlo-[0-9]*) version="${name#varlo-}" ;; esac
    done
    app_crate "$scratch/app-varlo-$k" "varlo = \"=$version\""
    use_source "$scratch/app-varlo-$k" "$scratch/vendor-$k"
  done
fi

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

# Prints "wall cpu instructions" (s, s, billions; 0 without perf) for one clean build: $1 = the
# crate's folder, $2 = target dir, $3 = taskset CPU list or "", $4 = jobs, the rest = cargo
# arguments.
build_once() {
  local dir="$1" target="$2" cpus="$3" jobs="$4"
  shift 4
  rm -rf "$target"
  local runner=()
  [ -z "$cpus" ] || runner=(taskset -c "$cpus")
  local out="$scratch/time.txt"
  echo 0 > "$scratch/perf.txt"
  if ! cd "$dir" || ! CARGO_TARGET_DIR="$target" /usr/bin/time -o "$out" -f "%e %U %S" \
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
    floor)
      if [ "$source" = path ]; then
        build_once "${roots[$2]}" "$scratch/target-$2" "$cpus" "$jobs" -p varlo_derive
      else
        build_once "$scratch/app-varlo-$2" "$scratch/target-$2" "$cpus" "$jobs" -p varlo_derive
      fi
      ;;
    app) build_once "$scratch/app-varlo-$2" "$scratch/target-app-$2" "$cpus" "$jobs" ;;
  esac
}
build_b() {
  case "$1" in
    floor)
      if [ "$source" = path ]; then
        build_once "$floor" "$scratch/target-floor" "$cpus" "$jobs"
      else
        build_once "$floor" "$scratch/target-floor" "$cpus" "$jobs" -p floor_derive
      fi
      ;;
    app) build_once "$app" "$scratch/target-app" "$cpus" "$jobs" ;;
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
  echo "$label, $source source, $pairs rounds, medians:"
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
