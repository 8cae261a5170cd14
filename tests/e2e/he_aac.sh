#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# HE-AAC (SBR), HE-AAC v2 (SBR + parametric stereo) and HE-AAC 5.1, whole and
# cut anywhere: one rate and channel count from the first frame to the last
# (SBR's doubled rate; a mono core as two channels; 5.1 with SBR at the
# core's rate, since its doubled-rate frame would not fit the output), as
# many samples as FFmpeg's decoder gives, bit-exact to FAAD2 decoding the same
# form directly, and within 60 dB of FFmpeg (four to six channels: both
# resampled to 16 kHz, the band they share). Three channels at twice the
# rate fill the output exactly and stay at twice the rate. The MP4 forms decode as FFmpeg decodes them, the
# explicit AudioSpecificConfig to the implicit one's samples.
. "$(dirname "$0")/common.sh"
need_reference
need_ffmpeg
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
MIN_SNR=${MIN_SNR:-60}

# Each fixture with the rate and channels it must come out with.
set -- "he1_mono_44100 44100 2" "he1_stereo_48000 48000 2" "he2_44100 44100 2" "he30_48000 48000 3" \
  "he40_48000 24000 4" "he51_48000 24000 6"

# expect_format FILE.wav RATE CHANNELS DESCRIPTION
expect_format() {
  info=$(pcmc info "$1")
  case $info in
    *" channels=$3 rate=$2 "*) ok "$4: $2 Hz, $3 channels" ;;
    *) bad "$4: $info (wanted $2 Hz, $3 channels)" ;;
  esac
}

# against_ffmpeg OURS.wav INPUT RATE SKIP DESCRIPTION: same length as FFmpeg's
# (at our rate), and within MIN_SNR after SKIP samples per channel.
against_ffmpeg() {
  ours=$1 input=$2 rate=$3 skip=$4 d=$5
  ff -i "$input" -c:a pcm_s16le "$W/ff.wav" || { bad "$d: ffmpeg failed"; return; }
  ffrate=$(pcmc info "$W/ff.wav" | sed 's/.* rate=\([0-9]*\) .*/\1/')
  ffn=$(pcm_frames "$W/ff.wav")
  n=$(pcm_frames "$ours")
  want=$((ffn * rate / ffrate))
  [ "$n" = "$want" ] && ok "$d: $n samples per channel, as FFmpeg's" || bad "$d: $n samples per channel, FFmpeg $want"
  a=$ours b=$W/ff.wav
  if [ "$ffrate" != "$rate" ]; then
    ff -i "$ours" -af aresample=16000:resampler=soxr:precision=28 "$W/ours16.wav"
    ff -i "$W/ff.wav" -af aresample=16000:resampler=soxr:precision=28 "$W/ff16.wav"
    a=$W/ours16.wav b=$W/ff16.wav skip=$((skip * 16000 / rate))
  fi
  if line=$(pcmc cmp "$a" "$b" --skip-a "$skip" --skip-b "$skip" --min-snr "$MIN_SNR" --length-slack 64); then
    ok "$d vs ffmpeg: $line"
  else
    bad "$d vs ffmpeg (min $MIN_SNR dB): $line"
  fi
}

