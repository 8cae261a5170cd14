#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# aacdec's output files: an output that is the input (by any path) is
# refused and the input kept; an output that cannot be written fails before
# decoding, naming no file as written; SIGINT and SIGTERM in mid-stream
# leave a WAV whose header states exactly the samples written, and aacdec
# exits as interrupted.
. "$(dirname "$0")/common.sh"
need_core

src="$FIXTURES/stereo_44100.aac"
cp "$src" "$W/in.aac"
ln -s "$W/in.aac" "$W/link.wav"
ln "$W/in.aac" "$W/hard.wav"
for out in "$W/in.aac" "$W/./in.aac" "$W/link.wav" "$W/hard.wav"; do
  expect_exit 2 "the input as output ($(basename "$out"))" dec "$W/in.aac" -o "$out"
  expect_text "is the input file" "... says the output is the input"
  cmp -s "$src" "$W/in.aac" && ok "... and the input is untouched" || { bad "the input was overwritten"; cp "$src" "$W/in.aac"; }
done
expect_exit 2 "standard output redirected onto the input" sh -c "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" \"$W/in.aac\" -o - -f s16le 1<>\"$W/in.aac\""
cmp -s "$src" "$W/in.aac" && ok "... and the input is untouched" || bad "the input was overwritten through standard output"

# Unwritable outputs: refused before any frame is decoded.
for out in /proc/version "$W/no-such-dir/out.wav"; do
  expect_exit 3 "an unwritable output ($out)" dec "$src" -o "$out"
  if grep -q "written:\|frames:" "$W/last.out"; then bad "... a summary was printed before the error"; else ok "... no summary, no file named as written"; fi
done
# Room for 10 KiB only (a file size limit): the write fails in mid-stream.
expect_exit 3 "an output that fills up in mid-stream" \
  sh -c "ulimit -f 20; trap '' XFSZ; $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress \"$src\" -o \"$W/full.wav\""
expect_text "writing PCM: File too large" "... names the error"
if grep -q "  written:" "$W/last.out"; then bad "... yet the summary says the file was written"; else ok "... and the summary does not call it written"; fi
mkdir -p "$W/ro"
if [ "$(id -u)" != 0 ]; then
  chmod 555 "$W/ro"
  expect_exit 3 "an output in a read-only directory" dec "$src" -o "$W/ro/out.wav"
fi

# Interrupted in mid-stream: the input comes through a pipe that stalls
# after 20000 bytes, so the signal arrives while aacdec waits for more.
dec "$src" -o "$W/full.wav" 2>/dev/null || bad "the fixture does not decode"
for sig in INT:130 TERM:143; do
  name=${sig%%:*}; want=${sig##*:}
  rm -f "$W/pipe" "$W/int.wav"
  mkfifo "$W/pipe"
  ( head -c 20000 "$src"; exec sleep 300 ) >"$W/pipe" &
  writer=$!
  $RUN "$AACDEC" --library "$AACD_LIBRARY" --no-progress "$W/pipe" -o "$W/int.wav" 2>"$W/int.err" &
  pid=$!
  i=0
  # Until the first samples are written (two minutes at most, a hang
  # guard, and not once aacdec has ended), then a moment more, so that the
  # signal most likely meets aacdec waiting for input; wherever it meets
  # it, aacdec must stop the same way.
  while [ $i -lt 1200 ] && kill -0 $pid 2>/dev/null && [ "$(wc -c <"$W/int.wav" 2>/dev/null || echo 0)" -le 80 ]; do
    sleep 0.1; i=$((i + 1))
  done
  sleep 0.3
  kill -"$name" $pid
  wait $pid
  rc=$?
  kill $writer 2>/dev/null
  wait $writer 2>/dev/null
  [ "$rc" = "$want" ] && ok "SIG$name: exit $rc" || { bad "SIG$name: exit $rc, wanted $want"; cat "$W/int.err"; }
  grep -q "interrupted by SIG$name" "$W/int.err" && ok "SIG$name: says it was interrupted" || bad "SIG$name: no message"
  size=$(wc -c <"$W/int.wav")
  declared=$(od -An -tu4 -j76 -N4 "$W/int.wav" | tr -d ' ')
  riff=$(od -An -tu4 -j4 -N4 "$W/int.wav" | tr -d ' ')
  [ "$declared" -gt 0 ] && [ $((declared + 80)) = "$size" ] && [ $((riff + 8)) = "$size" ] &&
    ok "SIG$name: the header states the $declared bytes written" ||
    bad "SIG$name: header states data $declared, RIFF $riff for a file of $size bytes"
  full=$(pcm_frames "$W/full.wav")
  got=$(pcm_frames "$W/int.wav")
  check "SIG$name: what was written is the start of the whole decode" \
    pcmc cmp "$W/int.wav" "$W/full.wav" --length-slack $((full - got))
done
finish
