#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Channel order: 5.1 written with --order wav is the reference's output with
# its channels moved into WAV order (L R C LFE Ls Rs), channel for channel,
# in a WAVE_FORMAT_EXTENSIBLE file with mask 0x3F; --order native keeps the
# core's order (C L R Ls Rs LFE) and states no speaker positions. Stereo and
# mono stay plain PCM WAV files.
. "$(dirname "$0")/common.sh"
need_reference

f="$FIXTURES/ch6_48000.aac"
ref_decode "$f" "$W/ref.raw" || bad "the reference cannot decode ch6_48000.aac"

check "5.1 --order wav decodes" dec "$f" -o "$W/wav.wav"
info=$(pcmc info "$W/wav.wav")
case $info in
  "format=65534 channels=6 rate=48000 bits=16 mask=0x3f "*) ok "5.1 WAV: extensible, mask 0x3f ($info)" ;;
  *) bad "5.1 WAV header: $info" ;;
esac
# An independent reader of the header: ffprobe names the layout.
if command -v ffprobe >/dev/null 2>&1; then
  got=$(ffprobe -v error -show_entries stream=channels,channel_layout,sample_rate -of csv=p=0 "$W/wav.wav")
  case $got in
    "48000,6,5.1") ok "ffprobe reads the 5.1 WAV as 48000 Hz 5.1" ;;
    *) bad "ffprobe reads the 5.1 WAV as '$got'" ;;
  esac
fi
# out channel: L<-ref 1, R<-ref 2, C<-ref 0, LFE<-ref 5, Ls<-ref 3, Rs<-ref 4
check "5.1 --order wav is the reference, channel for channel" \
  pcmc cmp "$W/wav.wav" "$W/ref.raw" --channels 6 --map 1,2,0,5,3,4
# And not trivially: the channels really differ from each other, so the
# identity map must fail.
if pcmc cmp "$W/wav.wav" "$W/ref.raw" --channels 6 >/dev/null; then
  bad "5.1: the identity map matches too; the fixture cannot show the order"
else
  ok "5.1: the identity map does not match (channels are distinct)"
fi

check "5.1 --order native decodes" dec "$f" --order native -o "$W/native.wav"
info=$(pcmc info "$W/native.wav")
case $info in
  "format=65534 channels=6 rate=48000 bits=16 mask=0x0 "*) ok "5.1 native WAV: no speaker mask ($info)" ;;
  *) bad "5.1 native WAV header: $info" ;;
esac
check "5.1 --order native is the reference as it is" pcmc cmp "$W/native.wav" "$W/ref.raw" --channels 6

# FFmpeg names the 5.1 channels itself: its WAV agrees with ours channel
# for channel, within the decoders' rounding (a stream of one tone per
# channel, without noise substitution, which no two decoders draw alike).
if command -v ffmpeg >/dev/null 2>&1; then
  make_adts "$W/tones51.aac" 48000 6 1 -aac_pns 0
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$W/tones51.aac" -c:a pcm_s16le "$W/ff.wav"
  dec "$W/tones51.aac" -o "$W/tones51.wav" 2>/dev/null
  check "5.1 --order wav agrees with ffmpeg's channel order" \
    pcmc cmp "$W/tones51.wav" "$W/ff.wav" --max-diff 2 --max-rms 0.1
  if pcmc cmp "$W/tones51.wav" "$W/ff.wav" --max-diff 2 --max-rms 0.1 --map 0,1,2,3,5,4 >/dev/null; then
    bad "5.1 vs ffmpeg: swapped surrounds match too; the stream cannot show the order"
  else
    ok "5.1 vs ffmpeg: swapped surrounds do not match"
  fi
fi

# 3, 4 and 5 channels (AAC configurations 3, 4, 5): WAV order and speaker
# mask as FFmpeg writes them, samples within the decoders' rounding.
if command -v ffmpeg >/dev/null 2>&1; then
  for layout in "3.0 3 0x7" "4.0 4 0x107" "5.0 5 0x37"; do
    set -- $layout
    e=""; i=0
    while [ $i -lt "$2" ]; do e="${e:+$e|}0.3*sin(2*PI*$((220 + 110 * i))*t)"; i=$((i + 1)); done
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=$e:s=48000:d=1:c=$1" -c:a aac -aac_pns 0 \
      -f adts "$W/l$2.aac"
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$W/l$2.aac" -c:a pcm_s16le "$W/l$2.ff.wav"
    dec "$W/l$2.aac" -o "$W/l$2.wav" 2>/dev/null
    info=$(pcmc info "$W/l$2.wav")
    case $info in
      "format=65534 channels=$2 rate=48000 bits=16 mask=$3 "*) ok "$1: WAV mask $3" ;;
      *) bad "$1 WAV header: $info (wanted mask $3)" ;;
    esac
    check "$1 in WAV order agrees with ffmpeg" pcmc cmp "$W/l$2.wav" "$W/l$2.ff.wav" --max-diff 2 --max-rms 0.1
  done
fi

for name in stereo_44100 mono_22050; do
  dec "$FIXTURES/$name.aac" -o "$W/$name.wav" 2>/dev/null
  info=$(pcmc info "$W/$name.wav")
  case $info in
    "format=1 "*) ok "$name: plain PCM WAV ($info)" ;;
    *) bad "$name WAV header: $info" ;;
  esac
done
finish
