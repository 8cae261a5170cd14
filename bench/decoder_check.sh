#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# SNR of each stream of an HE-AAC v2 decoder-check package against the
# package's reference output, through aacdec (library + stand-in core) and,
# beside it, FFmpeg's decoder and Debian's `faad` on the same file. The
# package is not part of the project (its licence allows copying it only
# whole); point this at a local copy, for instance the folder
# aac/CT_DecoderCheck of the public fate-samples repository:
#   bench/decoder_check.sh [--build DIR] PACKAGE_DIR [REFERENCE.wav]
# Every variant is the same programme in another signalling (implicit,
# backward compatible or hierarchical SBR and PS; ADTS, MP4 or 3GP). aacdec
# and FFmpeg deliver the first frame, so they are compared from the first
# sample; faad drops it, so its output is compared 2048 samples on.
# Figures only: nothing here fails on a score.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ "${1:-}" = --build ]; then build=$2; shift 2; fi
dir=${1:?usage: decoder_check.sh [--build DIR] PACKAGE_DIR [REFERENCE.wav]}
ref=${2:-$dir/aacPlusv2.wav}
aacdec=$build/tools/aacdec/aacdec
lib=$build/libaacd_wrap.so
pcmc=$build/tests/e2e/pcm_compare
for t in "$aacdec" "$lib" "$pcmc"; do
  [ -e "$t" ] || { echo "decoder_check.sh: $t not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# snr A.wav B.wav [SKIP_A]: "SNR dB (max diff)" over the samples both have.
snr() {
  line=$("$pcmc" cmp "$1" "$2" --skip-a "${3:-0}" --min-snr -1000 --length-slack 100000 2>&1) || true
  echo "$line" | sed -n 's/.*max_diff=\([0-9]*\).* snr=\([-0-9.]*\) dB.*/\2 dB (max \1)/p'
}

printf '%-22s %-22s %-22s %s\n' stream aacdec ffmpeg faad
for f in "$dir"/*.aac "$dir"/*.mp4 "$dir"/*.3gp; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  a=- b=- c=-
  if "$aacdec" --library "$lib" --no-progress -q "$f" -o "$work/a.wav" 2>/dev/null; then a=$(snr "$ref" "$work/a.wav"); fi
  if command -v ffmpeg >/dev/null 2>&1 &&
    ffmpeg -nostdin -v error -y -threads 1 -i "$f" -c:a pcm_s16le "$work/b.wav"; then
    b=$(snr "$ref" "$work/b.wav")
  fi
  if command -v faad >/dev/null 2>&1 && faad -q -o "$work/c.wav" "$f" >/dev/null 2>&1; then
    c=$(snr "$ref" "$work/c.wav" 2048)
  fi
  printf '%-22s %-22s %-22s %s\n' "$name" "$a" "$b" "$c"
done
