#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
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

    # Net of the core's share: the null core's frame write, timed in each
    # process as the floor with it less the floor without it, is taken off
    # the library's time; what remains is set against the floor without it.
    with_core, without_core = "BM_Floor/core_share:1", "BM_Floor/core_share:0"

    def net_ratios(key):
        return [(r[key] - (r[with_core] - r[without_core])) / r[without_core] for r in runs
                if key in r and with_core in r and without_core in r and r[without_core]]

    print(f"Library alone, null core: ns per frame; medians over {len(runs)} processes, each the median of"
          f" 3 interleaved repetitions; ratios taken within each process"
          f" ({ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz)")
    for name, msg in errors.items():
        print(f"  {name}: SKIPPED: {msg}")
    floor = value(floor_key)
    print(f"  {'floor with the null core write':38s} {fmt(floor, ' ns'):>11s}")
    print(f"  {'floor: copy + convert':38s} {fmt(value('BM_Floor/core_share:0'), ' ns'):>11s}")
    rows = [
        ("unframed ADTS, host buffer", "BM_AdtsUnframed/host_buffer:1/host_layout:0", 1.10),
        ("unframed ADTS, library's buffer", "BM_AdtsUnframed/host_buffer:0/host_layout:0", None),
        ("unframed, host buffer, host layout", "BM_AdtsUnframed/host_buffer:1/host_layout:1", None),
        ("framed ADTS, host buffer", "BM_AdtsFramed/host_buffer:1", None),
        ("framed ADTS, library's buffer", "BM_AdtsFramed/host_buffer:0", None),
    ]
    for label, key, target in rows:
        v = value(key)
        rs = net_ratios(key)
        r = median(rs)
        extra = f"  (target <= {target}: {verdict(r, target)})" if target is not None and r is not None else ""
        spread = f" [{min(rs):.2f} .. {max(rs):.2f}]" if rs else ""
        print(f"  {label:38s} {fmt(v, ' ns'):>11s}  net library / floor {fmt(r, '', 3)}{spread}{extra}")
    ino = value("BM_Pack6/mode:1")
    reo = value("BM_Pack6/mode:2")
    rs = ratios_of("BM_Pack6/mode:2", "BM_Pack6/mode:1")
    r = median(rs)
    spread = f" [{min(rs):.2f} .. {max(rs):.2f}]" if rs else ""
    print(f"  {'6-channel frame packed in order':38s} {fmt(ino, ' ns'):>11s}")
    print(f"  {'6-channel frame reordered (WAV order)':38s} {fmt(reo, ' ns'):>11s}  reorder / in-order"
          f" {fmt(r, '', 3)}{spread}" + (f"  (target <= 1.5: {verdict(r, 1.5)})" if r is not None else ""))
    print()


LIB_MODES = ("unframed-host", "unframed-alloc", "unframed-layout", "framed-host", "framed-alloc")


def counts(work):
    path = os.path.join(work, "counts.txt")
    if not os.path.exists(path):
        return
    per = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) == 3 and int(p[2]) > 0:
                per[p[0]] = (int(p[1]), int(p[2]))
    if not per:
        return
    # The null core's inclusive count (its frame write) per frame, per mode.
    core = {}
    for mode, (_, frames) in per.items():
        c = inclusive(os.path.join(work, f"count_inclusive.{mode}.txt")).get("aacd_decode_frame")
        if c is not None:
            core[mode] = c / frames
    print("x86-64 instructions per frame (callgrind, deterministic; library = all but the null core)")
    report_counts({m: n / fr for m, (n, fr) in per.items()}, core)


