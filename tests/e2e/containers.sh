#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Containers through libavformat: an .m4a and an .mkv remuxed from an ADTS
# fixture (the same frames) decode to exactly the ADTS file's PCM; --track
# picks a track; an .m4a's encoder delay and padding are trimmed to the
# original length (by default, and with --gapless; --no-gapless keeps
# them); no AAC track and truncated files are clear errors.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
need_containers
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

for name in stereo_44100 mono_22050 ch6_48000; do
  f="$FIXTURES/$name.aac"
  dec "$f" --order native -f s16le -o "$W/$name.adts.raw" 2>/dev/null || bad "$name: ADTS decode failed"
  ff -i "$f" -c:a copy "$W/$name.m4a"
  ff -i "$f" -c:a copy "$W/$name.mkv"
  for c in m4a mkv; do
    if dec "$W/$name.$c" --order native -f s16le -o "$W/$name.$c.raw" 2>"$W/err"; then
      if cmp -s "$W/$name.adts.raw" "$W/$name.$c.raw" && [ -s "$W/$name.adts.raw" ]; then
        ok "$name.$c is bit-exact to the ADTS file"
      else
        bad "$name.$c differs from the ADTS file"
      fi
    else
      bad "$name.$c: aacdec failed"; tail -3 "$W/err"
    fi
  done
done
# MPEG-TS carries ADTS frames (found by probing the stream), FLV raw ones.
for c in ts flv; do
  ff -i "$FIXTURES/stereo_44100.aac" -c:a copy "$W/stereo_44100.$c"
  dec "$W/stereo_44100.$c" --order native -f s16le -o "$W/stereo_44100.$c.raw" 2>"$W/err" || { bad "$c: aacdec failed"; tail -3 "$W/err"; }
  cmp -s "$W/stereo_44100.adts.raw" "$W/stereo_44100.$c.raw" && ok "stereo_44100.$c is bit-exact to the ADTS file" ||
    bad "stereo_44100.$c differs from the ADTS file"
done
check "the .m4a summary names the container and the codec data" dec "$W/stereo_44100.m4a"
expect_text "container (mov" "summary: container"
expect_text "codec data 12" "summary: codec data"

# Container support is loaded for containers only: a plain ADTS stream
# starts without libavformat.
LD_DEBUG=files dec "$FIXTURES/stereo_44100.aac" >/dev/null 2>"$W/ld.adts"
LD_DEBUG=files dec "$W/stereo_44100.m4a" >/dev/null 2>"$W/ld.m4a"
if grep -q "file=.*libavformat" "$W/ld.m4a"; then
  grep -q "file=.*libavformat" "$W/ld.adts" && bad "decoding ADTS loads libavformat" || ok "decoding ADTS loads no libavformat; the .m4a does"
else
  echo "note: the loader does not report the objects it loads (LD_DEBUG); the load check is left out"
fi

# Damage inside the media: each damaged packet fails once, and the frames
# around it still decode (no run of failures counted byte by byte).
ff -i "$FIXTURES/stereo_44100.aac" -c:a copy -movflags +faststart "$W/damaged.m4a"
packets=$(ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 "$W/damaged.m4a")
size=$(wc -c <"$W/damaged.m4a")
head -c 300 /dev/urandom | dd of="$W/damaged.m4a" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
dec "$W/damaged.m4a" -o "$W/damaged.wav" >"$W/last.out" 2>&1
counts=$(sed -n 's/.*frames: \([0-9]*\) decoded, \([0-9]*\) failed.*/\1 \2/p' "$W/last.out")
set -- $counts
[ $(($1 + $2)) -le "$packets" ] && [ "$2" -ge 1 ] && [ "$1" -ge $((packets - 10)) ] &&
  ok "300 damaged bytes: $2 failed, $1 decoded of $packets packets" ||
  { bad "300 damaged bytes: $1 decoded, $2 failed of $packets packets"; tail -5 "$W/last.out"; }

# Two audio tracks: FLAC first, AAC second.
ff -f lavfi -i "sine=frequency=300:sample_rate=44100:duration=0.5" -i "$FIXTURES/stereo_44100.aac" \
  -map 0:a -map 1:a -c:a:0 flac -c:a:1 copy "$W/two.mkv"
check "first AAC track found behind a FLAC track" dec "$W/two.mkv" --order native -f s16le -o "$W/two.raw"
cmp -s "$W/two.raw" "$W/stereo_44100.adts.raw" && ok "... and it is the AAC track's PCM" || bad "two.mkv: wrong PCM"
check "--track 1 selects the AAC track" dec "$W/two.mkv" --track 1 -o "$W/two1.wav"
expect_exit 1 "--track 0 is FLAC" dec "$W/two.mkv" --track 0
expect_text "not AAC" "the message says the track is not AAC"
expect_exit 1 "--track 5 does not exist" dec "$W/two.mkv" --track 5
expect_text "no track 5" "the message names the missing track"

