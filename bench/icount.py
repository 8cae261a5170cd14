#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Adds up the counts that the qemu_icount plugin wrote, by function.

Usage: icount.py OUT [--nm NM] [--readelf READELF]

OUT is the plugin's file ("F id path" and "B offset insns execs charged id
helper" lines). Each block's instructions are put on the function that holds the
block's first instruction (symbols from NM, file offsets turned into
addresses with READELF's program headers). Prints one line per function:

    <instructions> <file basename> <function>

where instructions = own instructions + the shared helpers' instructions
charged to it (when the plugin ran with attr=on), and helper functions'
lines are printed with a leading "helper" file tag so callers can leave
them out (their instructions are already charged to the code that called
them). The last line is "total <instructions>".
"""
import bisect
import os
import subprocess
import sys
from collections import defaultdict

HELPERS = ("libc.so", "libm.so", "ld-linux", "libstdc++.so", "libgcc_s.so", "libpthread.so", "libdl.so")


def is_helper(path):
    base = os.path.basename(path)
    return any(base.startswith(h) for h in HELPERS)


def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout
    except OSError:
        return ""


def load_segments(readelf, path):
    """(file offset, size, vaddr) of each LOAD segment."""
    segs = []
    for line in run([readelf, "-lW", path]).splitlines():
        f = line.split()
        if f and f[0] == "LOAD":
            segs.append((int(f[1], 16), int(f[4], 16), int(f[2], 16)))
    return segs


def load_symbols(nm, path):
    """Sorted (address, size, name) of the functions of path."""
    syms = {}
    for flags in (["-C", "--defined-only", "-S"], ["-C", "--defined-only", "-S", "-D"]):
        for line in run([nm] + flags + [path]).splitlines():
            parts = line.split(None, 3)
            if len(parts) != 4 or parts[2] not in "tTwWiu":
                continue
            addr, size = int(parts[0], 16), int(parts[1], 16)
            syms.setdefault(addr, (size, parts[3]))
    out = sorted((a, s, n) for a, (s, n) in syms.items())
    return out


class Symbolizer:
    def __init__(self, nm, readelf):
        self.nm, self.readelf, self.cache = nm, readelf, {}

    def function(self, path, offset):
        if path not in self.cache:
            if os.path.isfile(path):
                syms = load_symbols(self.nm, path)
                self.cache[path] = (load_segments(self.readelf, path), syms, [s[0] for s in syms])
            else:
                self.cache[path] = ([], [], [])
        segs, syms, addrs = self.cache[path]
        vaddr = offset
        for off, size, va in segs:
            if off <= offset < off + size:
                vaddr = offset - off + va
                break
        i = bisect.bisect_right(addrs, vaddr) - 1
        if i >= 0:
            a, size, name = syms[i]
            if vaddr < a + max(size, 1) or size == 0:
                return name
        return "?"


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    nm, readelf = "aarch64-linux-gnu-nm", "aarch64-linux-gnu-readelf"
    if "--nm" in argv:
        nm = argv[argv.index("--nm") + 1]
    if "--readelf" in argv:
        readelf = argv[argv.index("--readelf") + 1]
    files = {}
    counts = defaultdict(int)
    total = 0
    sym = Symbolizer(nm, readelf)
    with open(out) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == "F":
                files[int(p[1])] = p[2] if len(p) > 2 else "?"
            elif p[0] == "B":
                offset, insns, execs, charged, fid = int(p[1], 16), int(p[2]), int(p[3]), int(p[4]), int(p[5])
                path = files.get(fid, "?")
                own = insns * execs
                total += own
                helper = is_helper(path) or (len(p) > 6 and p[6] == "1")
                name = sym.function(path, offset) if path != "?" else "?"
                key = ("helper:" if helper else "") + os.path.basename(path), name
                counts[key] += own + charged
    for (fname, func), n in sorted(counts.items(), key=lambda kv: -kv[1]):
        print(f"{n} {fname} {func}")
    print(f"total {total}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
