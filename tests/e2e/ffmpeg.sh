#!/bin/sh
# Agreement with FFmpeg's own AAC decoder, an implementation nobody here
# wrote. FAAD2 (behind the core) reports no samples for the first frame, so
# FFmpeg's output is compared from its second frame on (1024 samples in).
# Both decoders round to 16 bits their own way: the limits below are the
# measured worst case over these fixtures with some margin (see the notes).
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg

MAX_DIFF=${MAX_DIFF:-8}
MAX_RMS=${MAX_RMS:-1.0}

names="mono_8000 mono_22050 mono_48000 stereo_16000 stereo_24000 stereo_44100 stereo_48000 stereo_96000 ch6_48000"
for name in $names; do
  f="$FIXTURES/$name.aac"
  [ -f "$f" ] || { bad "$name.aac: fixture missing"; continue; }
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a pcm_s16le "$W/$name.ff.wav" || { bad "$name: ffmpeg failed"; continue; }
  dec "$f" -o "$W/$name.wav" 2>"$W/$name.err" || { bad "$name: aacdec failed"; tail -3 "$W/$name.err"; continue; }
  # Same length once FFmpeg's first frame is left out.
  if line=$("$PCM_COMPARE" cmp "$W/$name.wav" "$W/$name.ff.wav" --skip-b 1024 --max-diff "$MAX_DIFF" --max-rms "$MAX_RMS"); then
    ok "$name agrees with ffmpeg: $line"
  else
    bad "$name vs ffmpeg (limits: max $MAX_DIFF, rms $MAX_RMS): $line"
  fi
done
finish
