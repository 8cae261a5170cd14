#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Channel positions against FFmpeg. Each fixture carries one tone per
# channel (two, with a little noise, in the HE-AAC ones); tone_map finds
# the tone of each channel. For every fixture, FFmpeg's decode of the same
# stream (of the ADTS file an ADIF fixture was made from: FFmpeg reads no
# ADIF) gives the reference: the tones channel by channel and the WAV
# channel mask (0 where FFmpeg names no layout). Then:
#   - aacdec in WAV order: the same tones in the same channels, same mask;
#   - aacdec --downmix stereo: each tone heard on the same side(s) as in
#     FFmpeg's own downmix (-ac 2);
#   - the element, through wavenc: the same tones in the same channels, and
#     output caps whose positions are FFmpeg's mask;
#   - aacdec --order native: the layout it names is the order it writes,
#     channel for channel against FFmpeg's positions.
# Layouts: channel configurations 3 to 6 (LC) and 4 and 6 (HE-AAC), and the
# program config element layouts 5.1(side), 5.0(side), 6.0, quad and 2.1
# in ADTS, ADIF and MP4.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
: "${TONE_MAP:?}"
GST_WAV=${GST_WAV:-}

fixtures="ch3_24000.aac ch4_24000.aac ch5_24000.aac ch6_48000.aac ch6_48000.adif
he40_48000.aac he51_48000.aac ch6side_48000.aac"
[ "${CONTAINERS:-0}" = 1 ] && fixtures="$fixtures he51_48000.m4a"
for l in pce51side pce50side pce60 pcequad pce21; do
  fixtures="$fixtures ${l}_24000.aac ${l}_24000.adif"
  [ "${CONTAINERS:-0}" = 1 ] && fixtures="$fixtures ${l}_24000.m4a"
done
[ "${CONTAINERS:-0}" = 1 ] || echo "note: aacdec reads no containers in this build; MP4 fixtures left out"
if [ -z "$GST_WAV" ]; then
  echo "note: the element is not built; its channels are not checked"
fi

tones() { $RUN "$TONE_MAP" tones "$1"; }
where() { $RUN "$TONE_MAP" where "$1" "$2"; }
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

# GStreamer's channel mask as a WAV mask: the bits agree up to the rear
# centre (bit 8); GStreamer's side pair is bits 10 and 11, WAV's 9 and 10.
wav_mask() {
  g=$(($1))
  printf '0x%x' $(((g & 0x1FF) | (((g >> 10) & 1) << 9) | (((g >> 11) & 1) << 10)))
}

# The WAV bit of a name in aacdec's layout text; empty for a name without
# one of its own.
bit_of() {
  case $1 in
    L) echo 1 ;; R) echo 2 ;; C) echo 4 ;; LFE) echo 8 ;; Ls) echo 16 ;; Rs) echo 32 ;;
    Cs) echo 256 ;; Lside) echo 512 ;; Rside) echo 1024 ;; *) echo "" ;;
  esac
}

# --order native names what it writes: the tone of each named channel is
# the one FFmpeg puts at that speaker.
check_native() { # FIXTURE REF_MASK REF_TONES
  name=$1 mask=$(($2)) ref=$3
  dec "$f" --order native -o "$W/native.wav" >"$W/native.out" 2>&1 || { bad "$name --order native: aacdec failed"; return; }
  label=$(sed -n 's/.* channels (\(.*\))$/\1/p' "$W/native.out" | head -1)
  got=$(field "$(tones "$W/native.wav")" tones)
  i=0 ok_all=1 why=""
  # Without an L/R pair the outermost front pair is the main one (AAC's
  # 4-channel set names its front pair Lc Rc), as aacdec's WAV order has it.
  main=0
  for n in $label; do case $n in L | R) main=1 ;; esac; done
  for n in $label; do
    i=$((i + 1))
    b=$(bit_of "$n")
    if [ "$main" = 0 ]; then case $n in Lc) b=1 ;; Rc) b=2 ;; esac; fi
    [ -n "$b" ] && [ $((mask & b)) != 0 ] || { ok_all=0; why="'$n' is no speaker of FFmpeg's layout"; break; }
    # FFmpeg's channel for bit b: the number of mask bits below it.
    k=1 below=$((mask & (b - 1)))
    while [ "$below" != 0 ]; do below=$((below & (below - 1))); k=$((k + 1)); done
    want=$(echo "$ref" | cut -d, -f$k)
    have=$(echo "$got" | cut -d, -f$i)
    [ "$want" = "$have" ] || { ok_all=0; why="channel $i named $n holds $have Hz, FFmpeg's $n $want Hz"; break; }
  done
  if [ "$ok_all" = 1 ] && [ -n "$label" ]; then ok "$name --order native: '$label' is the order written"
  else bad "$name --order native ('$label', tones $got): $why"; fi
}

