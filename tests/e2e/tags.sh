#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Tags and cut ends in bare ADTS files, as users meet them: APEv2, ID3v1
# and ID3v2 tags at the end are skipped, not decoded as failed frames; a
# last frame cut short is a warning. Each gives exit 0 and FFmpeg's sample
# count, from a file in any buffer cut and, where a pipe can tell, from a
# pipe. An input that ends inside a tag says so. aacdec's memory stays
# bounded by its input pieces whatever a tag or container claims (under a
# virtual memory limit).
. "$(dirname "$0")/common.sh"
need_core
need_ffmpeg

# Samples per channel that FFmpeg decodes from FILE (stereo).
ff_samples() {
  n=$(ffmpeg -nostdin -v quiet -i "$1" -f s16le - 2>/dev/null | wc -c)
  echo $((n / 4))
}
summary_samples() { sed -n 's/.* \([0-9]*\) samples per channel.*/\1/p' "$W/last.out" | head -1; }

# file | what the summary names | also from a pipe
while IFS='|' read -r f words pipe; do
  [ -n "$f" ] || continue
  ffn=$(ff_samples "$FIXTURES/$f")
  for mode in "" "--framed" "--chunk 7" "--chunk random:3"; do
    expect_exit 0 "$f ${mode:-(reads)}" dec "$FIXTURES/$f" $mode -f s16le -o "$W/out.pcm"
    got=$(summary_samples)
    [ "$got" = "$ffn" ] && ok "... $got samples, as FFmpeg" || bad "... $got samples, FFmpeg $ffn"
    expect_text "0 failed" "... no failed frame"
  done
  expect_text "$words" "... the summary says '$words'"
  if [ "$pipe" = pipe ]; then
    expect_exit 0 "$f from a pipe" sh -c "cat \"$FIXTURES/$f\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress - -f s16le -o \"$W/out.pcm\""
    got=$(summary_samples)
    [ "$got" = "$ffn" ] && ok "... $got samples, as FFmpeg" || bad "... $got samples, FFmpeg $ffn"
  fi
done <<EOF_TABLE
tag_apev2_id3v1.aac|tags skipped: APEv2, ID3v1 (216 bytes)|pipe
tag_ape_footer.aac|tags skipped: APEv2 (56 bytes)|pipe
tag_id3v2_end.aac|tags skipped: ID3v2 (25 bytes)|pipe
tag_cut_id3v1.aac|the input ends inside a frame|
truncated.aac|the input ends inside a frame|pipe
EOF_TABLE

# Bytes between frames that are no tag reach the library as before, held
# or not: a pipe gives what the file gives (a run shorter and one longer
# than what the filter holds back).
for junk in 3000 100000; do
  { cat "$FIXTURES/stereo_44100.aac"; head -c $junk /dev/zero; cat "$FIXTURES/stereo_44100.aac"; } >"$W/junk.aac"
  dec "$W/junk.aac" -f s16le -o "$W/junk_file.pcm" >/dev/null 2>&1
  sh -c "cat \"$W/junk.aac\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress - -f s16le -o \"$W/junk_pipe.pcm\"" >/dev/null 2>&1
  [ -s "$W/junk_file.pcm" ] && cmp -s "$W/junk_file.pcm" "$W/junk_pipe.pcm" && ok "$junk bytes between frames: the same PCM from a pipe" ||
    bad "$junk bytes between frames: a pipe gives other PCM"
done

# Bytes before the first frame do not hide the tag at the end.
{ printf 'xyz'; cat "$FIXTURES/tag_id3v2_end.aac"; } >"$W/lead_junk.aac"
expect_exit 0 "junk in front, an ID3v2 tag at the end, from a pipe" \
  sh -c "cat \"$W/lead_junk.aac\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress - -f s16le -o /dev/null"
expect_text "tags skipped: ID3v2 (25 bytes)" "... the tag is skipped"

# Positions are the input's, tags counted: a cut behind a leading tag.
head -c 4000 "$FIXTURES/stereo_44100_id3.aac" >"$W/cut_id3.aac"
expect_exit 0 "a cut last frame behind an ID3v2 tag" dec "$W/cut_id3.aac" -o "$W/cut.wav"
expect_text "ends inside a frame (at byte 3870)" "... names the frame's position in the input"

# A cut last frame is a warning; --strict makes it a failure.
expect_exit 0 "a cut last frame" dec "$FIXTURES/truncated.aac" -o "$W/cut.wav"
expect_text "warning: the input ends inside a frame" "... is a warning"
expect_exit 1 "a cut last frame with --strict" dec "$FIXTURES/truncated.aac" --strict -o "$W/cut.wav"
expect_text "ends inside a frame (--strict)" "... says why it fails"

