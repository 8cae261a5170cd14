#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The element on HE-AAC whose SBR band table needs six HF patches
# (tests/fixtures/sbr_six_patches_44100.aac, see tests/e2e/sbr_patches.sh):
# filesrc ! aacparse ! aacddec, and the same pipeline with avdec_aac, each
# against FFmpeg's decoder on the file: the same rate, channels and length,
# and within 60 dB. avdec_aac (FFmpeg's decoder inside GStreamer) must meet
# that bound, which shows the pipeline itself loses nothing.
# KNOWN_FAULT set: aacddec falling short is reported as that known fault and
# passes; aacddec meeting the bound then fails ("fixed: remove the mark").
#   $1 pcm_compare, $2 the fixture
set -u
pcmc=$1 f=$2
MIN_SNR=${MIN_SNR:-60}
KNOWN_FAULT=${KNOWN_FAULT:-}
if [ "${AACD_HAVE_CORE:-0}" != 1 ]; then
  echo "SKIP: the stand-in AAC core is not built; nothing real to decode"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
ok() { echo "ok   - $*"; }
bad() { failures=$((failures + 1)); echo "FAIL - $*"; }

# The instrumented plugin needs the sanitizer runtime in gst-launch-1.0.
launch() {
  if [ -n "${AACD_ASAN_RUNTIME:-}" ]; then
    LD_PRELOAD="$AACD_ASAN_RUNTIME" gst-launch-1.0 -q "$@"
  else
    gst-launch-1.0 -q "$@"
  fi
}

ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$tmp/ff.wav" ||
  { echo "FAIL - ffmpeg cannot decode $f"; exit 1; }
want=$("$pcmc" info "$tmp/ff.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')

for dec in aacddec avdec_aac; do
  # No dither on the way to 16 bits: both decoders give float or 32-bit
  # samples, and FFmpeg's own conversion rounds.
  if ! launch filesrc location="$f" ! aacparse ! $dec ! audioconvert dithering=none noise-shaping=none ! \
      audio/x-raw,format=S16LE ! wavenc ! filesink location="$tmp/$dec.wav" >"$tmp/$dec.log" 2>&1; then
    bad "$dec: the pipeline failed"
    tail -5 "$tmp/$dec.log"
    continue
  fi
  got=$("$pcmc" info "$tmp/$dec.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')
  [ "$got" = "$want" ] && ok "$dec:$got, as FFmpeg's" || bad "$dec:$got, FFmpeg$want"
  line=$("$pcmc" cmp "$tmp/$dec.wav" "$tmp/ff.wav" --min-snr "$MIN_SNR")
  passed=$?
  if [ "$dec" = aacddec ] && [ -n "$KNOWN_FAULT" ]; then
    if [ $passed = 0 ]; then
      bad "$dec vs ffmpeg: $line; marked as the known fault '$KNOWN_FAULT', which is fixed: remove the mark"
    else
      ok "$dec vs ffmpeg: known fault '$KNOWN_FAULT' (min $MIN_SNR dB): $line"
    fi
  elif [ $passed = 0 ]; then
    ok "$dec vs ffmpeg: $line"
  else
    bad "$dec vs ffmpeg (min $MIN_SNR dB): $line"
  fi
done
echo "sbr_patches_element: $failures failed"
[ "$failures" = 0 ]
