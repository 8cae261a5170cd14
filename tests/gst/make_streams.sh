#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Encodes the small AAC streams the element's tests decode, into $1:
#   stereo44.aac   ADTS, 2 channels, 44100 Hz, 2 s
#   mono22.aac     ADTS, 1 channel, 22050 Hz, 1 s
#   surround51.aac ADTS, 5.1 (channel configuration 6), 48000 Hz, 1 s,
#                  a different tone on every channel
#   stereo44.m4a   the frames of stereo44.aac in an MP4 (raw + codec_data)
#   stereo44.mkv   the same frames in Matroska
#   change.aac     stereo44.aac followed by mono22.aac (a mid-stream format change)
#   change51.aac   stereo44.aac followed by surround51.aac
#   jump.ts        stereo44.aac in MPEG-TS twice, the second time 2.5 s later:
#                  a 0.45 s jump in the timestamps
#   main44.aac     ADTS, AAC Main profile, 2 channels, 44100 Hz, 1 s
#   main44.m4a     the frames of main44.aac in an MP4
#   surround71.aac ADTS, 7.1, 48000 Hz, 1 s
set -eu
out=$1
mkdir -p "$out"
enc() { ffmpeg -nostdin -v error -y "$@"; }

enc -f lavfi -i "sine=f=440:r=44100:d=2" -f lavfi -i "sine=f=660:r=44100:d=2" \
  -filter_complex "amerge=inputs=2,aformat=channel_layouts=stereo" \
  -c:a aac -b:a 128k "$out/stereo44.aac"
enc -f lavfi -i "sine=f=300:r=22050:d=1" -c:a aac -b:a 48k "$out/mono22.aac"
enc -f lavfi -i "sine=f=200:r=48000:d=1" -f lavfi -i "sine=f=300:r=48000:d=1" \
  -f lavfi -i "sine=f=400:r=48000:d=1" -f lavfi -i "sine=f=60:r=48000:d=1" \
  -f lavfi -i "sine=f=500:r=48000:d=1" -f lavfi -i "sine=f=700:r=48000:d=1" \
  -filter_complex "amerge=inputs=6,aformat=channel_layouts=5.1" \
  -c:a aac -b:a 256k "$out/surround51.aac"
enc -i "$out/stereo44.aac" -c copy "$out/stereo44.m4a"
enc -i "$out/stereo44.aac" -c copy "$out/stereo44.mkv"
cat "$out/stereo44.aac" "$out/mono22.aac" > "$out/change.aac"
cat "$out/stereo44.aac" "$out/surround51.aac" > "$out/change51.aac"
enc -i "$out/stereo44.aac" -c copy -f mpegts "$out/jump-a.ts"
enc -i "$out/stereo44.aac" -c copy -output_ts_offset 2.5 -f mpegts "$out/jump-b.ts"
cat "$out/jump-a.ts" "$out/jump-b.ts" > "$out/jump.ts"
rm -f "$out/jump-a.ts" "$out/jump-b.ts"
enc -f lavfi -i "sine=f=440:r=44100:d=1" -ac 2 -c:a aac -profile:a aac_main "$out/main44.aac"
enc -i "$out/main44.aac" -c copy "$out/main44.m4a"
enc -f lavfi -i "sine=f=440:r=48000:d=1" -af "aformat=channel_layouts=7.1" -c:a aac \
  "$out/surround71.aac"