def report_counts(per, core):
    """per: instructions per frame of each mode; core: the null core's share."""
    floor = per.get("floor-nocore")
    if "floor" in per:
        print(f"  {'floor with the core write':22s} {per['floor']:8.0f}")
    if floor:
        print(f"  {'floor (copy + convert)':22s} {floor:8.0f}")
    for mode in LIB_MODES:
        if mode not in per:
            continue
        net = per[mode] - core.get(mode, 0)
        extra = ""
        if floor and mode in core:
            r = net / floor
            target = "  (target <= 1.10: " + verdict(r, 1.10) + ")" if mode == "unframed-host" else ""
            extra = f"  library {net:7.0f}  / floor {r:.3f}  - floor {net - floor:6.0f}{target}"
        print(f"  {mode:22s} {per[mode]:8.0f}{extra}")
    if "pack6-inorder" in per and "pack6-reorder" in per:
        r = per["pack6-reorder"] / per["pack6-inorder"]
        print(f"  {'6-ch pack, in order':22s} {per['pack6-inorder']:8.0f}")
        print(f"  {'6-ch pack, reordered':22s} {per['pack6-reorder']:8.0f}  / in-order {r:.3f}"
              f"  (target <= 1.5: {verdict(r, 1.5)})")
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
        e2e_counts_x86(work)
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
    print(f"End to end: {audio:.0f} s stereo 44.1 kHz ADTS to a PCM file, wall seconds, median of {runs}"
          f" interleaved runs [lowest .. highest]; reference = FAAD2 used directly (bench/faad_direct.c)")
    m = {k: median(v) for k, v in secs.items()}
    for tool in ("aacdec", "reference", "faad", "ffmpeg"):
        if tool in m:
            spread = f"[{min(secs[tool]):.3f} .. {max(secs[tool]):.3f}]"
            print(f"  {tool:10s} {m[tool]:8.3f} s {spread:22s} x real time {audio / m[tool]:7.1f}")
    rs = per_round("aacdec", "reference")
    if rs:
        r = median(rs)
        print(f"  aacdec / reference {r:.3f} [{min(rs):.3f} .. {max(rs):.3f}], median of the rounds' ratios"
              f"  (target <= 1.01: {verdict(r, 1.01)})")
    rs = per_round("aacdec", "faad")
    if rs:
        print(f"  aacdec / faad      {median(rs):.3f} [{min(rs):.3f} .. {max(rs):.3f}]")
    if "identical" in meta:
        print(f"  aacdec PCM identical to the reference's: {meta['identical']}")
    print()
    e2e_counts_x86(work)


KINDS = (("mono", "LC mono 64k"), ("lc64", "LC stereo 64k"), ("lc", "LC stereo 128k"),
         ("ch6", "LC 5.1 WAV order"), ("ch6n", "LC 5.1 native order"), ("hev1", "HE-AAC v1"),
         ("hev2", "HE-AAC v2"))


def report_e2e(label, rows):
    """rows: kind -> dict of per-frame figures (aacdec, reference, faad2, glue, library, host, ref_host)."""
    if not rows:
        return
    print(label)
    for kind, name in KINDS:
        r = rows.get(kind)
        if r is None:
            continue
        ratio = r["aacdec"] / r["reference"] if r["reference"] else None
        print(f"  {name:20s} aacdec {r['aacdec']:9.0f}  FAAD2 direct {r['reference']:9.0f}  per frame"
              f"  ratio {fmt(ratio, '', 4)}  (target <= 1.01: {verdict(ratio, 1.01)})")
        if "faad2" in r:
            print(f"  {'':20s} aacdec = FAAD2 {r['faad2']:.0f} + core glue {r['glue']:.0f}"
                  f" + library {r['library']:.0f} + aacdec host {r['host']:.0f};"
                  f" direct = FAAD2 {r['ref_faad2']:.0f} + host {r['ref_host']:.0f}")
        if "identical" in r:
            print(f"  {'':20s} PCM identical to FAAD2 direct's: {r['identical']}")
    print()


