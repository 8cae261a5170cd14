#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the AAC fixtures in tests/fixtures/ from synthesized signals,
# with Debian's ffmpeg and its own AAC encoder, and tests/tools/aac_fixture_tool
# for the stream shapes ffmpeg does not write (ADIF, CRC, rewritten headers,
# corruption). HE-AAC fixtures come from FDK-AAC's encoder (libfdk-aac-dev,
# Debian non-free), which this script installs for itself when it is missing;
# nothing else in the project needs non-free. The outputs are committed; run
# this only to change them.
#   scripts/make-fixtures.sh [OUTDIR]        (default tests/fixtures)
set -eu
cd "$(dirname "$0")/.."
out=${1:-tests/fixtures}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -Wall -Wextra -Itests/support -o "$work/tool" tests/tools/aac_fixture_tool.c tests/support/test_files.c
tool=$work/tool
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# A tone pair with a little deterministic noise, per channel a different pair.
tone() { # CHANNEL_INDEX -> aevalsrc expression
  a=$((300 + 170 * $1)); b=$((1100 + 530 * $1))
  echo "0.25*sin(2*PI*$a*t)+0.12*sin(2*PI*$b*t)+0.03*(random($1)-0.5)"
}
signal() { # RATE CHANNELS SECONDS -> lavfi source
  expr=$(tone 0); i=1
  while [ "$i" -lt "$2" ]; do expr="$expr|$(tone $i)"; i=$((i + 1)); done
  echo "aevalsrc=$expr:s=$1:d=$3"
}
# Perceptual noise substitution is off (-aac_pns 0) except in one fixture:
# decoders fill substituted bands with their own noise, so with it FAAD2 and
# ffmpeg differ by far more than rounding.
encode() { # RATE CHANNELS SECONDS BITRATE OUT [extra ffmpeg output options]
  rate=$1 ch=$2 sec=$3 br=$4 dst=$5; shift 5
  ff -f lavfi -i "$(signal "$rate" "$ch" "$sec")" -c:a aac -aac_pns 0 -b:a "$br" "$@" "$dst"
}

# Plain ADTS, MPEG-4 ID (ffmpeg's default), mono and stereo over the rates.
for r in 8000 22050 32000 48000; do encode $r 1 0.5 24k "$out/mono_$r.aac"; done
for r in 16000 24000 48000 88200 96000; do encode $r 2 0.5 64k "$out/stereo_$r.aac"; done
# The bundled sample the README decodes: two seconds of stereo at 44100 Hz.
encode 44100 2 2 96k "$out/stereo_44100.aac"
encode 44100 2 0.5 96k "$work/short_44100.aac"
# The same signal with noise substitution, as the encoder does by default.
ff -f lavfi -i "$(signal 44100 2 0.5)" -c:a aac -b:a 96k "$out/stereo_44100_pns.aac"

# 5.1 at 48000 Hz with one steady tone per channel, so channel order can be
# checked: as ffmpeg's decoder names them, L 500, R 1000, C 1500, LFE 60,
# Ls 2500 and Rs 3000 Hz (channel configuration 6).
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*500*t)|0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*1500*t)|0.3*sin(2*PI*60*t)|0.3*sin(2*PI*2500*t)|0.3*sin(2*PI*3000*t):s=48000:d=0.5:c=5.1" \
  -c:a aac -aac_pns 0 -b:a 192k "$out/ch6_48000.aac"
# 5.1 with side surrounds: ffmpeg signals it with channel configuration 0 and
# a PCE inside the first raw data block.
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*500*t)|0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*1500*t)|0.3*sin(2*PI*60*t)|0.3*sin(2*PI*2500*t)|0.3*sin(2*PI*3000*t):s=48000:d=0.5:c=5.1(side)" \
  -c:a aac -aac_pns 0 -b:a 192k "$out/ch6side_48000.aac"

# 7.1 (channel configuration 7): 8 x 1024 32-bit samples exceed the core's
# 24576-byte output, so every frame is refused with a channel-count error.
ff -f lavfi -i "aevalsrc=0.2*sin(2*PI*500*t)|0.2*sin(2*PI*700*t)|0.2*sin(2*PI*900*t)|0.2*sin(2*PI*60*t)|0.2*sin(2*PI*1100*t)|0.2*sin(2*PI*1300*t)|0.2*sin(2*PI*1500*t)|0.2*sin(2*PI*1700*t):s=48000:d=0.2:c=7.1" \
  -c:a aac -aac_pns 0 -b:a 256k "$out/ch8_48000.aac"

