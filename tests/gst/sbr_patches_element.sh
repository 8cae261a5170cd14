#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The element on HE-AAC whose SBR band table needs six HF patches, without
# and with transients (tests/fixtures/sbr_six_patches_44100.aac and
# sbr_transients_44100.aac, see tests/e2e/sbr_patches.sh):
# filesrc ! aacparse ! aacddec, and the same pipeline with avdec_aac, each
# against FFmpeg's decoder on the file: the same rate, channels and length,
# and within 60 dB. avdec_aac (FFmpeg's decoder inside GStreamer) must meet
# that bound, which shows the pipeline itself loses nothing.
# KNOWN_FAULT (set by CTest when the core is built on Debian's prebuilt
# libfaad.a): aacddec's shortfall is expected (tests/e2e/known_fault.sh).
#   $1 pcm_compare, then the fixtures
set -u
pcmc=$1
shift
. "$(dirname "$0")/../e2e/known_fault.sh"
MIN_SNR=${MIN_SNR:-60}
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

for f in "$@"; do
  name=$(basename "$f" .aac)
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$tmp/ff.wav" ||
    { bad "ffmpeg cannot decode $f"; continue; }
  want=$("$pcmc" info "$tmp/ff.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')

  for dec in aacddec avdec_aac; do
    # No dither on the way to 16 bits: both decoders give float or 32-bit
    # samples, and FFmpeg's own conversion rounds.
    if ! launch filesrc location="$f" ! aacparse ! $dec ! audioconvert dithering=none noise-shaping=none ! \
        audio/x-raw,format=S16LE ! wavenc ! filesink location="$tmp/$dec.wav" >"$tmp/$dec.log" 2>&1; then
      bad "$name $dec: the pipeline failed"
      tail -5 "$tmp/$dec.log"
      continue
    fi
    got=$("$pcmc" info "$tmp/$dec.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')
    [ "$got" = "$want" ] && ok "$name $dec:$got, as FFmpeg's" || bad "$name $dec:$got, FFmpeg$want"
    line=$("$pcmc" cmp "$tmp/$dec.wav" "$tmp/ff.wav" --min-snr "$MIN_SNR")
    passed=$?
    if [ "$dec" = aacddec ]; then
      snr_verdict $passed "$line" "$name $dec" || failures=$((failures + 1))
    elif [ $passed = 0 ]; then
      ok "$name $dec vs ffmpeg: $line"
    else
      bad "$name $dec vs ffmpeg (min $MIN_SNR dB): $line"
    fi
  done
done
echo "sbr_patches_element: $failures failed"
[ "$failures" = 0 ]