def e2e_counts_x86(work):
    path = os.path.join(work, "e2e_counts.txt")
    if not os.path.exists(path):
        return
    tot = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) == 5:
                tot[(p[0], p[1], p[2])] = (int(p[3]), int(p[4]))

    def anchors(kind, ln, tool):
        inc = inclusive(os.path.join(work, f"e2e_inclusive.{kind}.{ln}.{tool}.txt"))
        total, frames = tot[(kind, ln, tool)]
        # FAAD2 decodes through NeAACDecDecode, or NeAACDecDecode2 when the
        # caller gives it the sample buffer.
        faad = inc.get("NeAACDecDecode", 0) + inc.get("NeAACDecDecode2", 0)
        main_ = inc.get("main", total)
        if tool == "aacdec":
            lib = inc.get("AACDecFrameDecode", 0)
            core = inc.get("aacd_decode_frame", 0)
            return dict(total=total, frames=frames, faad2=faad, glue=core - faad, library=lib - core,
                        host=main_ - lib)
        return dict(total=total, frames=frames, faad2=faad, host=main_ - faad)

    identical = {}
    ipath = os.path.join(work, "e2e_identical.txt")
    if os.path.exists(ipath):
        with open(ipath) as f:
            for line in f:
                p = line.split()
                if len(p) == 3:
                    identical.setdefault(p[0], []).append(p[2])
    rows = {}
    for kind, _ in KINDS:
        keys = [(kind, ln, t) for ln in ("short", "long") for t in ("aacdec", "reference")]
        if not all(k in tot for k in keys):
            continue
        a = {ln: anchors(kind, ln, "aacdec") for ln in ("short", "long")}
        r = {ln: anchors(kind, ln, "reference") for ln in ("short", "long")}
        frames = r["long"]["frames"] - r["short"]["frames"]
        if frames <= 0:
            continue

        def d(x, k):
            return (x["long"][k] - x["short"][k]) / frames
        rows[kind] = dict(aacdec=d(a, "total"), reference=d(r, "total"), faad2=d(a, "faad2"), glue=d(a, "glue"),
                          library=d(a, "library"), host=d(a, "host"), ref_faad2=d(r, "faad2"),
                          ref_host=d(r, "host"))
        if kind in identical:
            rows[kind]["identical"] = "yes" if all(v == "identical" for v in identical[kind]) else "NO"
    report_e2e("x86-64 end to end, instructions per frame (callgrind; long run minus short run, so start-up"
               " drops out)", rows)


def load_table(path):
    """A bench/icount.py function table: ((file, function) -> count, total, frames)."""
    funcs, total, frames = {}, 0, 0
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            p = line.rstrip("\n").split(" ", 2)
            if p[0] == "total":
                total = int(p[1])
            elif p[0] == "frames":
                frames = int(p[1])
            elif len(p) == 3 and p[0].isdigit():
                funcs[(p[1], p[2])] = funcs.get((p[1], p[2]), 0) + int(p[0])
    return funcs, total, frames


def by(funcs, pred):
    return sum(n for (fname, func), n in funcs.items() if not fname.startswith("helper:") and pred(fname, func))


