#!/usr/bin/env python3
"""Turns the raw results that bench/run.sh collected into ratios.

Usage: ratios.py WORKDIR

Reads, when present, from WORKDIR:
  library.N.json  Google Benchmark output of aacd_bench_library, one per process
  counts.txt      "MODE INSTRUCTIONS FRAMES" per line (callgrind)
  e2e.txt         "TOOL SECONDS" per line, one line per run
  e2e_counts.txt  "TOOL INSTRUCTIONS" per line (callgrind, short file)
  e2e_meta.txt    "KEY VALUE" lines (audio_seconds, identical, ...)
  threads.txt     output of aacd_bench_threads
Prints a report; never fails on a figure.
"""
import glob
import json
import os
import re
import statistics
import sys


def median(xs):
    return statistics.median(xs) if xs else None


def fmt(x, unit="", nd=1):
    return "n/a" if x is None else f"{x:.{nd}f}{unit}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def verdict(r, target):
    if r is None:
        return ""
    return "meets" if r <= target else "MISSES"


def load_library_run(path):
    """Median ns per frame of each benchmark in one process's JSON output."""
    with open(path) as f:
        data = json.load(f)
    per, errors = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        per.setdefault(name, []).append(b["per_frame"] * 1e9)
    return {k: median(v) for k, v in per.items()}, errors, data.get("context", {})


def library(work):
    paths = sorted(glob.glob(os.path.join(work, "library.*.json")))
    if not paths:
        return
    runs = []
    errors = {}
    ctx = {}
    for p in paths:
        m, e, ctx = load_library_run(p)
        runs.append(m)
        errors.update(e)
    floor_key = "BM_Floor/core_share:1"

    def value(key):
        return median([r[key] for r in runs if key in r])

    def ratios_of(key, base):
        return [r[key] / r[base] for r in runs if key in r and base in r and r[base]]

    print(f"Library alone, null core: ns per frame; medians over {len(runs)} processes, each the median of"
          f" 3 interleaved repetitions; ratios taken within each process"
          f" ({ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz)")
    for name, msg in errors.items():
        print(f"  {name}: SKIPPED: {msg}")
    floor = value(floor_key)
    print(f"  {'floor: copy + core write + convert':38s} {fmt(floor, ' ns'):>11s}")
    print(f"  {'floor without the core write':38s} {fmt(value('BM_Floor/core_share:0'), ' ns'):>11s}")
    rows = [
        ("unframed ADTS, host buffer", "BM_AdtsUnframed/host_buffer:1/host_layout:0", 1.25),
        ("unframed ADTS, library's buffer", "BM_AdtsUnframed/host_buffer:0/host_layout:0", None),
        ("unframed, host buffer, host layout", "BM_AdtsUnframed/host_buffer:1/host_layout:1", None),
        ("framed ADTS, host buffer", "BM_AdtsFramed/host_buffer:1", None),
        ("framed ADTS, library's buffer", "BM_AdtsFramed/host_buffer:0", None),
    ]
    for label, key, target in rows:
        v = value(key)
        rs = ratios_of(key, floor_key)
        r = median(rs)
        extra = f"  (target <= {target}: {verdict(r, target)})" if target is not None and r is not None else ""
        spread = f" [{min(rs):.2f} .. {max(rs):.2f}]" if rs else ""
        print(f"  {label:38s} {fmt(v, ' ns'):>11s}  library / floor {fmt(r, '', 3)}{spread}{extra}")
    ino = value("BM_Pack6/mode:1")
    reo = value("BM_Pack6/mode:2")
    rs = ratios_of("BM_Pack6/mode:2", "BM_Pack6/mode:1")
    r = median(rs)
    spread = f" [{min(rs):.2f} .. {max(rs):.2f}]" if rs else ""
    print(f"  {'6-channel frame packed in order':38s} {fmt(ino, ' ns'):>11s}")
    print(f"  {'6-channel frame reordered (WAV order)':38s} {fmt(reo, ' ns'):>11s}  reorder / in-order"
          f" {fmt(r, '', 3)}{spread}" + (f"  (target <= 1.5: {verdict(r, 1.5)})" if r is not None else ""))
    print()


