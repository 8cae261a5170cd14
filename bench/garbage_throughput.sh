#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# How fast aacdec gets through input that holds no audio: 10 MB of zero
# bytes and 10 MB of random bytes (a fixed seed), each as the library
# detects it (auto), forced ADTS, behind two seconds of real ADTS (detected
# as ADTS), forced raw frames and behind an ADIF header. Prints MB/s per case (wall time of the whole aacdec run, best of
# RUNS). For comparison the same inputs go through Debian's faad and through
# ffmpeg's ADTS demuxer and AAC decoder, when they are installed. Figures
# only: nothing here fails on a timing.
#
# Usage: bench/garbage_throughput.sh [--mb N] [--runs N]
# Environment: AACD_BENCH_BUILD (build dir holding tools/aacdec/aacdec,
#   default build), AACD_BENCH_WORK (generated inputs, default BUILD/garbage-work).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${AACD_BENCH_BUILD:-$root/build}
mb=10
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "usage: $0 [--mb N] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done
aacdec=$build/tools/aacdec/aacdec
[ -x "$aacdec" ] || { echo "garbage_throughput: build aacdec first ($aacdec)" >&2; exit 1; }
work=${AACD_BENCH_WORK:-$build/garbage-work}
mkdir -p "$work"

bytes=$((mb * 1024 * 1024))
head -c "$bytes" /dev/zero >"$work/zeros.bin"
# Random bytes from a fixed seed, so every run sees the same input.
python3 -c "import random,sys; r=random.Random(20261231); sys.stdout.buffer.write(r.randbytes($bytes))" \
  >"$work/random.bin"
# The same behind a minimal ADIF header (stereo LC at 44.1 kHz, one PCE).
adif_header() {
  python3 - <<'PY'
import sys
bits = []
def put(v, n):
    bits.extend((v >> (n - 1 - i)) & 1 for i in range(n))
put(0x41444946, 32)           # "ADIF"
put(0, 1)                     # no copyright id
put(0, 1); put(0, 1)          # not original, no home
put(0, 1)                     # constant rate
put(128000, 23)               # bitrate
put(0, 4)                     # one PCE
put(0, 20)                    # buffer fullness
put(0, 4); put(1, 2); put(4, 4)  # PCE: tag, LC, 44.1 kHz
put(1, 4); put(0, 4); put(0, 4); put(0, 2); put(0, 3); put(0, 4)
put(0, 1); put(0, 1); put(0, 1)  # no mixdowns
put(1, 1); put(0, 4)          # front: one CPE, tag 0
while len(bits) % 8: bits.append(0)
put(0, 8)                     # no comment
sys.stdout.buffer.write(bytes(int(''.join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8)))
PY
}
adif_header >"$work/adif.hdr"
cat "$work/adif.hdr" "$work/zeros.bin" >"$work/zeros.adif"
cat "$work/adif.hdr" "$work/random.bin" >"$work/random.adif"
# And behind two seconds of real ADTS, so that the stream is detected as ADTS.
cat "$root/tests/fixtures/stereo_44100.aac" "$work/zeros.bin" >"$work/zeros.aac"
cat "$root/tests/fixtures/stereo_44100.aac" "$work/random.bin" >"$work/random.aac"

# Seconds of the fastest of $runs runs of the given command.
best_time() {
  best=
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 </dev/null || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

row() {
  printf '%-8s %-16s %10.3f %10.2f\n' "$1" "$2" "$3" "$(echo "$mb / $3" | bc -l)"
}

printf '%-8s %-16s %10s %10s\n' input decoder seconds MB/s
for input in zeros random; do
  for format in auto adts adts-detected raw raw-mono adif; do
    case $format in
      auto) args="$work/$input.bin" ;;
      adts) args="--format adts $work/$input.bin" ;;
      adts-detected) args="$work/$input.aac" ;;
      raw) args="--format raw --rate 44100 --channels 2 $work/$input.bin" ;;
      raw-mono) args="--format raw --rate 44100 --channels 1 $work/$input.bin" ;;
      adif) args="$work/$input.adif" ;;
    esac
    # shellcheck disable=SC2086
    row "$input" "aacdec $format" "$(best_time "$aacdec" -q $args)"
  done
  if command -v faad >/dev/null; then
    row "$input" "faad" "$(best_time faad -q -o /dev/null "$work/$input.bin")"
  fi
  if command -v ffmpeg >/dev/null; then
    row "$input" "ffmpeg -f aac" "$(best_time ffmpeg -v quiet -f aac -i "$work/$input.bin" -f null -)"
  fi
done
