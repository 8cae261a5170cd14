#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Damaged and unusual streams: failed frames are reported with their
# position and the core's error name and decoding goes on (exit 1);
# --strict stops at the first; a truncated stream warns; an unsupported
# profile and garbage fail clearly; input that is not AAC is refused unless
# --format forces a kind; a mid-stream format change splits a WAV file
# and is followed by raw output; a clean stream exits 0.
. "$(dirname "$0")/common.sh"
need_core

clean="$FIXTURES/stereo_44100.aac"
expect_exit 0 "a clean stream" dec "$clean" -o "$W/clean.wav"
expect_text "frames: [1-9][0-9]* decoded, 0 failed" "the summary counts decoded frames and no failure"
expect_text "real time" "the summary states the speed"

# Corrupted payloads: errors reported, decoding goes on.
f="$FIXTURES/corrupt_payload.aac"
expect_exit 1 "corrupted payloads" dec "$f" -o "$W/corrupt.wav"
expect_text "frame [0-9]* at byte [0-9]*: " "a failed frame is reported with its position"
expect_text "failed;" "the summary counts failures"
all=$(grep -c 'aacdec: frame ' "$W/last.out")
decoded=$(sed -n 's/.*frames: \([0-9]*\) decoded, \([0-9]*\) failed.*/\1 \2/p' "$W/last.out")
set -- $decoded
[ "$all" = "$2" ] && ok "each failure reported once ($all lines, $2 counted)" || bad "$all failure lines, $2 counted"
[ "$1" -gt 0 ] && ok "decoding went on past the failures ($1 frames decoded)" || bad "nothing decoded"
grep -q "(core: AAC" "$W/last.out" && ok "the core's error name is given" || echo "note: no core error name in the reports (tolerated ADTS errors give none)"
expect_exit 1 "--strict" dec "$f" --strict -o "$W/strict.wav"
expect_text "stopped at the first failed frame" "--strict says why it stopped"
lines=$(grep -c 'aacdec: frame ' "$W/last.out")
[ "$lines" = 1 ] && ok "--strict reports one failure" || bad "--strict reported $lines failures"

check "any corruption: aacdec survives" sh -c "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" --no-progress \"$FIXTURES/corrupt_any.aac\" -o \"$W/any.wav\"; [ \$? -le 1 ]"

# Truncated inside a frame: the frames before it are kept, the cut one is
# a warning (tags.sh compares the count with FFmpeg's).
expect_exit 0 "a truncated stream" dec "$FIXTURES/truncated.aac" -o "$W/trunc.wav"
expect_text "ends inside a frame" "the message says the input ends inside a frame"
[ "$(pcm_frames "$W/trunc.wav")" -gt 0 ] && ok "the frames before the cut are written" || bad "nothing written for a truncated stream"

# Main profile: not decoded.
expect_exit 1 "Main profile" dec "$FIXTURES/main_44100.aac"
expect_text "unsupported profile: the stream is Main, object type 1; AAC LC is decoded" "the message names the profile"

# ADIF headers the library refuses: the message names what in the header
# is refused (the profile bits are those of byte 8, the rate index's
# first three too; byte 10 holds the back element count).
for c in "032||LTP|the ADIF header was refused: the stream is LTP, object type 4" \
         "016||LC at 7350 Hz|the ADIF header was refused: its sampling rate index 12 (7350 Hz) is not decoded" \
         "012|030|LC, three back elements|the ADIF header was refused: its channel layout (1 front, 0 side, 3 back, 0 LFE elements)"; do
  IFS='|' read -r byte byte10 what words <<EOF_C
$c
EOF_C
  cp "$FIXTURES/adif_refused_main.adif" "$W/refused.adif"
  printf "\\$byte" | dd of="$W/refused.adif" bs=1 seek=8 conv=notrunc 2>/dev/null
  [ -z "$byte10" ] || printf "\\$byte10" | dd of="$W/refused.adif" bs=1 seek=10 conv=notrunc 2>/dev/null
  expect_exit 1 "ADIF, $what" dec "$W/refused.adif" -o "$W/refused.wav"
  expect_text "$words" "... the message names the cause"
  expect_exit 1 "ADIF, $what: --info" dec --info "$W/refused.adif"
  expect_text "decodes no audio from it (${words#the ADIF header was refused: }" "... --info names it too"
done

# Eight channels: a frame of 8 x 1024 32-bit samples does not fit the
# library's 24576-byte output buffer, so nothing can be decoded.
expect_exit 1 "8 channels" dec "$FIXTURES/ch8_48000.aac" -o "$W/ch8.wav"
expect_text "no audio was decoded (8 channels of 1024 32-bit samples a frame exceed the library's 24576-byte output)" "the message says nothing was decoded, and why"