for name in $fixtures; do
  f="$FIXTURES/$name"
  [ -f "$f" ] || { bad "$name: fixture missing"; continue; }
  src=$f
  case $name in *.adif) src="$FIXTURES/${name%.adif}.aac" ;; esac
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$src" -c:a pcm_s16le "$W/ff.wav" &&
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$src" -ac 2 -c:a pcm_s16le "$W/ffmix.wav" ||
    { bad "$name: FFmpeg cannot decode it"; continue; }
  ref=$(tones "$W/ff.wav")
  ref_tones=$(field "$ref" tones)
  ref_mask=$(field "$ref" mask)
  heard=$(echo "$ref_tones" | tr ',' '\n' | grep -v '^-$' | paste -sd, -)
  # Every channel must carry a tone of its own, or positions prove nothing.
  distinct=$(echo "$ref_tones" | tr ',' '\n' | grep -v '^-$' | sort -u | wc -l)
  [ "$distinct" -ge $(($(field "$ref" channels) - 1)) ] || { bad "$name: FFmpeg's channels do not carry distinct tones ($ref)"; continue; }

  if dec "$f" -o "$W/ours.wav" 2>"$W/err"; then
    got=$(tones "$W/ours.wav")
    if [ "$got" = "$ref" ]; then ok "$name: aacdec's WAV channels and mask are FFmpeg's ($ref)"
    else bad "$name: aacdec gives '$got', FFmpeg '$ref'"; fi
  else
    bad "$name: aacdec failed"; sed 's/^/       /' "$W/err" | tail -3
  fi

  if dec "$f" --downmix stereo -o "$W/mix.wav" 2>"$W/err"; then
    want=$(where "$W/ffmix.wav" "$heard")
    got=$(where "$W/mix.wav" "$heard")
    if [ "$got" = "$want" ]; then ok "$name: --downmix stereo puts each tone where FFmpeg does ($want)"
    else bad "$name: --downmix stereo gives '$got', FFmpeg '$want'"; fi
  else
    bad "$name: aacdec --downmix stereo failed"
  fi

  case $ref_mask in 0x0) ;; *) check_native "$name" "$ref_mask" "$ref_tones" ;; esac

  if [ -n "$GST_WAV" ]; then
    case $name in
      *.m4a) how=mp4 ;;
      *.adif) how="audio/mpeg,mpegversion=(int)4,stream-format=(string)adif" ;;
      *) how="audio/mpeg,mpegversion=(int)4,stream-format=(string)adts,framed=(boolean)false" ;;
    esac
    if caps=$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" $RUN "$GST_WAV" "$f" "$W/gst.wav" "$how" 2>"$W/err"); then
      got=$(tones "$W/gst.wav")
      pos=$(wav_mask "$(field "$caps" gst-mask)")
      if [ "$(field "$got" tones)" = "$ref_tones" ] && [ "$pos" = "$ref_mask" ]; then
        ok "$name: the element's channels and positions are FFmpeg's (tones $ref_tones, mask $pos)"
      else
        bad "$name: the element gives tones $(field "$got" tones) with positions $pos, FFmpeg $ref_tones with $ref_mask"
      fi
    else
      bad "$name: the element failed"; sed 's/^/       /' "$W/err" | tail -3
    fi
  fi
done
finish
