#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Agreement with FFmpeg's own AAC decoder, an implementation nobody here
# wrote: the same length (every frame delivers its samples, the first one
# too) and the same samples from the first on. Both decoders round to 16
# bits their own way. Measured over these streams: max difference 1, RMS
# 0.029 to 0.038; the limits leave a little margin.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg

MAX_DIFF=${MAX_DIFF:-2}
MAX_RMS=${MAX_RMS:-0.1}

# Streams without perceptual noise substitution: PNS codes noise as "noise
# of this energy" and every decoder draws its own, so a stream with PNS
# (stereo_44100_pns.aac) cannot agree sample by sample. Pure tones made
# here, and the committed fixtures (encoded with PNS off).

# Same length, and within the limits from the first sample on.
agree() { # NAME OURS FFMPEG
  if line=$(pcmc cmp "$2" "$3" --max-diff "$MAX_DIFF" --max-rms "$MAX_RMS"); then
    ok "$1 agrees with ffmpeg: $line"
  else
    bad "$1 vs ffmpeg (limits: max $MAX_DIFF, rms $MAX_RMS): $line"
  fi
}

set -- "mono 8000 1" "mono 22050 1" "mono 48000 1" "stereo 16000 2" "stereo 32000 2" "stereo 44100 2" \
       "stereo 48000 2" "stereo 96000 2" "ch6 48000 6"
for stream in "$@"; do
  set -- $stream
  name="$1_$2"
  f="$W/$name.aac"
  make_adts "$f" "$2" "$3" 1.5 -aac_pns 0 || { bad "$name: cannot encode"; continue; }
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$W/$name.ff.wav" || { bad "$name: ffmpeg failed"; continue; }
  dec "$f" -o "$W/$name.wav" 2>"$W/$name.err" || { bad "$name: aacdec failed"; tail -3 "$W/$name.err"; continue; }
  agree "$name" "$W/$name.wav" "$W/$name.ff.wav"
done
for name in mono_8000 mono_22050 mono_32000 stereo_16000 stereo_44100 stereo_96000 stereo_44100_crc ch6_48000; do
  f="$FIXTURES/$name.aac"
  [ -f "$f" ] || { bad "$name.aac: fixture missing"; continue; }
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$W/fx_$name.ff.wav" || { bad "$name: ffmpeg failed"; continue; }
  dec "$f" -o "$W/fx_$name.wav" 2>"$W/$name.err" || { bad "$name: aacdec failed"; tail -3 "$W/$name.err"; continue; }
  agree "fixture $name" "$W/fx_$name.wav" "$W/fx_$name.ff.wav"
done

# A frame of a header alone (a CRC header of frame length 9, no payload)
# behind every fifth frame. FFmpeg fails those four frames and decodes every
# other; aacdec counts the four as failed and loses no frame behind them,
# however the input is cut.
f="$FIXTURES/stereo_44100_crc_empty.aac"
ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$f" -c:a pcm_s16le "$W/empty.ff.wav"
for cut in "" "--chunk 1" "--chunk random:7" "--framed"; do
  dec "$f" $cut -o "$W/empty.wav" 2>"$W/empty.err"
  rc=$?
  if [ $rc = 1 ] && grep -q "frames: 23 decoded, 4 failed" "$W/empty.err"; then
    agree "empty CRC frames${cut:+ ($cut)}" "$W/empty.wav" "$W/empty.ff.wav"
  else
    bad "empty CRC frames${cut:+ ($cut)}: exit $rc, $(grep frames: "$W/empty.err")"
  fi
done
finish