# The input ends inside a leading ID3v2 tag: said as it is, not as a frame.
{ printf 'ID3\003\000\000\000\006\030\066'; head -c 1000 /dev/zero; } >"$W/short_tag.aac"
expect_exit 1 "an input that ends inside an ID3v2 tag" dec "$W/short_tag.aac" -o "$W/x.wav"
expect_text "ends inside an ID3v2 tag (the tag at byte 0 claims 101440 bytes, 1010 were there)" "... says so"
if grep -q "inside a frame" "$W/last.out"; then bad "... and speaks of a frame"; else ok "... and not of a frame"; fi

# Memory: a 10-byte ID3v2 header claiming 64 MiB in front of 70 MB of ADTS
# on a pipe, framed and not; a header whose size bytes are not seven-bit
# (no tag for FFmpeg either); a container claiming a huge duration. A
# virtual memory limit fails a program that holds what a header claims.
# Sanitizer runtimes and emulators reserve far more address space than
# any limit could allow: not run there.
if [ -n "$RUN" ] || nm "$AACDEC" 2>/dev/null | grep -q __asan_init || ldd "$AACDEC" 2>/dev/null | grep -q 'lib[at]san'; then
  echo "note: memory limits not tried (sanitizer or emulator)"
else
  for i in 1 2 3 4 5 6 7 8; do cat "$FIXTURES/stereo_44100.aac"; done >"$W/x8.aac"
  { printf 'ID3\004\000\000\040\000\000\000'; i=0; while [ $i -lt 360 ]; do cat "$W/x8.aac"; i=$((i + 1)); done; } >"$W/id3_64m.aac"
  ffn=$(ff_samples "$W/id3_64m.aac")
  for mode in "--framed" ""; do
    expect_exit 0 "a 64 MiB ID3v2 claim on a pipe, --format adts ${mode:-unframed}, under 48 MB of address space" \
      sh -c "ulimit -v 49152; cat \"$W/id3_64m.aac\" | \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress - --format adts $mode -f s16le -o /dev/null"
    got=$(summary_samples)
    [ "$got" = "$ffn" ] && ok "... $got samples, as FFmpeg" || bad "... $got samples, FFmpeg $ffn"
  done
  # Not a tag: the ten bytes go to the library, which finds the frames
  # behind them. (FFmpeg's ADTS reader loses six frames to those bytes:
  # the count is that of the frames alone.)
  { printf 'ID3\004\000\000\377\377\377\377'; cat "$W/x8.aac"; } >"$W/id3_ff.aac"
  ffn=$(ff_samples "$W/x8.aac")
  expect_exit 0 "size bytes FF FF FF FF, --format adts --framed, under 48 MB" \
    sh -c "ulimit -v 49152; cat \"$W/id3_ff.aac\" | \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress - --format adts --framed -f s16le -o /dev/null"
  got=$(summary_samples)
  [ "$got" = "$ffn" ] && ok "... $got samples, as FFmpeg" || bad "... $got samples, FFmpeg $ffn"
  if [ "${CONTAINERS:-0}" = 1 ]; then
    # libavformat and its libraries map about 200 MB of address space.
    expect_exit 0 "a Matroska file claiming 3e9 s, under 400 MB" \
      sh -c "ulimit -v 409600; \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress \"$FIXTURES/mkv_duration_3e9s.mkv\" -f s16le -o /dev/null"
    expect_exit 0 "... and its --info" \
      sh -c "ulimit -v 409600; \"$AACDEC\" --library \"$AACD_LIBRARY\" --info \"$FIXTURES/mkv_duration_3e9s.mkv\""
    # An MP4 whose sample table claims a first sample of 256 MiB: the
    # packet holds what the file has (how the rest fares is the demuxer's
    # matter: exit 0 or 1, no abort).
    cp "$FIXTURES/he1_stereo_48000.m4a" "$W/big_sample.m4a"
    at=$(LC_ALL=C grep -obUaP 'stsz' "$W/big_sample.m4a" | head -1 | cut -d: -f1)
    printf '\020\000\000\000' | dd of="$W/big_sample.m4a" bs=1 seek=$((at + 16)) conv=notrunc 2>/dev/null
    check "an MP4 claiming a 256 MiB sample, under 400 MB" \
      sh -c "ulimit -v 409600; \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress \"$W/big_sample.m4a\" -f s16le -o /dev/null; [ \$? -le 1 ]"
  fi
fi

# The duration a container states is printed as stated, however long.
if [ "${CONTAINERS:-0}" = 1 ]; then
  expect_exit 0 "--info on a Matroska file claiming 3e9 s" dec --info "$FIXTURES/mkv_duration_3e9s.mkv"
  expect_text "^duration: 833333:20:00.000 (3000000000.000 s)" "... prints the duration it states"
fi
finish