# No AAC track at all.
ff -f lavfi -i "sine=frequency=300:sample_rate=44100:duration=0.5" -c:a flac "$W/flac.mkv"
expect_exit 1 "a container without AAC" dec "$W/flac.mkv" -o "$W/none.wav"
expect_text "no AAC audio track" "the message says there is no AAC track"
[ ! -e "$W/none.wav" ] && ok "no output file made for it" || bad "an output file was made without audio"

# Truncated .m4a: without its index (moov written last) and with the index
# first but its media cut short.
size=$(wc -c <"$W/stereo_44100.m4a")
head -c $((size / 2)) "$W/stereo_44100.m4a" >"$W/cut.m4a"
expect_exit 1 "truncated .m4a (index lost)" dec "$W/cut.m4a"
expect_text "not a readable container" "the message says the container cannot be read"
ff -i "$FIXTURES/stereo_44100.aac" -c:a copy -movflags +faststart "$W/fast.m4a"
size=$(wc -c <"$W/fast.m4a")
head -c $((size * 2 / 3)) "$W/fast.m4a" >"$W/fastcut.m4a"
expect_exit 1 "truncated .m4a (media cut)" dec "$W/fastcut.m4a" -o "$W/fastcut.wav"
expect_text "truncated" "the message says the file is truncated"

# --gapless: a signal encoded straight into .m4a, whose edit list states
# the encoder delay and the length. For 44100 samples FFmpeg's muxer states
# the length exactly; for 44877 it states 44850 (its own rounding), which is
# all a reader can go by: the oracle there is what ffprobe reports.
for n in 44100 44877; do
  ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=2" -af "atrim=end_sample=$n" \
    -c:a aac -aac_pns 0 -b:a 128k "$W/gapless$n.m4a"
  stated=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 "$W/gapless$n.m4a")
  check "--gapless decodes ($n)" dec "$W/gapless$n.m4a" --gapless -o "$W/gapless$n.wav"
  got=$(pcm_frames "$W/gapless$n.wav")
  [ "$got" = "$stated" ] && ok "--gapless gives the stated length, $stated samples (original $n)" ||
    bad "--gapless gives $got samples; the container states $stated (original $n)"
  check "by default ($n)" dec "$W/gapless$n.m4a" -o "$W/default$n.wav"
  cmp -s "$W/default$n.wav" "$W/gapless$n.wav" && ok "... the same as --gapless" || bad "... not what --gapless writes"
  check "--no-gapless ($n)" dec "$W/gapless$n.m4a" --no-gapless -o "$W/full$n.wav"
  full=$(pcm_frames "$W/full$n.wav")
  [ "$full" -gt "$got" ] && ok "--no-gapless writes every decoded sample ($full)" || bad "--no-gapless: $full samples"
  # The gapless PCM is the full PCM without the encoder delay (FFmpeg's
  # encoder: 1024 samples) and the padding, and starts where FFmpeg's
  # decoder starts by the edit list (which trims no padding; noise
  # substitution is off, so that the two decoders agree sample by sample).
  check "the gapless PCM is the full PCM from sample 1024, $got samples" \
    pcmc cmp "$W/gapless$n.wav" "$W/full$n.wav" --skip-b 1024 --length-slack $((full - got - 1024))
  ff -i "$W/gapless$n.m4a" -c:a pcm_s16le "$W/gapless$n.ff.wav"
  ffn=$(pcm_frames "$W/gapless$n.ff.wav")
  check "the gapless PCM is FFmpeg's from the first sample, within 2 LSB" \
    pcmc cmp "$W/gapless$n.wav" "$W/gapless$n.ff.wav" --max-diff 2 --max-rms 0.1 --length-slack $((ffn - got))
done
[ "$(pcm_frames "$W/gapless44100.wav")" = 44100 ] && ok "--gapless restores exactly the original 44100 samples" ||
  bad "--gapless on 44100 samples gives $(pcm_frames "$W/gapless44100.wav")"
# A remuxed ADTS file carries no delay: --gapless changes nothing.
check "--gapless on a remuxed .m4a" dec "$W/stereo_44100.m4a" --gapless --order native -f s16le -o "$W/remux_gapless.raw"
cmp -s "$W/remux_gapless.raw" "$W/stereo_44100.adts.raw" && ok "... writes every sample" || bad "--gapless trimmed a file without delay"
# Matroska from FFmpeg states neither delay nor length: --gapless says so.
check "--gapless on an .mkv" dec "$W/stereo_44100.mkv" --gapless -o "$W/mkv_gapless.wav"
expect_text "states no encoder delay or length" "--gapless says there is nothing to go by"
finish
