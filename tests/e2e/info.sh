#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# --info describes a stream without writing audio: kind, profile as
# decoded (LC, HE-AAC, HE-AAC v2, Main), rate, channels, duration and bit
# rate, for ADTS, ADIF and containers, against what ffprobe reports; the
# summary of a decode names the profile too.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg

field() { sed -n "s/^$1: //p" "$W/last.out" | head -1; }

# file | kind | profile | rate | channels | exit
while IFS='|' read -r f kind profile rate chans code; do
  [ -n "$f" ] || continue
  case $f in *.m4a) [ "${CONTAINERS:-0}" = 1 ] || continue ;; esac
  expect_exit "$code" "--info $f" dec --info "$FIXTURES/$f"
  [ "$(field kind | cut -c1-${#kind})" = "$kind" ] && ok "$f: kind $kind" || bad "$f: kind '$(field kind)', wanted $kind"
  [ "$(field profile)" = "$profile" ] && ok "$f: profile $profile" || bad "$f: profile '$(field profile)', wanted $profile"
  ffp=$(ffprobe -v error -select_streams a:0 -show_entries stream=profile -of csv=p=0 "$FIXTURES/$f" 2>/dev/null | sed 's/HE-AACv2/HE-AAC v2/')
  if [ -n "$ffp" ]; then
    [ "$ffp" = "$(field profile)" ] && ok "$f: the profile ffprobe names" || bad "$f: profile '$(field profile)', ffprobe $ffp"
  fi
  case "$(field 'sample rate')" in "$rate Hz"*) ok "$f: $rate Hz" ;; *) bad "$f: rate '$(field 'sample rate')', wanted $rate" ;; esac
  case "$(field channels)" in "$chans "*) ok "$f: $chans channels" ;; *) bad "$f: channels '$(field channels)', wanted $chans" ;; esac
  case $f in
  *.aac)
    frames=$(ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 "$FIXTURES/$f")
    expect_text "frames)" "$f: the duration counts frames"
    field duration | grep -q ", $frames frames)" && ok "$f: $frames frames, as ffprobe counts them" || bad "$f: '$(field duration)', ffprobe counts $frames packets" ;;
  *.m4a)
    d=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$FIXTURES/$f")
    got=$(field duration | sed 's/.*(\([0-9.]*\) s.*/\1/')
    awk -v a="$got" -v b="$d" 'BEGIN { exit !(a - b < 0.001 && b - a < 0.001) }' && ok "$f: duration $got s as stated" || bad "$f: duration $got s, ffprobe $d" ;;
  *.adif)
    # No length stated: --info decodes to the end, as a decode does.
    got=$(field duration | sed 's/.*(\([0-9.]*\) s.*/\1/')
    cp "$W/last.out" "$W/info.out"
    dec "$FIXTURES/$f" -o "$W/adif.wav" 2>/dev/null
    want=$(awk -v n="$(pcm_frames "$W/adif.wav")" -v r="$rate" 'BEGIN { printf "%.3f", n / r }')
    cp "$W/info.out" "$W/last.out"
    [ "$got" = "$want" ] && ok "$f: duration $got s, as decoded" || bad "$f: duration '$got', a decode gives $want s" ;;
  esac
  field bitrate | grep -q "kbit/s" && ok "$f: a bit rate" || bad "$f: no bit rate ($(field bitrate))"
done <<EOF_TABLE
stereo_44100.aac|ADTS|LC|44100|2|0
stereo_44100_id3.aac|ADTS|LC|44100|2|0
ch6_48000.aac|ADTS|LC|48000|6|0
he1_stereo_48000.aac|ADTS|HE-AAC|48000|2|0
he2_44100.aac|ADTS|HE-AAC v2|44100|2|0
he2_44100.m4a|container|HE-AAC v2|44100|2|0
he1_stereo_48000_explicit.m4a|container|HE-AAC|48000|2|0
stereo_44100_cbr.adif|ADIF|LC|44100|2|0
stereo_44100.adif|ADIF|LC|44100|2|0
ch6_48000.adif|ADIF|LC|48000|6|0
main_44100.aac|ADTS|Main|44100|2|1
ch8_48000.aac|ADTS|LC|48000|8|1
he30_48000.aac|ADTS|HE-AAC|48000|3|0
he40_48000.aac|ADTS|HE-AAC|24000|4|0
he51_48000.aac|ADTS|HE-AAC|24000|6|0
he51_48000.m4a|container|HE-AAC|24000|6|0
he51_48000_explicit.m4a|container|HE-AAC|24000|6|0
EOF_TABLE
# (main_44100.aac and ch8_48000.aac, configuration 7 (7.1), are described
# from their headers, but the library decodes no frame of them, so --info
# ends in failure: no audio can be decoded.)

