#!/usr/bin/env python3
"""Compares the expansion inside rustc of two checkouts, bench/expand_bench.sh on each alternately.

Usage: bench/expand_pair.py CHECKOUT_A CHECKOUT_B [PAIRS] [ROUNDS] [FIELDS]

Runs this checkout's bench/expand_bench.sh FIELDS ROUNDS (default 10000 fields, best of 3) on
each checkout's runtime and derive crates (VARLO_DIR, and BENCH_DIR in the checkout's target
folder) in turn, PAIRS times (default 5), and prints per derive set the medians of the time added
to rustc's expansion and the median of the per-pair ratios B/A. With EXPAND_COUNT=instructions in
the environment it compares instructions, which do not move from run to run: PAIRS defaults to 1.
"""
import os
import re
import statistics
import subprocess
import sys

LINE = re.compile(r"^(.*?)\s+\d+ \w+  \(\+(-?\d+) \w+\)")
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expand_bench.sh")


def run(checkout, fields, rounds):
    """{derive set: added ms or instructions} of one run of the script on the checkout."""
    env = dict(os.environ, VARLO_DIR=f"{checkout}/varlo", BENCH_DIR=f"{checkout}/target/bench-expand")
    out = subprocess.run([SCRIPT, fields, rounds], capture_output=True, text=True, check=True, env=env).stdout
    added = {}
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            added["all five" if "," in m[1] else m[1].strip()] = float(m[2])
    return added


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    a, b = sys.argv[1:3]
    counting = os.environ.get("EXPAND_COUNT") == "instructions"
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 1 if counting else 5
    rounds = sys.argv[4] if len(sys.argv) > 4 else "3"
    fields = sys.argv[5] if len(sys.argv) > 5 else "10000"
    runs = {a: [], b: []}
    for i in range(pairs):
        for checkout in (a, b) if i % 2 == 0 else (b, a):
            runs[checkout].append(run(checkout, fields, rounds))
    what = "millions of instructions" if counting else "ms"
    print(f"{pairs} pairs, medians of the {what} added to rustc's expansion; A = {a}, B = {b}")
    print(f"{'derives':9} {'A':>7} {'B':>7} {'B/A':>6}")
    for name in runs[a][0]:
        med_a = statistics.median(r[name] for r in runs[a])
        med_b = statistics.median(r[name] for r in runs[b])
        ratio = statistics.median(y[name] / x[name] for x, y in zip(runs[a], runs[b]))
        print(f"{name:9} {med_a:7.0f} {med_b:7.0f} {ratio:6.2f}")


main()
