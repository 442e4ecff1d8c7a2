#!/usr/bin/env python3
"""Writes a Rust source file with one struct of N fields (default 10,000) that derives the five
varlo derives, every 16th field with a context attribute, for timing expansion. --no-derive writes
the same struct without derives and attributes: the baseline that the compiler spends on the rest."""

import argparse

TYPES = ["u8", "u16", "u32", "u64", "i32", "[u8; 4]", "[u16; 2]", "i64"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("fields", nargs="?", type=int, default=10_000)
    ap.add_argument("--derives", default="Pread, Pwrite, SizeWith, IOread, IOwrite")
    ap.add_argument("--no-derive", action="store_true")
    args = ap.parse_args()
    lines = []
    if not args.no_derive:
        lines.append(f"#[derive({args.derives})]")
    lines.append("pub struct Wide {")
    for i in range(args.fields):
        attr = "#[varlo(ctx = ::varlo::Endian::Big)] " if i % 16 == 15 and not args.no_derive else ""
        lines.append(f"    {attr}pub f{i}: {TYPES[i % len(TYPES)]},")
    lines.append("}")
    if not args.no_derive:
        print(f"use varlo::{{{args.derives}}};")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
