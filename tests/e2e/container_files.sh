#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Containers as real files come (fixtures of scripts/make-container-fixtures.sh),
# each judged by FFmpeg's decode of the same file:
#  - the window the stream states is what is written by default (an MP4's
#    edit list that ends early, iTunSMPB without an edit list, FAAC's
#    encoder delay), --no-gapless writes every decoded sample, and the
#    kept PCM is the full decode's from the stated start;
#  - a cut MPEG-TS keeps the whole frames of its last packet;
#  - an MP4 without codec data decodes from its sample entry and first frame;
#  - encrypted tracks and AAC Main are refused at once with their reason;
#  - probing (a TS with damaged video, an MP4 without codec data with
#    damaged media) runs no FFmpeg decoder;
#  - the element drops FAAC's delay as avdec_aac does.
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg
need_containers
F=$FIXTURES
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# ff_frames FILE: samples per channel of FFmpeg's decode (mono output).
ff_frames() { echo $(($(ffmpeg -nostdin -v quiet -i "$1" -map 0:a:0 -ac 1 -f s16le - | wc -c) / 2)); }
frames_of() { pcm_frames "$1"; }

# Reference PCM: the bare ADTS stream the .m4a and .ts files were made from.
dec "$F/mono_22050.aac" -o "$W/adts.wav" 2>/dev/null || bad "mono_22050.aac: decode failed"

# An edit list ending at 400 ms, inside the 9th of 12 packets: the stated
# 8820 samples by default, all 12 packets with --no-gapless; never a
# truncated file. FFmpeg keeps the 9th packet whole (9216).
f=$F/mono_22050_early_edit.m4a
stated=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 "$f")
for opt in "" --gapless; do
  check "early edit list${opt:+ $opt}: exit 0" dec "$f" $opt -o "$W/early.wav"
  if grep -q "truncated" "$W/last.out"; then bad "... but it speaks of a truncated file"; else ok "... no word of a truncated file"; fi
  got=$(frames_of "$W/early.wav")
  [ "$got" = "$stated" ] && ok "... the edit list's $stated samples (FFmpeg: $(ff_frames "$f"), its last packet whole)" ||
    bad "... $got samples; the edit list states $stated"
done
check "early edit list --no-gapless: exit 0" dec "$f" --no-gapless -o "$W/early_all.wav"
check "... every packet, the ADTS stream's PCM" pcmc cmp "$W/early_all.wav" "$W/adts.wav" --max-diff 0
check "... and the default output is its first $stated samples" \
  pcmc cmp "$W/early.wav" "$W/early_all.wav" --max-diff 0 --length-slack $((12288 - stated))

# iTunSMPB, no edit list: 1024 samples of delay, 6615 of signal. FFmpeg
# drops the delay but keeps the padding.
f=$F/mono_22050_itunsmpb.m4a
check "iTunSMPB: exit 0" dec "$f" -o "$W/smpb.wav"
got=$(frames_of "$W/smpb.wav")
[ "$got" = 6615 ] && ok "... the tag's 6615 samples" || bad "... $got samples, the tag states 6615"
check "... --no-gapless" dec "$f" --no-gapless -o "$W/smpb_all.wav"
all=$(frames_of "$W/smpb_all.wav")
check "... the kept PCM is the full decode's from sample 1024" \
  pcmc cmp "$W/smpb.wav" "$W/smpb_all.wav" --skip-b 1024 --max-diff 0 --length-slack $((all - 1024 - 6615))
ff -i "$f" -c:a pcm_s16le "$W/smpb.ff.wav"
ffn=$(frames_of "$W/smpb.ff.wav")
check "... and FFmpeg's from its first sample, within 2 LSB (FFmpeg: $ffn, padding kept)" \
  pcmc cmp "$W/smpb.wav" "$W/smpb.ff.wav" --max-diff 2 --max-rms 0.1 --length-slack $((ffn - 6615))

# FAAC's signature: one frame of delay dropped, as FFmpeg does, in ADTS at
# any cut, framed, and remuxed into MP4 and MPEG-TS.
f=$F/mono_22050_faac.aac
ff -i "$f" -c:a copy "$W/faac.m4a"
ff -i "$f" -c:a copy "$W/faac.ts"
ff -i "$f" -c:a pcm_s16le "$W/faac.ff.wav"
want=$(frames_of "$W/faac.ff.wav")
for run in "$f" "$f --chunk 100" "$f --framed" "$W/faac.m4a" "$W/faac.ts"; do
  check "FAAC: $(basename "$run")" dec $run -o "$W/faac.wav"
  got=$(frames_of "$W/faac.wav")
  [ "$got" = "$want" ] && ok "... FFmpeg's $want samples" || bad "... $got samples, FFmpeg $want"
  check "... FFmpeg's PCM from the first sample, within 2 LSB" pcmc cmp "$W/faac.wav" "$W/faac.ff.wav" --max-diff 2 --max-rms 0.1
done
check "FAAC --no-gapless" dec "$f" --no-gapless -o "$W/faac_all.wav"
check "... keeps the delay: the plain stream's PCM" pcmc cmp "$W/faac_all.wav" "$W/adts.wav" --max-diff 0

