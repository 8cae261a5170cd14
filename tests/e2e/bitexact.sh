#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The path aacdec -> library -> core is bit-exact to FAAD2 decoding the
# same file directly, whatever the buffers: the whole file in one buffer,
# 1-byte buffers, odd fixed sizes, random cuts, whole frames (--framed),
# buffers obtained by the library, and a pipe from standard input to
# standard output.
. "$(dirname "$0")/common.sh"
need_reference

adts="mono_8000 mono_22050 mono_32000 mono_48000 stereo_16000 stereo_24000 stereo_44100 stereo_48000
      stereo_88200 stereo_96000 stereo_44100_mpeg2 stereo_44100_id3 stereo_44100_crc stereo_44100_pns ch6_48000 ch6side_48000"
adif="stereo_44100 stereo_44100_cbr mono_22050 ch6_48000"

same() { # DESCRIPTION REF OUT
  if cmp -s "$2" "$3" && [ -s "$2" ]; then ok "$1"
  else bad "$1: differs from the reference"; pcmc cmp "$2" "$3" --channels "${ch:-2}" | sed 's/^/       /'; fi
}

for name in $adts; do
  f="$FIXTURES/$name.aac"
  [ -f "$f" ] || { bad "$name.aac: fixture missing"; continue; }
  ref_decode "$f" "$W/$name.ref" || { bad "$name: the reference cannot decode it"; continue; }
  case $name in mono*) ch=1 ;; ch6*) ch=6 ;; *) ch=2 ;; esac
  for mode in "" "--chunk 1" "--chunk 7" "--chunk 4609" "--chunk random:1" "--chunk random:$$" "--framed" "--library-buffers --chunk 333"; do
    # shellcheck disable=SC2086
    if dec "$f" --order native -f s16le -o "$W/$name.out" $mode 2>"$W/$name.err"; then
      same "$name ${mode:-(one buffer)}" "$W/$name.ref" "$W/$name.out"
    else
      bad "$name ${mode:-(one buffer)}: aacdec failed"; sed 's/^/       /' "$W/$name.err" | tail -5
    fi
  done
done

for name in $adif; do
  f="$FIXTURES/$name.adif"
  [ -f "$f" ] || { bad "$name.adif: fixture missing"; continue; }
  ref_decode "$f" "$W/$name.adif.ref" || { bad "$name.adif: the reference cannot decode it"; continue; }
  case $name in mono*) ch=1 ;; ch6*) ch=6 ;; *) ch=2 ;; esac
  for mode in "" "--chunk 1" "--chunk random:3" "--format adif --chunk 100"; do
    # shellcheck disable=SC2086
    if dec "$f" --order native -f s16le -o "$W/$name.adif.out" $mode 2>"$W/$name.err"; then
      same "$name.adif ${mode:-(one buffer)}" "$W/$name.adif.ref" "$W/$name.adif.out"
    else
      bad "$name.adif ${mode:-(one buffer)}: aacdec failed"; sed 's/^/       /' "$W/$name.err" | tail -5
    fi
  done
done

# A tag whose size byte has its top bit set: aacdec finds the frames
# behind it where the library skips to (each size byte taken whole, 138
# bytes here), also when it cuts frames itself.
ch=2
f="$FIXTURES/stereo_44100.aac"
{ printf 'ID3\004\000\000\000\000\000\200'; head -c 128 /dev/zero | tr '\000' U; cat "$f"; } >"$W/odd_tag.aac"
for mode in "" "--framed"; do
  # shellcheck disable=SC2086
  if dec "$W/odd_tag.aac" --order native -f s16le -o "$W/odd_tag.out" $mode 2>"$W/odd_tag.err"; then
    same "tag size byte 0x80 ${mode:-(one buffer)}" "$W/stereo_44100.ref" "$W/odd_tag.out"
  else
    bad "tag size byte 0x80 ${mode:-(one buffer)}: aacdec failed"; tail -3 "$W/odd_tag.err"
  fi
done

# Standard input to standard output: nothing but the PCM lands there.
dec - --order native -f s16le -o - --chunk 1000 <"$f" >"$W/pipe.out" 2>"$W/pipe.err"
same "stdin to stdout (s16le)" "$W/stereo_44100.ref" "$W/pipe.out"
dec - -o - <"$f" >"$W/pipe.wav" 2>"$W/pipe.err"
if [ "$(head -c 4 "$W/pipe.wav")" = RIFF ] && pcmc cmp "$W/pipe.wav" "$W/stereo_44100.ref" >/dev/null; then
  ok "WAV on standard output starts with RIFF and holds the reference PCM"
else
  bad "WAV on standard output"; head -c 64 "$W/pipe.wav" | od -c | head -3
fi
# The piped WAV cannot state its sizes; FFmpeg reads it to the end all the same.
if command -v ffmpeg >/dev/null 2>&1; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$W/pipe.wav" -f s16le "$W/pipe.ff.raw" &&
    same "the piped WAV read back by ffmpeg" "$W/stereo_44100.ref" "$W/pipe.ff.raw"
fi
grep -q "CODEC:" "$W/pipe.err" && bad "the creation line reached standard error" || ok "no creation line when standard output is not a terminal"

# Raw frames with their AudioSpecificConfig, or with --rate and --channels:
# the fixture's frames remuxed into .m4a, whose packets FFmpeg then writes
# out bare, without headers.
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$f" -c:a copy "$W/raw.m4a"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$W/raw.m4a" -map 0:a -c:a copy -f data "$W/raw.bin"
for mode in "--asc 1210" "--asc 1210 --chunk random:5" "--format raw --rate 44100 --channels 2 --chunk 1"; do
  # shellcheck disable=SC2086
  dec "$W/raw.bin" $mode --order native -f s16le -o "$W/raw.out" 2>"$W/raw.err" || { bad "raw $mode: aacdec failed"; tail -3 "$W/raw.err"; continue; }
  same "raw frames $mode" "$W/stereo_44100.ref" "$W/raw.out"
done
# The committed raw fixture against the reference, which is told the frame
# sizes; aacdec is not (the core finds each frame's end itself).
asc=$(tr -d ' \n' <"$FIXTURES/stereo_44100.raw.asc")
$RUN "$FAAD_REFERENCE" --raw "$asc" "$FIXTURES/stereo_44100.raw.sizes" "$FIXTURES/stereo_44100.raw" "$W/rawfix.ref" >/dev/null ||
  bad "the reference cannot decode the raw fixture"
for mode in "" "--chunk 1"; do
  # shellcheck disable=SC2086
  dec "$FIXTURES/stereo_44100.raw" --asc "$asc" --order native -f s16le -o "$W/rawfix.out" $mode 2>"$W/raw.err" ||
    { bad "raw fixture $mode: aacdec failed"; tail -3 "$W/raw.err"; continue; }
  same "committed raw frames, --asc $asc ${mode:-(one buffer)}" "$W/rawfix.ref" "$W/rawfix.out"
done
finish
