#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Damage costs the damaged frames only: over a table of random damage
# patterns (short runs of random bytes, reproducible by seed) aacdec decodes
# at least as many frames as FFmpeg's decoder told to ignore errors, and a
# frame that leaves FAAD2's element layout wrong does not cost the rest of
# the stream. FFmpeg's count leaves out the frames in which it meets a tool
# that it says is not implemented (damage that sets gain control, say): it
# delivers those all the same, half decoded, where FAAD2 refuses them.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
: "${DAMAGE:?}"

# decoded_frames FILE: the frames aacdec decodes (its summary line).
decoded_frames() { dec "$1" 2>&1 | sed -n 's/.*frames: \([0-9]*\) decoded.*/\1/p'; }
# ffmpeg_frames FILE CHANNELS: FFmpeg's frames, 1024 samples each, less
# those it could not decode for want of a tool.
ffmpeg_frames() {
  bytes=$(ffmpeg -nostdin -v warning -err_detect ignore_err -i "$1" -f s16le - 2>"$W/ff.log" | wc -c)
  echo $((bytes / (2048 * $2) - $(grep -c "is not implemented" "$W/ff.log")))
}

n=$(decoded_frames "$FIXTURES/damaged_layout.aac")
theirs=$(ffmpeg_frames "$FIXTURES/damaged_layout.aac" 6)
[ "$n" = 26 ] && [ "$n" -ge "$theirs" ] && ok "a frame with a wrong element layout, then 25 good ones: all 26 decoded, ffmpeg $theirs" ||
  bad "damaged_layout.aac: $n of 26 frames decoded, ffmpeg $theirs"

for stream in "stereo 44100 2" "stereo 48000 2" "mono 32000 1"; do
  set -- $stream
  ch=$3
  f="$W/$1_$2.aac"
  make_adts "$f" "$2" "$ch" 20 -aac_pns 0 || { bad "$1 $2: cannot encode"; continue; }
  total=$(decoded_frames "$f")
  # seed, runs, longest run (bytes)
  for damage in "1 70 8" "2 70 8" "3 70 64" "4 70 64" "5 140 4" "6 140 4" "7 35 200" "8 35 200"; do
    set -- $damage
    $RUN "$DAMAGE" "$f" "$W/d.aac" "$1" "$2" "$3" || { bad "damage $damage failed"; continue; }
    ours=$(decoded_frames "$W/d.aac")
    theirs=$(ffmpeg_frames "$W/d.aac" "$ch")
    if [ "$ours" -ge "$theirs" ]; then
      ok "$stream, seed $1, $2 runs of up to $3 bytes: $ours of $total frames, ffmpeg $theirs"
    else
      bad "$stream, seed $1, $2 runs of up to $3 bytes: $ours of $total frames, ffmpeg $theirs"
    fi
  done
done
finish