def counts(work):
    path = os.path.join(work, "counts.txt")
    if not os.path.exists(path):
        return
    per = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) == 3 and int(p[2]) > 0:
                per[p[0]] = int(p[1]) / int(p[2])
    if not per:
        return
    print("Instructions per frame (callgrind, deterministic)")
    floor = per.get("floor")
    for mode in ("floor", "floor-nocore", "unframed-host", "unframed-alloc", "unframed-layout", "framed-host",
                 "framed-alloc"):
        if mode in per:
            extra = ""
            if mode not in ("floor", "floor-nocore") and floor:
                extra = f"  / floor {per[mode] / floor:.3f}  - floor {per[mode] - floor:.0f}"
            print(f"  {mode:16s} {per[mode]:10.0f}{extra}")
    if "pack6-inorder" in per and "pack6-reorder" in per:
        print(f"  {'pack6-inorder':16s} {per['pack6-inorder']:10.0f}")
        print(f"  {'pack6-reorder':16s} {per['pack6-reorder']:10.0f}  / in-order "
              f"{per['pack6-reorder'] / per['pack6-inorder']:.3f}")
    print()


def objects(path):
    """Instructions per shared object from a callgrind_annotate listing."""
    if not os.path.exists(path):
        return {}
    split = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) < 3 or not p[0][0].isdigit() or not line.rstrip().endswith("]"):
                continue
            try:
                n = int(p[0].replace(",", ""))
            except ValueError:
                continue
            obj = os.path.basename(line.rstrip()[line.rindex("[") + 1:-1])
            split[obj] = split.get(obj, 0) + n
    return split


def inclusive(path):
    """Inclusive instruction count of each named function (first listing wins)."""
    if not os.path.exists(path):
        return {}
    out = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) < 3 or not p[0][0].isdigit():
                continue
            m = re.search(r":([A-Za-z_][A-Za-z0-9_]*)(\(| \[|$)", line)
            if not m:
                continue
            try:
                out.setdefault(m.group(1), int(p[0].replace(",", "")))
            except ValueError:
                pass
    return out


