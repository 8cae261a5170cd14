#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# --downmix stereo: 5.1 and 3-channel streams folded to two channels with
# the ITU-R BS.775 gains (centre and surrounds at -3 dB, LFE left out),
# checked against FFmpeg's pan filter applied to aacdec's own multichannel
# output with the same gains; a loud stream clips instead of wrapping;
# stereo input is left as it is.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
g=0.70710678

# NAME FILE PAN: the downmix against pan over the undownmixed WAV.
against_pan() {
  name=$1; f=$2; pan=$3
  dec "$f" -o "$W/$name.multi.wav" 2>/dev/null || { bad "$name: no multichannel decode"; return; }
  check "$name: --downmix stereo decodes" dec "$f" --downmix stereo -o "$W/$name.dm.wav"
  expect_text "downmixed to stereo" "$name: the summary says it was downmixed"
  info=$(pcmc info "$W/$name.dm.wav")
  case $info in *channels=2*) ok "$name: two channels written" ;; *) bad "$name: $info" ;; esac
  [ "$(pcm_frames "$W/$name.dm.wav")" = "$(pcm_frames "$W/$name.multi.wav")" ] && ok "$name: every frame kept" ||
    bad "$name: $(pcm_frames "$W/$name.dm.wav") frames downmixed of $(pcm_frames "$W/$name.multi.wav")"
  # In float, so that the conversion back to 16 bits clips as a downmix must.
  ff -i "$W/$name.multi.wav" -af "aformat=sample_fmts=flt,pan=stereo|$pan" -c:a pcm_s16le "$W/$name.pan.wav"
  check "$name: within 1 LSB of pan with the same gains" \
    pcmc cmp "$W/$name.dm.wav" "$W/$name.pan.wav" --max-diff 1 --max-rms 0.5
}

against_pan ch6 "$FIXTURES/ch6_48000.aac" "FL=FL+$g*FC+$g*BL|FR=FR+$g*FC+$g*BR"

# Three channels (C L R), and a loud 5.1 whose fold passes full scale.
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*550*t)|0.3*sin(2*PI*660*t):s=48000:d=1:c=3.0" \
  -c:a aac -b:a 192k -f adts "$W/ch3.aac"
against_pan ch3 "$W/ch3.aac" "FL=FL+$g*FC|FR=FR+$g*FC"
e="0.9*sin(2*PI*300*t)"
ff -f lavfi -i "aevalsrc=$e|$e|$e|$e|$e|$e:s=48000:d=1:c=5.1" -c:a aac -b:a 384k -f adts "$W/loud.aac"
against_pan loud "$W/loud.aac" "FL=FL+$g*FC+$g*BL|FR=FR+$g*FC+$g*BR"
od -An -v -td2 -j80 "$W/loud.dm.wav" | tr -s ' ' '\n' | grep -qx 32767 && ok "the loud fold is clipped at full scale" ||
  bad "the loud fold never reaches 32767"

# Stereo stays as it is.
dec "$FIXTURES/stereo_44100.aac" -o "$W/st.wav" 2>/dev/null
check "stereo input with --downmix stereo" dec "$FIXTURES/stereo_44100.aac" --downmix stereo -o "$W/st.dm.wav"
cmp -s "$W/st.wav" "$W/st.dm.wav" && ok "... is written unchanged" || bad "stereo changed by --downmix"
expect_exit 2 "--downmix mono is not offered" dec --downmix mono "$FIXTURES/stereo_44100.aac"
finish