# Channel positions, for tests that find each channel's tone: one steady
# tone per channel, 300 Hz plus 200 Hz per channel in the order ffmpeg lists
# the layout's channels, the LFE at 80 Hz; 0.3 s at 24000 Hz. Channel
# configurations 3 to 5 (5.1 is ch6_48000 above), and layouts that ffmpeg's
# encoder describes by a program config element (channel configuration 0):
# in every frame of ADTS, in the header of ADIF, in the AudioSpecificConfig
# of MP4. (ffmpeg 5.1 lists the front pair before the centre in these PCEs,
# and writes the LFE of 5.1(side) as a side channel element.)
position_tones() { # CHANNEL_NAMES... -> aevalsrc expression
  i=0 e=""
  for name in "$@"; do
    f=$((300 + 200 * i)); [ "$name" = LFE ] && f=80
    e="${e:+$e|}0.3*sin(2*PI*$f*t)"; i=$((i + 1))
  done
  echo "$e"
}
positions() { # LAYOUT NAME CHANNEL_NAMES... -> OUT/NAME.aac (and .m4a, .adif for PCE layouts)
  layout=$1 name=$2; shift 2
  src="aevalsrc=$(position_tones "$@"):s=24000:d=0.3:c=$layout"
  ff -f lavfi -i "$src" -c:a aac -aac_pns 0 -b:a 96k "$out/$name.aac"
  case $name in pce*)
    ff -f lavfi -i "$src" -c:a aac -aac_pns 0 -b:a 96k -fflags +bitexact -flags:a +bitexact "$out/$name.m4a"
    "$tool" adif "$out/$name.aac" "$out/$name.adif" ;;
  esac
}
positions 3.0 ch3_24000 FL FR FC
positions 4.0 ch4_24000 FL FR FC BC
positions 5.0 ch5_24000 FL FR FC BL BR
positions "5.1(side)" pce51side_24000 FL FR FC LFE SL SR
positions "5.0(side)" pce50side_24000 FL FR FC SL SR
positions 6.0 pce60_24000 FL FR FC BC SL SR
positions quad pcequad_24000 FL FR BL BR
positions 2.1 pce21_24000 FL FR LFE

# MPEG-2 ADTS (ID bit 1) and ADTS behind an ID3v2 tag.
encode 44100 2 0.5 96k "$out/stereo_44100_mpeg2.aac" -write_mpeg2 1
encode 44100 2 0.5 96k "$out/stereo_44100_id3.aac" -write_id3v2 1 -metadata title="aacd fixture" -metadata artist="aacd"

# Headers rewritten: Main profile (the unsupported-profile path), and every
# header with a CRC (protection_absent 0, 9-byte headers).
"$tool" rewrite "$work/short_44100.aac" "$out/main_44100.aac" --profile 0
"$tool" rewrite "$work/short_44100.aac" "$out/stereo_44100_crc.aac" --crc
# The CRC stream with a frame of a header alone (frame length 9, no
# payload) behind every fifth frame: such a frame must cost no other.
"$tool" rewrite "$out/stereo_44100_crc.aac" "$out/stereo_44100_crc_empty.aac" --empty 5

# Raw frames with their AudioSpecificConfig, taken from an .m4a.
encode 44100 2 0.5 96k "$work/raw.m4a"
ff -i "$work/raw.m4a" -c:a copy -f adts "$work/raw.aac"
"$tool" strip "$work/raw.aac" "$out/stereo_44100.raw" "$out/stereo_44100.raw.sizes"
ffprobe -v error -select_streams a:0 -show_entries stream=extradata -show_data "$work/raw.m4a" |
  sed -n 's/^[0-9a-f]*: \(\([0-9a-f]\{2,4\} \)*\).*/\1/p' | tr -d ' \n' >"$out/stereo_44100.raw.asc"
echo >>"$out/stereo_44100.raw.asc"