# An ID3v2 tag longer than what sniffing reads hides the stream: the
# frames behind it are counted and described as they pass.
{ printf 'ID3\003\000\000\000\006\030\066'; head -c 101430 /dev/zero; cat "$FIXTURES/stereo_44100.aac"; } >"$W/id3big.aac"
expect_exit 0 "--info behind a 100 KB ID3v2 tag" dec --info "$W/id3big.aac"
[ "$(field profile)" = LC ] && ok "... the profile of the frames behind it" || bad "... profile '$(field profile)'"
expect_text "88 frames" "... and every frame counted"

# The same from a pipe, where the size is not known beforehand.
expect_exit 0 "--info from standard input" sh -c "cat \"$FIXTURES/stereo_44100.aac\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --info -"
expect_text "88 frames" "... counts every frame"
expect_exit 2 "--info with -o" dec --info "$FIXTURES/stereo_44100.aac" -o "$W/x.wav"
[ ! -e "$W/x.wav" ] && ok "... writes nothing" || bad "--info made an output file"

# A 7.1 stream (configuration 7) that the library does not decode: its
# eight channels as its header states them.
dec --info "$FIXTURES/ch8_48000.aac" >"$W/last.out" 2>&1
expect_text "^channels: 8 (7.1 by configuration 7; coded, not decoded)" "ch8_48000.aac: eight channels, 7.1"

# HE-AAC with four channels and more is decoded with SBR at the core's rate:
# the rate says why it is half the stream's, in --info and in the summary.
for f in he40_48000.aac he51_48000.m4a; do
  [ "${CONTAINERS:-0}" = 1 ] || case $f in *.m4a) continue ;; esac
  dec --info "$FIXTURES/$f" >"$W/last.out" 2>&1
  expect_text "^sample rate: 24000 Hz (SBR decoded at the core's rate, half the stream's 48000 Hz: [46] channels at twice the rate do not fit" "$f: --info says why the rate is half the stream's"
  dec "$FIXTURES/$f" -o "$W/he.wav" >"$W/last.out" 2>&1
  expect_text ", HE-AAC (SBR decoded at the core's rate, half the stream's 48000 Hz" "$f: the summary says so too"
done

# The summary of a decode names the profile.
expect_exit 0 "decoding HE-AAC v2" dec "$FIXTURES/he2_44100.aac"
expect_text "ADTS, HE-AAC v2, 44100 Hz" "the summary names the profile"
# On a terminal (script(1) gives one) a decode that takes long shows how far
# it is and the time left. --progress-after 0 shows the line from the first
# update, so the test does not depend on how fast this machine decodes; a
# stream fed a byte per call gives many updates.
if command -v script >/dev/null 2>&1; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=30" \
    -c:a aac -b:a 16k -f adts "$W/long.aac"
  script -qc "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" \"$W/long.aac\" --chunk 1 --progress-after 0" /dev/null >"$W/tty.out" 2>&1
  tr '\r' '\n' <"$W/tty.out" >"$W/last.out"
  expect_text "aacdec: *[0-9]*%, [0-9]*:[0-9][0-9] left," "the progress line shows the percentage and the time left"
  script -qc "cat \"$W/long.aac\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" - --chunk 1 --progress-after 0" /dev/null >"$W/tty.out" 2>&1
  tr '\r' '\n' <"$W/tty.out" >"$W/last.out"
  expect_text "aacdec: [0-9.]* s of audio" "a pipe shows the progress line too"
  if grep -q "left," "$W/last.out"; then bad "a time left for a pipe, whose size is unknown"; else ok "... without a percentage"; fi
  # Until the delay has passed there is no line (a day is never reached here).
  script -qc "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" \"$W/long.aac\" --chunk 1 --progress-after 86400" /dev/null >"$W/tty.out" 2>&1
  if grep -q "s of audio," "$W/tty.out"; then bad "a progress line before its delay"; else ok "no progress line before its delay"; fi
  grep -q "frames: [0-9]* decoded" "$W/tty.out" && ok "... and the summary still" || bad "no summary on the terminal"
  script -qc "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" \"$W/long.aac\" --chunk 1 --progress-after 0 --no-progress" /dev/null >"$W/tty.out" 2>&1
  if grep -q "s of audio," "$W/tty.out"; then bad "a progress line with --no-progress"; else ok "--no-progress wins over --progress-after"; fi
else
  echo "note: script(1) missing; the progress line is not tried"
fi
finish
