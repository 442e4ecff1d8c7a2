#!/usr/bin/env python3
"""Compares two builds of bench/engine_bench.cpp on one source file, run alternately.

Usage: bench/engine_pair.py BENCH_A BENCH_B FILE.rs [PAIRS] [ROUNDS]

Runs A and B in turn (A B, B A, A B, ...) PAIRS times (default 9), each with ROUNDS rounds
(default 10), so that both meet the same load on a shared machine. Prints, per derive and for all
five, the medians of each run's best whole call and best expand step, and the median of the
per-pair ratios B/A.
"""
import re
import statistics
import subprocess
import sys

LINE = re.compile(r"^(\S+)\s+decode\s+[\d.]+ ms\s+expand\s+([\d.]+) ms\s+encode\s+[\d.]+ ms\s+whole call\s+([\d.]+) ms")


def run(binary, source, rounds):
    """{derive: (expand ms, whole call ms)} of one run, "all five" summed."""
    out = subprocess.run([binary, source, rounds], capture_output=True, text=True, check=True).stdout
    times = {}
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            times[m[1]] = (float(m[2]), float(m[3]))
    times["all five"] = tuple(sum(t[i] for t in times.values()) for i in range(2))
    return times


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    a, b, source = sys.argv[1:4]
    pairs = int(sys.argv[4]) if len(sys.argv) > 4 else 9
    rounds = sys.argv[5] if len(sys.argv) > 5 else "10"
    runs = {a: [], b: []}
    for i in range(pairs):
        for binary in (a, b) if i % 2 == 0 else (b, a):
            runs[binary].append(run(binary, source, rounds))
    print(f"{pairs} pairs, medians; A = {a}, B = {b}")
    print(f"{'derive':9} {'call A':>8} {'call B':>8} {'B/A':>6}   {'expand A':>8} {'expand B':>8} {'B/A':>6}")
    for name in runs[a][0]:
        row = [f"{name:9}"]
        for i in (1, 0):
            med_a = statistics.median(r[name][i] for r in runs[a])
            med_b = statistics.median(r[name][i] for r in runs[b])
            ratio = statistics.median(y[name][i] / x[name][i] for x, y in zip(runs[a], runs[b]))
            row.append(f"{med_a:8.1f} {med_b:8.1f} {ratio:6.2f}")
        print(" ".join(row[:2]) + "   " + row[2])


main()