def aarch64(work):
    a64 = os.path.join(work, "a64")
    if not os.path.isdir(a64):
        return
    per, core, pack = {}, {}, {}
    for mode in ("floor", "floor-nocore", "pack6-inorder", "pack6-reorder") + LIB_MODES:
        t1 = load_table(os.path.join(a64, f"count.{mode}.1"))
        t3 = load_table(os.path.join(a64, f"count.{mode}.3"))
        if not t1 or not t3 or t3[2] <= t1[2]:
            continue
        frames = t3[2] - t1[2]
        per[mode] = (t3[1] - t1[1]) / frames

        def fn(name, t1=t1, t3=t3):
            return (by(t3[0], lambda f, g: g == name) - by(t1[0], lambda f, g: g == name)) / frames
        core[mode] = fn("aacd_decode_frame")
        pack[mode] = fn("sample_32_to_16")
    if per:
        print("AArch64 instructions per frame (qemu-aarch64 with bench/qemu_icount.c; 3 passes minus 1 pass;"
              " library = all but the null core)")
        report_counts(per, {m: c for m, c in core.items() if m in LIB_MODES})
        if "unframed-host" in per:
            net = per["unframed-host"] - core["unframed-host"]
            print(f"  unframed-host: the library's own {net:.0f} per frame, of which packing"
                  f" (sample_32_to_16) {pack['unframed-host']:.0f}, the rest {net - pack['unframed-host']:.0f}")
            print()
    faad_names = set()
    fpath = os.path.join(a64, "faad_functions.txt")
    if os.path.exists(fpath):
        with open(fpath) as f:
            faad_names = {ln.strip() for ln in f if ln.strip()}
    identical = {}
    ipath = os.path.join(a64, "identical.txt")
    if os.path.exists(ipath):
        with open(ipath) as f:
            for line in f:
                p = line.split()
                if len(p) == 3:
                    identical.setdefault(p[0], []).append(p[2])

    def split(t, tool):
        funcs, total, _ = t
        core_so = "lib_aac_dec_arm_elinux.so.3"
        if tool == "aacdec":
            faad2 = by(funcs, lambda f, g: f == core_so and g in faad_names)
            glue = by(funcs, lambda f, g: f == core_so and g not in faad_names)
            lib = by(funcs, lambda f, g: f.startswith("libaacd_wrap.so"))
            host = by(funcs, lambda f, g: f == "aacdec")
            return dict(total=total, faad2=faad2, glue=glue, library=lib, host=host)
        # FAAD2 is a shared library or linked into faad_direct (a FAAD2
        # built from source): its functions go by their names there.
        faad2 = by(funcs, lambda f, g: f.startswith("libfaad.so") or (f == "faad_direct" and g in faad_names))
        host = by(funcs, lambda f, g: f == "faad_direct" and g not in faad_names)
        return dict(total=total, faad2=faad2, host=host)

    rows = {}
    for kind, _ in KINDS:
        t = {(ln, tool): load_table(os.path.join(a64, f"e2e.{kind}.{ln}.{tool}"))
             for ln in ("short", "long") for tool in ("aacdec", "faad_direct")}
        if not all(t.values()):
            continue
        frames = t[("long", "faad_direct")][2] - t[("short", "faad_direct")][2]
        if frames <= 0:
            continue
        a = {ln: split(t[(ln, "aacdec")], "aacdec") for ln in ("short", "long")}
        r = {ln: split(t[(ln, "faad_direct")], "faad_direct") for ln in ("short", "long")}

        def d(x, k):
            return (x["long"][k] - x["short"][k]) / frames
        rows[kind] = dict(aacdec=d(a, "total"), reference=d(r, "total"), faad2=d(a, "faad2"), glue=d(a, "glue"),
                          library=d(a, "library"), host=d(a, "host"), ref_faad2=d(r, "faad2"),
                          ref_host=d(r, "host"))
        if kind in identical:
            rows[kind]["identical"] = "yes" if all(v == "identical" for v in identical[kind]) else "NO"
    report_e2e("AArch64 end to end, instructions per frame (qemu-aarch64 with the plugin; long run minus short run;"
               " the C library's share on its callers)", rows)


