#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# aacdec reads its input once: standard input and a named pipe give the
# same PCM as the file for every stream kind (ADTS, ADIF, raw frames, an
# .m4a and an MPEG-TS container); a container whose index lies behind its
# media cannot be read from a pipe and says so instead of hanging.
. "$(dirname "$0")/common.sh"
need_core

# same_pcm NAME FILE [options]: the file, standard input and a named pipe.
same_pcm() {
  name=$1; f=$2; shift 2
  if ! dec "$f" "$@" --order native -f s16le -o "$W/$name.file.raw" 2>"$W/err" || [ ! -s "$W/$name.file.raw" ]; then
    bad "$name: the file does not decode"; tail -3 "$W/err"; return
  fi
  dec - "$@" --order native -f s16le -o "$W/$name.stdin.raw" <"$f" 2>"$W/err"
  cmp -s "$W/$name.file.raw" "$W/$name.stdin.raw" && ok "$name from standard input: the file's PCM" ||
    { bad "$name from standard input differs"; tail -3 "$W/err"; }
  rm -f "$W/pipe"
  mkfifo "$W/pipe"
  cat "$f" >"$W/pipe" &
  timeout 60 $RUN "$AACDEC" --library "$AACD_LIBRARY" --no-progress "$W/pipe" "$@" --order native -f s16le \
    -o "$W/$name.fifo.raw" 2>"$W/err"
  rc=$?
  wait
  [ $rc -ne 124 ] && cmp -s "$W/$name.file.raw" "$W/$name.fifo.raw" && ok "$name from a named pipe: the file's PCM" ||
    { bad "$name from a named pipe (exit $rc)"; tail -3 "$W/err"; }
}

same_pcm adts "$FIXTURES/stereo_44100.aac"
same_pcm id3 "$FIXTURES/stereo_44100_id3.aac"
same_pcm adif "$FIXTURES/stereo_44100.adif"
same_pcm raw "$FIXTURES/stereo_44100.raw" --asc "$(cat "$FIXTURES/stereo_44100.raw.asc")"

if [ "${CONTAINERS:-0}" = 1 ]; then
  need_ffmpeg
  ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
  ff -i "$FIXTURES/stereo_44100.aac" -c:a copy -movflags +faststart "$W/fast.m4a"
  ff -i "$FIXTURES/stereo_44100.aac" -c:a copy "$W/x.ts"
  same_pcm m4a "$W/fast.m4a"
  same_pcm ts "$W/x.ts"
  cmp -s "$W/adts.file.raw" "$W/m4a.stdin.raw" && ok "the .m4a on standard input is the ADTS file's PCM" ||
    bad "the .m4a on standard input differs from the ADTS file"
  # moov written last, behind more media than libavformat buffers: going
  # back to the media needs a seek that a pipe cannot make.
  ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" -c:a aac -b:a 128k "$W/tail.m4a"
  expect_exit 1 "an .m4a with its index at the end, from a pipe" \
    sh -c "cat \"$W/tail.m4a\" | timeout 60 $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" -"
  expect_text "a pipe cannot go back" "the message says why a pipe cannot carry it"
  check "... and the same file decodes from standard input redirected from it" dec - <"$W/tail.m4a"
else
  echo "note: containers not tried (aacdec built without container support)"
fi
finish