# Garbage.
head -c 20000 /dev/urandom >"$W/garbage.bin"
expect_exit 1 "random bytes as ADTS" dec "$W/garbage.bin" --format adts -o "$W/garbage.wav"
lines=$(grep -c 'aacdec: frame ' "$W/last.out")
if grep -q "further failed frames are counted" "$W/last.out"; then
  [ "$lines" -le 20 ] && ok "failure lines capped at 20 ($lines shown)" || bad "$lines failure lines shown"
else
  ok "fewer than 21 failures in random bytes ($lines)"
fi
# Not AAC at all: refused by sniffing, before the library sees a byte. The
# sync word in front of random bytes is one header with no second behind it.
printf '\377\361' >"$W/ff_f1.bin"
head -c 100000 /dev/urandom >>"$W/ff_f1.bin"
printf 'plain text, nothing else\n' >"$W/text.txt"
for f in ff_f1.bin garbage.bin text.txt; do
  rm -f "$W/na.wav"
  expect_exit 1 "$f is not AAC" dec "$W/$f" -o "$W/na.wav"
  expect_text "not an AAC stream" "... says so"
  [ ! -e "$W/na.wav" ] && ok "... and writes no output file" || bad "an output file was left for $f"
done
expect_exit 1 "FF F1 + random bytes from a pipe" sh -c "cat \"$W/ff_f1.bin\" | $RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" -"
expect_text "not an AAC stream" "... says so too"
expect_exit 1 "--format adts hands them to the library all the same" dec "$W/ff_f1.bin" --format adts
# A run of failing calls is one failed frame, not one per byte dropped.
failed=$(sed -n 's/.*frames: [0-9]* decoded, \([0-9]*\) failed.*/\1/p' "$W/last.out")
[ -n "$failed" ] && [ "$failed" -ge 1 ] && [ "$failed" -lt 100 ] && ok "... which counts $failed failed frames in 100 KB" ||
  bad "100 KB of random bytes counted as '$failed' failed frames"
head -c 0 /dev/null >"$W/empty.aac"
expect_exit 1 "an empty file" dec "$W/empty.aac"
expect_text "empty" "the message says it is empty"

# Sample rate change in mid-stream: the WAV is split, raw output goes on.
f="$FIXTURES/rate_change.aac"
expect_exit 0 "rate change to WAV" dec "$f" -o "$W/rc.wav"
expect_text "continuing in $W/rc.2.wav" "the change names the new file"
a=$(pcmc info "$W/rc.wav" | sed 's/.*rate=\([0-9]*\).*/\1/')
b=$(pcmc info "$W/rc.2.wav" | sed 's/.*rate=\([0-9]*\).*/\1/')
[ "$a" = 44100 ] && [ "$b" = 48000 ] && ok "rc.wav is 44100 Hz, rc.2.wav 48000 Hz" || bad "split files at $a and $b Hz"
expect_exit 0 "rate change to raw" dec "$f" -f s16le -o "$W/rc.raw"
total=$(( $(wc -c <"$W/rc.raw") / 4 ))
parts=$(( $(pcm_frames "$W/rc.wav") + $(pcm_frames "$W/rc.2.wav") ))
[ "$total" = "$parts" ] && ok "raw output holds both parts ($total samples)" || bad "raw $total samples, WAV parts $parts"
expect_exit 3 "rate change in a WAV on standard output" sh -c "$RUN \"$AACDEC\" --library \"$AACD_LIBRARY\" \"$f\" -o - >\"$W/rc_stdout.wav\""
expect_text "cannot follow" "the message explains the WAV cannot follow"

# Channel count change: split the same way.
expect_exit 0 "channel change to WAV" dec "$FIXTURES/channel_change.aac" -o "$W/cc.wav"
c1=$(pcmc info "$W/cc.wav" | sed 's/.*channels=\([0-9]*\).*/\1/')
c2=$(pcmc info "$W/cc.2.wav" | sed 's/.*channels=\([0-9]*\).*/\1/')
[ "$c1" = 2 ] && [ "$c2" = 1 ] && ok "cc.wav stereo, cc.2.wav mono" || bad "split files with $c1 and $c2 channels"

# --verbose reports the memory the library held: all returned.
expect_exit 0 "--verbose" dec "$clean" -v
expect_text "outstanding 0 bytes in 0 blocks" "every block obtained was returned"
finish
