#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What decoding costs through the GStreamer element against aacdec, on the
# same ADTS file, in instructions (callgrind) and in wall time:
#   element  = gst-launch filesrc ! aacparse ! aacddec ! fakesink
#              minus the same pipeline without aacddec (reading, parsing,
#              GStreamer's start-up);
#   aacdec   = aacdec -q FILE (decodes, writes nothing)
#              minus aacdec --version (its start-up).
# Both net figures hold the library, the core and the host's own work per
# frame; their ratio is the element's cost against aacdec (target 1.02).
# Figures only: nothing here fails on a timing.
#
# Usage: bench/element_cost.sh [--build DIR] [--seconds N] [--runs N]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seconds=60
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "element_cost.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for tool in ffmpeg gst-launch-1.0 valgrind python3; do
  command -v $tool >/dev/null || { echo "element_cost.sh: $tool is needed" >&2; exit 1; }
done
aacdec=$build/tools/aacdec/aacdec
[ -x "$aacdec" ] && [ -f "$build/gst/libgstaacd.so" ] ||
  { echo "element_cost.sh: build aacdec and the plugin in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/in.aac
ffmpeg -nostdin -v error -f lavfi -i "sine=f=440:r=44100:d=$seconds" \
  -f lavfi -i "sine=f=660:r=44100:d=$seconds" \
  -filter_complex "amerge=inputs=2,aformat=channel_layouts=stereo" -c:a aac -b:a 128k "$in"

export GST_PLUGIN_PATH="$build/gst" GST_REGISTRY="$work/registry.bin" GST_REGISTRY_FORK=no
gst-inspect-1.0 aacddec >/dev/null 2>&1

with_dec="filesrc location=$in ! aacparse ! aacddec ! fakesink"
without_dec="filesrc location=$in ! aacparse ! fakesink"

# Instructions executed by a command, as callgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$work/cg.err" ||
    { cat "$work/cg.err" >&2; exit 1; }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.err"
}
# shellcheck disable=SC2086
e_with=$(instructions gst-launch-1.0 -q $with_dec)
# shellcheck disable=SC2086
e_without=$(instructions gst-launch-1.0 -q $without_dec)
a_decode=$(instructions "$aacdec" -q "$in")
a_start=$(instructions "$aacdec" --version)

# Wall time: the four commands in turn, runs times, medians.
: >"$work/times"
i=0
while [ $i -lt "$runs" ]; do
  for which in e_with e_without a_decode a_start; do
    case $which in
      # shellcheck disable=SC2086
      e_with) set -- gst-launch-1.0 -q $with_dec ;;
      # shellcheck disable=SC2086
      e_without) set -- gst-launch-1.0 -q $without_dec ;;
      a_decode) set -- "$aacdec" -q "$in" ;;
      a_start) set -- "$aacdec" --version ;;
    esac
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo "$which $(( (t1 - t0) / 1000 ))" >>"$work/times"
  done
  i=$((i + 1))
done

frames=$(python3 -c "
import sys
d = open(sys.argv[1], 'rb').read(); i = n = 0
while i + 7 <= len(d) and d[i] == 0xFF and d[i + 1] & 0xF0 == 0xF0:
    i += ((d[i + 3] & 3) << 11) | (d[i + 4] << 3) | (d[i + 5] >> 5); n += 1
print(n)" "$in")

python3 - "$work/times" "$e_with" "$e_without" "$a_decode" "$a_start" "$frames" "$seconds" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    k, v = line.split()
    times.setdefault(k, []).append(int(v) / 1e6)
e_with, e_without, a_decode, a_start, frames = map(int, sys.argv[2:7])
element = e_with - e_without
aacdec = a_decode - a_start
print(f"stereo 44.1 kHz ADTS, {sys.argv[7]} s, {frames} frames")
print(f"instructions  element pipeline {e_with:,}  without aacddec {e_without:,}")
print(f"              aacdec {a_decode:,}  aacdec --version {a_start:,}")
print(f"decoding      element {element:,} ({element / frames:,.0f} per frame)"
      f"  aacdec {aacdec:,} ({aacdec / frames:,.0f} per frame)")
print(f"element / aacdec (instructions, net of start-up) = {element / aacdec:.4f}")
med = {k: statistics.median(v) for k, v in times.items()}
spread = {k: (min(v), max(v)) for k, v in times.items()}
for k in ("e_with", "e_without", "a_decode", "a_start"):
    print(f"wall {k:9s} median {med[k]:.3f} s (min {spread[k][0]:.3f}, max {spread[k][1]:.3f})"
          f" over {len(times[k])} runs")
ew = med["e_with"] - med["e_without"]
aw = med["a_decode"] - med["a_start"]
print(f"element / aacdec (wall, medians, net of start-up) = {ew / aw:.3f}")
PY