# ADIF: a header with a PCE followed by the raw frames.
"$tool" adif "$work/short_44100.aac" "$out/stereo_44100.adif"
"$tool" adif "$out/ch6_48000.aac" "$out/ch6_48000.adif"
"$tool" adif "$out/mono_22050.aac" "$out/mono_22050.adif"
# Constant rate (a 20-bit buffer fullness ahead of the PCE, bitrate 96000)
# with a copyright id (72 more bits).
"$tool" adif "$work/short_44100.aac" "$out/stereo_44100_cbr.adif" --cbr 96000 --copyright

# Implicit HE-AAC whose SBR part the tool writes over an LC core at 22050 Hz:
# a linear band table (bs_freq_scale 0, bs_alter_scale 1) from start
# frequency 0 to stop frequency 8 needs six HF patches at 44100 Hz, one more
# than FAAD2 builds. The SBR header of the HE-AAC v2 decoder-check streams.
encode 22050 1 1 32k "$work/sbr_core_22050.aac"
"$tool" sbr-linear "$work/sbr_core_22050.aac" "$out/sbr_six_patches_44100.aac" 40
# The same with a transient in every fourth frame (FIXVAR whose transient
# envelope starts at the frame's end, then VARFIX) and a high noise floor:
# the envelope behind the transient has no noise, and its gain boost must
# not count one.
"$tool" sbr-linear "$work/sbr_core_22050.aac" "$out/sbr_transients_44100.aac" 40 --transients 4

# Format changes in mid-stream: sample rate, then channel count.
encode 48000 2 0.5 96k "$work/short_48000.aac"
cat "$work/short_44100.aac" "$work/short_48000.aac" >"$out/rate_change.aac"
encode 44100 1 0.5 48k "$work/mono_44100.aac"
cat "$work/short_44100.aac" "$work/mono_44100.aac" >"$out/channel_change.aac"

# Damaged streams: cut inside a frame, and bytes flipped.
size=$(wc -c <"$work/short_44100.aac")
head -c $((size * 2 / 3 + 5)) "$work/short_44100.aac" >"$out/truncated.aac"
"$tool" corrupt "$work/short_44100.aac" "$out/corrupt_payload.aac" 7 40 --payload
"$tool" corrupt "$work/short_44100.aac" "$out/corrupt_any.aac" 11 60

# Tags as tag editors leave them in ADTS files: APEv2 (header, one item,
# footer) then ID3v1 at the end; an APEv2 tag with its footer only (as
# version 1 writes it); an ID3v2.4 tag appended; ID3v1 behind a last frame
# cut short. Written byte by byte: the APE numbers are little-endian.
ape_item='\012\000\000\000\000\000\000\000Title\000aacd title'   # value size 10, flags 0
ape_head() { printf "APETAGEX$1\070\000\000\000\001\000\000\000$2\000\000\000\000\000\000\000\000"; } # size 56, 1 item
id3v1() { printf 'TAG%-30s%-30s%-30s%-4s%-30s\377' "aacd title" "aacd" "" "2026" ""; }
{ cat "$work/short_44100.aac"; ape_head '\320\007\000\000' '\000\000\000\240'; printf "$ape_item"
  ape_head '\320\007\000\000' '\000\000\000\200'; id3v1; } >"$out/tag_apev2_id3v1.aac"
{ cat "$work/short_44100.aac"; printf "$ape_item"; ape_head '\350\003\000\000' '\000\000\000\000'; } >"$out/tag_ape_footer.aac"
{ cat "$work/short_44100.aac"; printf 'ID3\004\000\000\000\000\000\017TIT2\000\000\000\005\000\000\003aacd'; } >"$out/tag_id3v2_end.aac"
{ head -c $((size - 100)) "$work/short_44100.aac"; id3v1; } >"$out/tag_cut_id3v1.aac"
# A Matroska file whose Duration element claims 3e12 ms (about 95,000
# years): the 8-byte float behind the element id 44 89 88 rewritten.
ff -i "$out/stereo_44100.aac" -c:a copy -fflags +bitexact "$work/dur.mkv"
at=$(LC_ALL=C grep -obUaP '\x44\x89\x88' "$work/dur.mkv" | head -1 | cut -d: -f1)
cp "$work/dur.mkv" "$out/mkv_duration_3e9s.mkv"
printf '\102\205\323\357\171\200\000\000' | dd of="$out/mkv_duration_3e9s.mkv" bs=1 seek=$((at + 3)) conv=notrunc 2>/dev/null