for stream in "$@"; do
  set -- $stream
  name=$1 rate=$2 ch=$3
  refopt="" spf=2048
  [ "$ch" -gt 3 ] && refopt=--sbr-at-core-rate spf=1024
  f="$FIXTURES/$name.aac"
  [ -f "$f" ] || { bad "$name.aac: fixture missing"; continue; }

  # The whole stream, ADTS.
  check "$name decodes" dec "$f" -o "$W/$name.wav"
  expect_format "$W/$name.wav" "$rate" "$ch" "$name"
  against_ffmpeg "$W/$name.wav" "$f" "$rate" 0 "$name"
  $RUN "$FAAD_REFERENCE" $refopt "$f" "$W/$name.ref" >/dev/null || bad "$name: the reference cannot decode it"
  for mode in "" "--chunk 1" "--chunk random:$$" "--framed"; do
    # shellcheck disable=SC2086
    dec "$f" --order native -f s16le -o "$W/$name.raw" $mode 2>/dev/null
    cmp -s "$W/$name.ref" "$W/$name.raw" && [ -s "$W/$name.raw" ] && ok "$name ${mode:-(one buffer)}: bit-exact to FAAD2" ||
      bad "$name ${mode:-(one buffer)}: differs from FAAD2"
  done

  # The MP4 forms (FDK-AAC's raw frames, not the ADTS file's): as FFmpeg
  # decodes them, and the explicit AudioSpecificConfig gives the implicit
  # one's samples.
  m=$FIXTURES/$name.m4a
  if [ "${CONTAINERS:-0}" = 1 ] && [ -f "$m" ]; then
    check "$name.m4a decodes" dec "$m" -o "$W/$name.mp4.wav"
    expect_format "$W/$name.mp4.wav" "$rate" "$ch" "$name.m4a"
    against_ffmpeg "$W/$name.mp4.wav" "$m" "$rate" 0 "$name.m4a"
    g=$FIXTURES/${name}_gapless.m4a
    if [ -f "$g" ]; then
      # An edit list states the encoder's delay and the length, counted at
      # twice the rate that the implicit configuration states: --gapless
      # keeps what FFmpeg keeps, also for PCM at the core's rate (compared
      # from the second frame: the resampler's start on a cut signal).
      check "${name}_gapless.m4a --gapless decodes" dec "$g" --gapless -o "$W/$name.gapless.wav"
      against_ffmpeg "$W/$name.gapless.wav" "$g" "$rate" "$spf" "${name}_gapless.m4a --gapless"
    fi
    x=$FIXTURES/${name}_explicit.m4a
    if [ -f "$x" ]; then
      dec "$m" --order native -f s16le -o "$W/$name.mp4.raw" 2>/dev/null
      dec "$x" --order native -f s16le -o "$W/$name.x.raw" 2>/dev/null
      cmp -s "$W/$name.mp4.raw" "$W/$name.x.raw" && [ -s "$W/$name.x.raw" ] &&
        ok "${name}_explicit.m4a: the implicit form's samples" || bad "${name}_explicit.m4a differs from the implicit form"
    fi
  fi

  # Cut anywhere: at a byte inside a frame (the decoder finds the next
  # header), and at a time by FFmpeg (whole frames). FFmpeg is the oracle of
  # the time cuts only: after a byte cut its probe can misjudge the stream
  # (5.1 here) and its decoder lose frames; there the frames that the
  # reference finds by its own header walk are. Parametric stereo's and
  # SBR's headers arrive only every few frames, and decoders differ until
  # they have them: the comparison with FFmpeg starts after sixteen frames.
  size=$(wc -c <"$f")
  for cut in 1 2 3; do
    at=$(( (size * (cut * 15 + $$ % 10)) / 100 + 1 ))
    tail -c +"$at" "$f" >"$W/cut.aac"
    rm -f "$W/cut.wav" "$W/cut.2.wav"
    check "$name cut at byte $at decodes" dec "$W/cut.aac" -o "$W/cut.wav"
    [ ! -e "$W/cut.2.wav" ] && ok "$name cut at byte $at: one format throughout" || bad "$name cut at byte $at: the format changed"
    expect_format "$W/cut.wav" "$rate" "$ch" "$name cut at byte $at"
    summary=$($RUN "$FAAD_REFERENCE" $refopt "$W/cut.aac" "$W/cut.ref" 2>/dev/null)
    frames=$(echo "$summary" | sed 's/.* frames=\([0-9]*\) .*/\1/')
    n=$(pcm_frames "$W/cut.wav")
    [ "$n" = $((frames * spf)) ] && ok "$name cut at byte $at: $frames frames, $n samples per channel" ||
      bad "$name cut at byte $at: $n samples per channel for $frames frames"
    dec "$W/cut.aac" --order native -f s16le -o "$W/cut.raw" 2>/dev/null
    cmp -s "$W/cut.ref" "$W/cut.raw" && ok "$name cut at byte $at: bit-exact to FAAD2" || bad "$name cut at byte $at: differs from FAAD2"
  done
  t=$(awk "BEGIN { printf \"%.2f\", 0.2 + ($$ % 100) / 100 }")
  ff -ss "$t" -i "$f" -c copy "$W/tcut.aac"
  rm -f "$W/tcut.wav" "$W/tcut.2.wav"
  check "$name cut at $t s decodes" dec "$W/tcut.aac" -o "$W/tcut.wav"
  [ ! -e "$W/tcut.2.wav" ] && ok "$name cut at $t s: one format throughout" || bad "$name cut at $t s: the format changed"
  expect_format "$W/tcut.wav" "$rate" "$ch" "$name cut at $t s"
  against_ffmpeg "$W/tcut.wav" "$W/tcut.aac" "$rate" $((16 * spf)) "$name cut at $t s"
done

# A stream that switches between SBR and none at the same AAC core rate
# and channels keeps one format, as FFmpeg's decoder does: SBR first, then
# LC (still at twice the rate), and LC first, then SBR (at the core's rate,
# mono staying mono).
for pair in "he1_stereo_48000 stereo_24000 48000 2" "stereo_24000 he1_stereo_48000 24000 2" \
            "mono_22050 he1_mono_44100 22050 1"; do
  set -- $pair
  cat "$FIXTURES/$1.aac" "$FIXTURES/$2.aac" >"$W/switch.aac"
  rm -f "$W/switch.wav" "$W/switch.2.wav"
  check "$1 then $2 decodes" dec "$W/switch.aac" -o "$W/switch.wav"
  [ ! -e "$W/switch.2.wav" ] && ok "$1 then $2: one format throughout" || bad "$1 then $2: the format changed"
  expect_format "$W/switch.wav" "$3" "$4" "$1 then $2"
  ff -i "$W/switch.aac" -c:a pcm_s16le "$W/switch.ff.wav"
  n=$(pcm_frames "$W/switch.wav") ffn=$(pcm_frames "$W/switch.ff.wav")
  [ "$n" = "$ffn" ] && ok "$1 then $2: $n samples per channel, as FFmpeg's" || bad "$1 then $2: $n samples per channel, FFmpeg $ffn"
done
finish
