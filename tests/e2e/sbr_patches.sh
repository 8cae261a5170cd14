#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# HE-AAC whose SBR band table needs six HF patches (sbr_six_patches_44100.aac:
# the linear band table of the HE-AAC v2 decoder-check streams, start
# frequency 0 to stop frequency 8 at 44100 Hz, k0 = kx = 8, k2 = 43). FFmpeg
# builds all six patches and so does the reference decoder of those streams;
# FAAD2 keeps five, which leaves SBR subbands 38-42 (13.1-14.8 kHz) without
# a source and mis-scales the bands around them. Decoded whole, in MP4 and
# 3GP, and cut inside a frame: same rate, channels and length as FFmpeg's
# decoder, and within MIN_SNR (60 dB) of it.
#
# KNOWN_FAULT (set by CTest while the core decodes with FAAD2) marks the SNR
# shortfall as expected: it is then reported as "known fault" and does not
# fail the script, but reaching MIN_SNR does ("fixed: remove the mark"), so
# the mark goes when the fault goes. Every other check holds either way.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
MIN_SNR=${MIN_SNR:-60}
KNOWN_FAULT=${KNOWN_FAULT:-}
f=$FIXTURES/sbr_six_patches_44100.aac
[ -f "$f" ] || { bad "sbr_six_patches_44100.aac: fixture missing"; finish; }

# snr_vs_ffmpeg OURS.wav FFMPEG.wav SKIP DESCRIPTION
snr_vs_ffmpeg() {
  line=$(pcmc cmp "$1" "$2" --skip-a "$3" --skip-b "$3" --min-snr "$MIN_SNR")
  passed=$?
  if [ -n "$KNOWN_FAULT" ]; then
    if [ $passed = 0 ]; then
      bad "$4 vs ffmpeg: $line; marked as the known fault '$KNOWN_FAULT', which is fixed: remove the mark"
    else
      ok "$4 vs ffmpeg: known fault '$KNOWN_FAULT' (min $MIN_SNR dB): $line"
    fi
  elif [ $passed = 0 ]; then
    ok "$4 vs ffmpeg: $line"
  else
    bad "$4 vs ffmpeg (min $MIN_SNR dB): $line"
  fi
}

# against_ffmpeg INPUT DESCRIPTION [SKIP]: aacdec and FFmpeg on INPUT.
against_ffmpeg() {
  in=$1 desc=$2 skip=${3:-0}
  rm -f "$W/ours.wav" "$W/ours.2.wav"
  check "$desc decodes" dec "$in" -o "$W/ours.wav"
  [ ! -e "$W/ours.2.wav" ] && ok "$desc: one format throughout" || bad "$desc: the format changed"
  ff -i "$in" -c:a pcm_s16le "$W/ff.wav" || { bad "$desc: ffmpeg failed"; return; }
  ours=$(pcmc info "$W/ours.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')
  theirs=$(pcmc info "$W/ff.wav" | sed 's/.*\( channels=[0-9]* rate=[0-9]*\) .* frames=\([0-9]*\)/\1 frames=\2/')
  [ "$ours" = "$theirs" ] && ok "$desc:$ours, as FFmpeg's" || bad "$desc:$ours, FFmpeg$theirs"
  snr_vs_ffmpeg "$W/ours.wav" "$W/ff.wav" "$skip" "$desc"
}

against_ffmpeg "$f" "sbr_six_patches_44100.aac"

# The same frames in MP4 and 3GP (an LC AudioSpecificConfig: SBR implicit).
if [ "${CONTAINERS:-0}" = 1 ]; then
  for ext in m4a 3gp; do
    ff -i "$f" -c:a copy "$W/six.$ext" || { bad "ffmpeg cannot remux into .$ext"; continue; }
    against_ffmpeg "$W/six.$ext" "sbr_six_patches_44100.$ext"
  done
fi

# Cut inside a frame: the next header starts the stream. Each frame carries
# the SBR header, so the comparison skips only the first two frames.
size=$(wc -c <"$f")
at=$((size / 3 + $$ % 50))
tail -c +"$at" "$f" >"$W/cut.aac"
against_ffmpeg "$W/cut.aac" "sbr_six_patches_44100.aac cut at byte $at" 4096
finish