# A 4.0 frame (single, pair, single channel element) under a 5.1 header,
# then 5.1 frames (single, pair, pair, LFE): FAAD2 keeps the element layout
# of the first frame it reads and refuses every later frame unless it is set
# up afresh. The header's channel configuration sits in the low bit of byte
# 2 and the top two bits of byte 3 (4 -> 6 changes the latter only).
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*500*t)|0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*1500*t)|0.3*sin(2*PI*2500*t):s=48000:d=0.1:c=4.0" \
  -c:a aac -aac_pns 0 -b:a 128k "$work/ch4.aac"
set -- $(od -An -tu1 -N6 "$work/ch4.aac")
len=$(( (($4 & 3) << 11) | ($5 << 3) | ($6 >> 5) ))
{
  head -c 3 "$work/ch4.aac"
  printf "$(printf '\\%03o' $((($4 & 63) | 128)))"
  head -c "$len" "$work/ch4.aac" | tail -c +5
  cat "$out/ch6_48000.aac"
} >"$out/damaged_layout.aac"

# HE-AAC (SBR), HE-AAC v2 (SBR + parametric stereo) and HE-AAC 5.1 by
# FDK-AAC's encoder, 2.5 s each. ADTS can only signal SBR implicitly (its
# header names the AAC core's rate); the MP4 files carry the encoder's own
# AudioSpecificConfig: implicit (core only), explicit backward compatible
# (a sync extension after the core's config) or explicit hierarchical
# (object type 5 or 29 first).
need_fdk() {
  [ -f /usr/include/fdk-aac/aacenc_lib.h ] && return 0
  SUDO=""; [ "$(id -u)" != 0 ] && SUDO=sudo
  src=/etc/apt/sources.list.d/aacd-fixtures-nonfree.sources
  . /etc/os-release
  printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: non-free\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" | $SUDO tee "$src" >/dev/null
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends libfdk-aac-dev >/dev/null
  $SUDO rm -f "$src"
}
need_fdk
cc -O2 -Wall -Wextra -o "$work/fdk" scripts/fdk_fixture_encoder.c -lfdk-aac \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil)
he() { # AOT RATE CHANNELS BITRATE NAME [SIGNALLING SUFFIX]...
  aot=$1 rate=$2 ch=$3 br=$4 name=$5; shift 5
  ff -f lavfi -i "$(signal "$rate" "$ch" 2.5)" -f s16le "$work/$name.s16"
  "$work/fdk" "$aot" "$rate" "$ch" "$br" 0 "$work/$name.s16" "$out/$name.aac" 2>/dev/null
  [ "${adts_only:-0}" = 1 ] && return
  "$work/fdk" "$aot" "$rate" "$ch" "$br" 0 "$work/$name.s16" "$out/$name.m4a" 2>/dev/null
  while [ $# -ge 2 ]; do
    "$work/fdk" "$aot" "$rate" "$ch" "$br" "$1" "$work/$name.s16" "$out/${name}_$2.m4a" 2>/dev/null
    shift 2
  done
}
he 5 44100 1 32000 he1_mono_44100
he 5 48000 2 48000 he1_stereo_48000 2 explicit
he 29 44100 2 32000 he2_44100 1 explicit
he 5 48000 6 160000 he51_48000 2 explicit
# With an edit list stating the encoder's delay and the length, for
# gapless decoding (the container counts at twice the rate the implicit
# AudioSpecificConfig states).
for name in he1_stereo_48000:2:48000 he51_48000:6:160000; do
  IFS=: read -r n ch br <<EOF2
$name
EOF2
  "$work/fdk" 5 48000 "$ch" "$br" 0 "$work/$n.s16" "$out/${n}_gapless.m4a" edit 2>/dev/null
done
# Three channels at twice the rate fill the core's output exactly; four do
# not fit.
adts_only=1
he 5 48000 3 96000 he30_48000
he 5 48000 4 112000 he40_48000

# The container shapes (edit lists, iTunSMPB, encryption, cut MPEG-TS, ...).
sh scripts/make-container-fixtures.sh "$out"

ls -l "$out"
du -sh "$out"