def memory(work):
    path = os.path.join(work, "memory.txt")
    if not os.path.exists(path):
        return
    rows = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            # KIND MODE instances N private_dirty_kib_per_instance X pss_kib_per_instance Y
            #   [core_dirty_kib_per_instance Z]
            if len(p) in (8, 10):
                rows[(p[0], p[1], int(p[3]))] = (float(p[5]), float(p[7]), float(p[9]) if len(p) == 10 else None)
    if not rows:
        return
    print("Memory per instance (aacd_bench_memory: /proc/self/smaps_rollup before and after N instances, each"
          " having decoded the short stream, all alive; KiB per instance, private dirty / PSS). ADTS: the file as"
          " it stands, the core asked for its memory before any header is read (worst case); raw: the same frames"
          " declared as raw frames with codec data, as an MP4 demuxer hands them over (the core sizes its arena"
          " for the configuration). Decoder: the pages of the core's block the decoder touched, per instance at"
          " 100 (ADTS). Target: private dirty at 100 within 2 x the decoder's touched memory; beside it the"
          " same against 2 x FAAD2 used alone.")
    print(f"  {'':20s} {'ADTS, 1':>11s} {'ADTS, 100':>11s} {'raw, 1':>11s} {'raw, 100':>11s}"
          f" {'FAAD2, 1':>11s} {'FAAD2, 100':>11s} {'decoder':>8s}  {'ADTS / target':>13s} {'raw / target':>12s}"
          f"  {'ADTS / 2xFAAD2':>14s} {'raw / 2xFAAD2':>13s}")
    for kind, name in KINDS:
        modes = (("library", 1), ("library", 100), ("raw", 1), ("raw", 100), ("faad", 1), ("faad", 100))
        cells = [rows.get((kind, m, n)) for m, n in modes]
        if not any(cells):
            continue
        txt = [f"{c[0]:.0f} / {c[1]:.0f}" if c else "-" for c in cells]
        faad = cells[5][0] if cells[5] else 0
        touched = cells[1][2] if cells[1] and cells[1][2] else 0

        def to_target(c, base):
            if not c or not base:
                return "-"
            r = c[0] / (2 * base)
            return f"{r:.2f} {'meets' if r <= 1 else 'MISSES'}"
        print(f"  {name:20s} {txt[0]:>11s} {txt[1]:>11s} {txt[2]:>11s} {txt[3]:>11s} {txt[4]:>11s} {txt[5]:>11s}"
              f" {touched:8.0f}  {to_target(cells[1], touched):>13s} {to_target(cells[3], touched):>12s}"
              f"  {to_target(cells[1], faad):>14s} {to_target(cells[3], faad):>13s}")
    print()


def element(work):
    def val(kind, ln, which):
        p = os.path.join(work, f"element.{kind}.{ln}.{which}")
        try:
            with open(p) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None
    frames = {}
    path = os.path.join(work, "e2e_counts.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                p = line.split()
                if len(p) == 5 and p[2] == "reference":
                    frames[(p[0], p[1])] = int(p[4])
    out = []
    for kind, name in KINDS:
        v = {(ln, w): val(kind, ln, w) for ln in ("short", "long") for w in ("with", "without", "aacdec")}
        if any(x is None for x in v.values()) or (kind, "short") not in frames or (kind, "long") not in frames:
            continue
        n = frames[(kind, "long")] - frames[(kind, "short")]
        if n <= 0:
            continue
        el = ((v[("long", "with")] - v[("short", "with")]) - (v[("long", "without")] - v[("short", "without")])) / n
        ad = (v[("long", "aacdec")] - v[("short", "aacdec")]) / n
        out.append((name, el, ad))
    if not out:
        return
    print("The GStreamer element against aacdec, x86-64 instructions per frame (callgrind; long run minus short run;"
          " element = filesrc ! aacparse ! aacddec ! fakesink less the pipeline without aacddec; aacdec -q writes"
          " nothing)")
    for name, el, ad in out:
        r = el / ad if ad else None
        print(f"  {name:20s} element {el:9.0f}  aacdec {ad:9.0f}  ratio {fmt(r, '', 4)}  (target <= 1.02: {verdict(r, 1.02)})")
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
            print(f"  {t:2d} thread(s): {median(xrt[t]):8.1f} x real time in all  efficiency {median(eff[t]):.3f}"
                  f" [{min(eff[t]):.2f} .. {max(eff[t]):.2f}]"
                  f"  (each run: {' '.join(f'{e:.2f}' for e in eff[t])})"
                  f"  CPU seconds per stream {median(cpu[t]):.3f}")
    print()


def main():
    work = sys.argv[1] if len(sys.argv) > 1 else "."
    library(work)
    counts(work)
    e2e(work)
    threads(work)
    memory(work)
    element(work)
    aarch64(work)


if __name__ == "__main__":
    main()
