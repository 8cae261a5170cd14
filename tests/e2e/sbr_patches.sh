#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# HE-AAC whose SBR band table needs six HF patches (sbr_six_patches_44100.aac:
# the linear band table of the HE-AAC v2 decoder-check streams, start
# frequency 0 to stop frequency 8 at 44100 Hz, k0 = kx = 8, k2 = 43), and the
# same with transients (sbr_transients_44100.aac: after a FIXVAR frame whose
# transient envelope starts at its end, the next envelope adds no noise and
# its gain boost counts none). FFmpeg decodes both as the reference decoder
# of those streams does, and so does the core's FAAD2 with the SBR
# corrections (cmake/FaadSource.cmake); Debian's prebuilt libfaad.a keeps
# five patches, which leaves SBR subbands 38-42 (13.1-14.8 kHz) without a
# source and misplaces the limiter bands, and counts the noise in that boost.
# Decoded whole, in MP4 and 3GP, and cut inside a frame: same rate, channels
# and length as FFmpeg's decoder, and within MIN_SNR (60 dB) of it.
#
# KNOWN_FAULT (set by CTest when the core is built on Debian's prebuilt
# libfaad.a) marks the SNR shortfall as expected; see known_fault.sh. Every
# other check holds either way.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/known_fault.sh"
need_core
need_ffmpeg
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
MIN_SNR=${MIN_SNR:-60}

# snr_vs_ffmpeg OURS.wav FFMPEG.wav SKIP DESCRIPTION
snr_vs_ffmpeg() {
  line=$(pcmc cmp "$1" "$2" --skip-a "$3" --skip-b "$3" --min-snr "$MIN_SNR")
  passed=$?
  checks=$((checks + 1))
  snr_verdict $passed "$line" "$4" || failures=$((failures + 1))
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

for name in sbr_six_patches_44100 sbr_transients_44100; do
  f=$FIXTURES/$name.aac
  [ -f "$f" ] || { bad "$name.aac: fixture missing"; continue; }
  against_ffmpeg "$f" "$name.aac"

  # The same frames in MP4 and 3GP (an LC AudioSpecificConfig: SBR implicit).
  if [ "${CONTAINERS:-0}" = 1 ]; then
    for ext in m4a 3gp; do
      ff -i "$f" -c:a copy "$W/$name.$ext" || { bad "ffmpeg cannot remux $name into .$ext"; continue; }
      against_ffmpeg "$W/$name.$ext" "$name.$ext"
    done
  fi

  # Cut inside a frame: the next header starts the stream. Each frame carries
  # the SBR header, so the comparison skips only the first two frames.
  size=$(wc -c <"$f")
  at=$((size / 3 + $$ % 50))
  tail -c +"$at" "$f" >"$W/cut.aac"
  against_ffmpeg "$W/cut.aac" "$name.aac cut at byte $at" 4096
done
finish