# A cut last MPEG-TS packet: its whole ADTS frames decode, the cut one is a
# warning; FFmpeg's count.
f=$F/mono_22050_cut.ts
check "cut MPEG-TS: exit 0" dec "$f" -o "$W/cut.wav"
expect_text "ends inside an ADTS frame" "... the cut frame is reported"
got=$(frames_of "$W/cut.wav")
want=$(ff_frames "$f")
[ "$got" = "$want" ] && ok "... FFmpeg's $want samples" || bad "... $got samples, FFmpeg $want"
check "... the ADTS stream's first $got samples" pcmc cmp "$W/cut.wav" "$W/adts.wav" --max-diff 0 --length-slack $((12288 - got))

# An MP4 sample entry without codec data, stating 2 channels for a mono
# stream: decoded as raw frames, mono from the first frame.
f=$F/mono_22050_no_esds.m4a
check "MP4 without codec data: exit 0" dec "$f" -o "$W/noesds.wav"
check "... the ADTS stream's PCM" pcmc cmp "$W/noesds.wav" "$W/adts.wav" --max-diff 0
want=$(ff_frames "$f")
[ "$(frames_of "$W/noesds.wav")" = "$want" ] && ok "... FFmpeg's $want samples" || bad "... FFmpeg gives $want samples"

# Refused before any decoding, no output file made.
for c in "mono_8000_cenc.m4a:scheme 'cenc'" "mono_8000_cbcs.m4a:scheme 'cbcs'" "mono_22050_main.m4a:AAC Main"; do
  name=${c%%:*} why=${c#*:}
  rm -f "$W/refused.wav"
  expect_exit 1 "$name is refused" dec "$F/$name" -o "$W/refused.wav"
  expect_text "$why" "... naming $why"
  if grep -q "frame" "$W/last.out"; then bad "... after decoding frames"; else ok "... before any frame"; fi
  [ ! -e "$W/refused.wav" ] && ok "... no output file" || bad "... an output file was made"
done

# A TS with damaged H.264 beside the AAC: probing runs no decoder (FFmpeg's
# would print its complaints), the audio is FFmpeg's.
f=$F/av_damaged_video.ts
check "damaged video beside AAC: exit 0" dec "$f" -o "$W/av.wav"
if grep -q '^\[' "$W/last.out"; then bad "... libavcodec spoke:"; grep '^\[' "$W/last.out" | head -3; else ok "... no FFmpeg decoder spoke"; fi
want=$(ff_frames "$f")
[ "$(frames_of "$W/av.wav")" = "$want" ] && ok "... FFmpeg's $want samples" || bad "... FFmpeg gives $want samples"

# The same for an MP4 without codec data whose media is damaged: nothing
# but the library decodes it; every frame fails (exit 1), nothing aborts.
f=$F/mono_22050_no_esds_damaged.m4a
expect_exit 1 "damaged MP4 without codec data: its frames fail in the library" dec "$f" -o "$W/dmg.wav"
if grep -q '^\[' "$W/last.out"; then bad "... libavcodec spoke:"; grep '^\[' "$W/last.out" | head -3; else ok "... no FFmpeg decoder spoke"; fi

# The element beside avdec_aac on FAAC's stream, ADTS and MP4 (not in a
# sanitizer build: gst-launch-1.0 cannot load an instrumented plugin; the
# element's own tests run there with the runtime preloaded).
plugin=${BUILD_DIR:-}/gst/libgstaacd.so
if [ -f "$plugin" ] && ! grep -q __asan_init "$plugin" && command -v gst-launch-1.0 >/dev/null &&
   gst-inspect-1.0 avdec_aac >/dev/null 2>&1 && [ "${CROSS:-0}" != 1 ]; then
  for src in "$F/mono_22050_faac.aac:aacparse" "$W/faac.m4a:qtdemux ! aacparse"; do
    file=${src%%:*} demux=${src#*:}
    for d in aacddec avdec_aac; do
      GST_PLUGIN_PATH=$BUILD_DIR/gst gst-launch-1.0 -q filesrc location="$file" ! $demux ! $d ! audioconvert dithering=none noise-shaping=none ! \
        audio/x-raw,format=S16LE,channels=1 ! wavenc ! filesink location="$W/$d.wav" >"$W/gst.out" 2>&1 ||
        { bad "gst-launch with $d failed"; cat "$W/gst.out"; }
    done
    a=$(frames_of "$W/aacddec.wav") b=$(frames_of "$W/avdec_aac.wav")
    [ "$a" = "$b" ] && [ "$a" = "$(frames_of "$W/faac.ff.wav")" ] &&
      ok "element on $(basename "$file"): avdec_aac's $b samples" || bad "element on $(basename "$file"): $a samples, avdec_aac $b"
    check "... within 2 LSB of avdec_aac" pcmc cmp "$W/aacddec.wav" "$W/avdec_aac.wav" --max-diff 2 --max-rms 0.1
  done
else
  echo "note: the element (uninstrumented) or avdec_aac is not available; the element's FAAC check is left out"
fi
finish
