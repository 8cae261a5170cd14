#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What HE-AAC decoding costs through aacdec (library + stand-in core) against
# Debian's `faad` (the same libfaad, through its own front end) and `ffmpeg`
# (its own AAC decoder), on the same ADTS files, in wall time, best of N
# runs. The inputs are the committed HE-AAC fixtures, each repeated to about
# a minute (a concatenation of whole ADTS streams):
#   aacdec  = aacdec -q FILE            (decodes, writes nothing)
#   faad    = faad -f 2 -o /dev/null FILE (raw PCM to /dev/null)
#   ffmpeg  = ffmpeg -threads 1 -i FILE -f null -
# Start-up is included for all three (a few milliseconds each). 5.1 comes
# out of aacdec at the core's rate (SBR downsampled: half the synthesis
# work), out of faad and ffmpeg at twice it. Figures only: nothing here fails
# on a timing.
#
# Usage: bench/he_cost.sh [--build DIR] [--repeat N] [--runs N]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
repeat=24
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --repeat) repeat=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "he_cost.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for tool in ffmpeg faad awk; do
  command -v $tool >/dev/null || { echo "he_cost.sh: $tool is needed" >&2; exit 1; }
done
aacdec=$build/tools/aacdec/aacdec
[ -x "$aacdec" ] || { echo "he_cost.sh: build aacdec in $build first" >&2; exit 1; }
lib=$build/libaacd_wrap.so

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# best SECONDS of `runs` runs of the command
best() {
  b=""
  i=0
  while [ $i -lt "$runs" ]; do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    b=$(awk -v a="$t0" -v z="$t1" -v b="$b" 'BEGIN { d = z - a; if (b == "" || d < b) b = d; printf "%.4f", b }')
    i=$((i + 1))
  done
  echo "$b"
}

printf '%-18s %8s %9s %9s %9s %13s %13s\n' stream seconds aacdec faad ffmpeg aacdec/faad aacdec/ffmpeg
for name in he1_mono_44100 he1_stereo_48000 he2_44100 he51_48000; do
  f=$root/tests/fixtures/$name.aac
  in=$work/$name.aac
  : >"$in"
  i=0
  while [ $i -lt "$repeat" ]; do cat "$f" >>"$in"; i=$((i + 1)); done
  secs=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$in" 2>/dev/null || echo 0)
  a=$(best "$aacdec" --library "$lib" -q "$in")
  b=$(best faad -f 2 -o /dev/null "$in")
  c=$(best ffmpeg -nostdin -v error -threads 1 -i "$in" -f null -)
  awk -v n="$name" -v s="$secs" -v a="$a" -v b="$b" -v c="$c" \
    'BEGIN { printf "%-18s %8.1f %9.3f %9.3f %9.3f %13.2f %13.2f\n", n, s, a, b, c, a / b, a / c }'
done