def e2e(work):
    path = os.path.join(work, "e2e.txt")
    if not os.path.exists(path):
        return
    meta = {}
    mpath = os.path.join(work, "e2e_meta.txt")
    if os.path.exists(mpath):
        with open(mpath) as f:
            for line in f:
                p = line.split(None, 1)
                if len(p) == 2:
                    meta[p[0]] = p[1].strip()
    secs = {}
    rounds = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) >= 2:
                secs.setdefault(p[0], []).append(float(p[1]))
                rounds.setdefault(p[2] if len(p) > 2 else "0", {})[p[0]] = float(p[1])

    def per_round(a, b):
        return [r[a] / r[b] for r in rounds.values() if a in r and b in r and r[b]]
    audio = float(meta.get("audio_seconds", "600"))
    runs = max((len(v) for v in secs.values()), default=0)
    print(f"End to end: {audio:.0f} s stereo 44.1 kHz ADTS to a PCM file, wall seconds, median of {runs} runs")
    m = {k: median(v) for k, v in secs.items()}
    for tool in ("aacdec", "reference", "faad", "ffmpeg"):
        if tool in m:
            spread = f"[{min(secs[tool]):.3f} .. {max(secs[tool]):.3f}]"
            print(f"  {tool:10s} {m[tool]:8.3f} s {spread:22s} x real time {audio / m[tool]:7.1f}")
    rs = per_round("aacdec", "reference")
    if rs:
        r = median(rs)
        print(f"  aacdec / reference {r:.3f} [{min(rs):.3f} .. {max(rs):.3f}], median of the rounds' ratios"
              f"  (target <= 1.02: {verdict(r, 1.02)})")
    rs = per_round("aacdec", "faad")
    if rs:
        print(f"  aacdec / faad      {median(rs):.3f} [{min(rs):.3f} .. {max(rs):.3f}]")
    if "identical" in meta:
        print(f"  aacdec PCM identical to the reference's: {meta['identical']}")
    cpath = os.path.join(work, "e2e_counts.txt")
    if os.path.exists(cpath):
        ir = {}
        with open(cpath) as f:
            for line in f:
                p = line.split()
                if len(p) == 2:
                    ir[p[0]] = int(p[1])
        if "aacdec" in ir and "reference" in ir and ir["reference"]:
            print(f"  instructions ({meta.get('count_seconds', '?')} s excerpt, callgrind): aacdec {ir['aacdec']:,}"
                  f"  reference {ir['reference']:,}  ratio {ir['aacdec'] / ir['reference']:.4f}")
        splits = {}
        for tool in ("aacdec", "reference"):
            split = objects(os.path.join(work, f"e2e_profile.{tool}.txt"))
            if split:
                splits[tool] = split
                total = sum(split.values())
                parts = sorted(split.items(), key=lambda kv: -kv[1])
                print(f"    {tool} by shared object: " +
                      ", ".join(f"{k} {v / total * 100:.1f}%" for k, v in parts[:6]))
        # Inclusive counts split the work exactly: FAAD2's decoding
        # (NeAACDecDecode, the same code in the stand-in core and in libfaad),
        # the stand-in core's own glue, the library's own work, and the host.
        a = inclusive(os.path.join(work, "e2e_inclusive.aacdec.txt"))
        r = inclusive(os.path.join(work, "e2e_inclusive.reference.txt"))
        need = ("AACDecFrameDecode", "aacd_decode_frame", "NeAACDecDecode")
        if all(k in a for k in need) and "NeAACDecDecode" in r and "aacdec" in ir and "reference" in ir:
            faad = a["NeAACDecDecode"]
            lib = a["AACDecFrameDecode"] - a["aacd_decode_frame"]
            glue = a["aacd_decode_frame"] - faad
            in_main = a.get("main", ir["aacdec"])
            host = in_main - a["AACDecFrameDecode"]
            startup = ir["aacdec"] - in_main
            rest = ir["reference"] - r["NeAACDecDecode"]
            print(f"    FAAD2 decoding (NeAACDecDecode, inclusive): in the stand-in core {faad:,},"
                  f" in the reference {r['NeAACDecDecode']:,}")
            print(f"    aacdec on top of it: library's own work {lib / faad * 100:+.2f}%,"
                  f" host {host / faad * 100:+.2f}% (together {(lib + host) / faad * 100:+.2f}%),"
                  f" stand-in core glue {glue / faad * 100:+.2f}%")
            long_faad = faad * audio / float(meta.get("count_seconds", "60"))
            print(f"    aacdec start-up outside main (dynamic loading, once per run): {startup:,} instructions,"
                  f" {startup / faad * 100:+.2f}% here, {startup / long_faad * 100:+.2f}% over {audio:.0f} s")
            print(f"    reference on top of it: {rest / faad * 100:+.2f}% (its PCM writer)")
    print()


def threads(work):
    path = os.path.join(work, "threads.txt")
    if not os.path.exists(path):
        return
    eff = {}
    xrt = {}
    with open(path) as f:
        # The library prints a coloured line per instance; drop the colour codes.
        lines = [re.sub(r"\x1b\[[0-9;]*m", "", ln) for ln in f.read().splitlines()]
    cpu = {}
    for line in lines:
        p = line.split()
        if p and p[0] == "run" and len(p) >= 12:
            t = int(p[3])
            xrt.setdefault(t, []).append(float(p[7]))
            eff.setdefault(t, []).append(float(p[9]))
            cpu.setdefault(t, []).append(float(p[11]))
    for line in lines:
        if line.startswith("footprint") or line.startswith("mallocs_after"):
            p = line.split()
            print("Per instance: " + ", ".join(f"{p[i]} {p[i + 1]}" for i in range(1, len(p) - 1, 2))
                  if line.startswith("footprint") else
                  f"Malloc calls after the first frame, host buffer: {p[1]} over {p[3]} frames")
    if xrt:
        runs = max(len(v) for v in xrt.values())
        print(f"Many streams, one instance per thread, decode only (median of {runs} runs)")
        for t in sorted(xrt):
            print(f"  {t} thread(s): {median(xrt[t]):8.1f} x real time in all  efficiency {median(eff[t]):.3f}"
                  f"  (each run: {' '.join(f'{e:.2f}' for e in eff[t])})"
                  f"  CPU seconds per stream {median(cpu[t]):.3f}")
    print()


def main():
    work = sys.argv[1] if len(sys.argv) > 1 else "."
    library(work)
    counts(work)
    e2e(work)
    threads(work)


if __name__ == "__main__":
    main()
