#!/bin/sh
# Agreement with FFmpeg's own AAC decoder, an implementation nobody here
# wrote. FAAD2 (behind the core) reports no samples for the first frame, so
# FFmpeg's output is compared from its second frame on (1024 samples in).
# Both decoders round to 16 bits their own way. Measured over these streams:
# max difference 1, RMS 0.029 to 0.038; the limits leave a little margin.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg

MAX_DIFF=${MAX_DIFF:-2}
MAX_RMS=${MAX_RMS:-0.1}

# Pure tones, encoded without perceptual noise substitution: PNS codes noise
# as "noise of this energy" and every decoder draws its own, so streams with
# noise (like the committed fixtures) cannot agree sample by sample.
set -- "mono 8000 1" "mono 22050 1" "mono 48000 1" "stereo 16000 2" "stereo 32000 2" "stereo 44100 2" \
       "stereo 48000 2" "stereo 96000 2" "ch6 48000 6"
for spec in "$@"; do
  set -- $spec
  name="$1_$2"
  f="$W/$name.aac"
  make_adts "$f" "$2" "$3" 1.5 -aac_pns 0 || { bad "$name: cannot encode"; continue; }
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$W/$name.ff.wav" || { bad "$name: ffmpeg failed"; continue; }
  dec "$f" -o "$W/$name.wav" 2>"$W/$name.err" || { bad "$name: aacdec failed"; tail -3 "$W/$name.err"; continue; }
  # Same length once FFmpeg's first frame is left out.
  if line=$(pcmc cmp "$W/$name.wav" "$W/$name.ff.wav" --skip-b 1024 --max-diff "$MAX_DIFF" --max-rms "$MAX_RMS"); then
    ok "$name agrees with ffmpeg: $line"
  else
    bad "$name vs ffmpeg (limits: max $MAX_DIFF, rms $MAX_RMS): $line"
  fi
done
finish
