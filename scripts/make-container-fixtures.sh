#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The container fixtures of tests/e2e/container_files.sh: shapes that real
# files have and ffmpeg does not write by itself, made from ffmpeg's output
# with tests/tools/container_fixture_tool. Run by scripts/make-fixtures.sh
# after the ADTS fixtures (it starts from mono_22050.aac and mono_8000.aac);
# runs on its own too. Deterministic with the same ffmpeg and libx264.
#   scripts/make-container-fixtures.sh [OUTDIR]        (default tests/fixtures)
set -eu
cd "$(dirname "$0")/.."
out=${1:-tests/fixtures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -Wall -Wextra -Itests/support -o "$work/tool" tests/tools/container_fixture_tool.c tests/support/test_files.c
tool=$work/tool
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# An .m4a of mono_22050.aac's 12 frames (its edit list presents them all),
# then three variants of it.
ff -i "$out/mono_22050.aac" -c:a copy -f mp4 "$work/base.m4a"
# The edit list ends at 400 ms (8820 samples), inside the 9th of 12 packets.
"$tool" elst-duration "$work/base.m4a" "$out/mono_22050_early_edit.m4a" 400
# The sample entry without its esds (codec data); the entry states 2
# channels, as ffmpeg's muxer writes for any AAC.
"$tool" rename "$work/base.m4a" "$out/mono_22050_no_esds.m4a" esds xsds
# The same with a third of its media bytes damaged: probing that ran
# FFmpeg's AAC decoder on it would complain.
"$tool" mdat-damage "$out/mono_22050_no_esds.m4a" "$out/mono_22050_no_esds_damaged.m4a" 1

# AAC Main with prediction (ffmpeg's encoder, -aac_pred): an LC decoder
# fails most of its frames.
ff -f lavfi -i "aevalsrc=0.25*sin(2*PI*300*t):s=22050:d=0.3" -c:a aac -profile:a aac_main -aac_pred 1 \
  -b:a 32k "$out/mono_22050_main.m4a"

# No edit list, an iTunSMPB tag instead: 6615 samples (0.3 s) after the
# encoder's 1024 of delay, the rest of the last frame padding.
ff -f lavfi -i "aevalsrc=0.25*sin(2*PI*300*t)+0.12*sin(2*PI*1100*t):s=22050:d=0.3" -c:a aac -aac_pns 0 \
  -b:a 32k -use_editlist 0 "$work/plain.m4a"
n=$(ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$work/plain.m4a")
"$tool" itunsmpb "$work/plain.m4a" "$out/mono_22050_itunsmpb.m4a" 1024 $((n * 1024 - 1024 - 6615)) 6615

# FAAC's signature ("libfaac 1.30" in a fill element) at the front of the
# first frame of mono_22050.aac.
"$tool" faac "$out/mono_22050.aac" "$out/mono_22050_faac.aac" 1.30

# Encrypted: ffmpeg's Common Encryption (AES-CTR, 'cenc'), and the same
# labelled 'cbcs'.
ff -i "$out/mono_8000.aac" -c:a copy -encryption_scheme cenc-aes-ctr \
  -encryption_key 000102030405060708090a0b0c0d0e0f -encryption_kid 0f0e0d0c0b0a09080706050403020100 \
  "$out/mono_8000_cenc.m4a"
"$tool" scheme "$out/mono_8000_cenc.m4a" "$out/mono_8000_cbcs.m4a" cbcs

# MPEG-TS whose last 300 bytes are cut: its last PES packet (several ADTS
# frames) ends early.
ff -i "$out/mono_22050.aac" -c:a copy "$work/mono.ts"
size=$(wc -c <"$work/mono.ts")
head -c $((size - 300)) "$work/mono.ts" >"$out/mono_22050_cut.ts"

# H.264 and AAC in MPEG-TS, a third of the video's payload packets damaged:
# probing that ran FFmpeg's video decoder would complain of it.
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "aevalsrc=0.25*sin(2*PI*300*t):s=22050:d=1" \
  -c:v libx264 -threads 1 -preset ultrafast -g 5 -c:a aac -aac_pns 0 -b:a 32k "$work/av.ts"
"$tool" ts-damage "$work/av.ts" "$out/av_damaged_video.ts" 256 5
