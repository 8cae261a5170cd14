# SPDX-License-Identifier: GPL-2.0-or-later
# Shared helpers of the end-to-end scripts (sourced, POSIX sh).
# Environment (set by CTest): AACDEC, AACD_LIBRARY, PCM_COMPARE,
# FAAD_REFERENCE, FIXTURES, REAL_CORE, E2E_WORK, E2E_RUN (emulator prefix),
# CONTAINERS (1 when aacdec reads containers).
set -u

: "${AACDEC:?}" "${PCM_COMPARE:?}" "${E2E_WORK:?}"
FIXTURES=${FIXTURES:-}
FAAD_REFERENCE=${FAAD_REFERENCE:-}
# Cross builds run target programs through an emulator (qemu-user).
RUN=${E2E_RUN:-}
SCRIPT=$(basename "$0" .sh)
W="$E2E_WORK/$SCRIPT"
rm -rf "$W"
mkdir -p "$W"

failures=0
checks=0

ok() { checks=$((checks + 1)); echo "ok   - $*"; }
bad() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL - $*"; }

# check "description" command...: the command must succeed.
check() {
  d=$1; shift
  if "$@" >"$W/last.out" 2>&1; then ok "$d"; else bad "$d"; sed 's/^/       /' "$W/last.out" | tail -20; fi
}

# expect_exit CODE "description" command...: the command must exit with CODE.
expect_exit() {
  want=$1; d=$2; shift 2
  "$@" >"$W/last.out" 2>&1
  got=$?
  if [ "$got" = "$want" ]; then ok "$d (exit $got)"; else bad "$d: exit $got, wanted $want"; sed 's/^/       /' "$W/last.out" | tail -20; fi
}

# expect_text PATTERN "description": the last command's output holds PATTERN.
expect_text() {
  if grep -q -- "$1" "$W/last.out"; then ok "$2"; else bad "$2: no '$1' in"; sed 's/^/       /' "$W/last.out" | tail -20; fi
}

finish() {
  echo "$SCRIPT: $((checks - failures)) passed, $failures failed"
  [ "$failures" = 0 ]
  exit $?
}

# Skips the script (CTest SKIP) unless the stand-in core is built: with the
# scriptable test core nothing real can be decoded.
need_core() {
  if [ "${REAL_CORE:-0}" != 1 ]; then
    echo "SKIP: the stand-in AAC core is not built (libfaad missing?); nothing real to decode"
    exit 77
  fi
}

need_reference() {
  need_core
  if [ -z "$FAAD_REFERENCE" ] || [ ! -x "$FAAD_REFERENCE" ]; then
    echo "FAIL: the reference decoder (tests/reference) is not built although the core is"
    exit 1
  fi
}

need_ffmpeg() {
  if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "FAIL: ffmpeg is not installed (scripts/install-deps.sh installs it)"
    exit 1
  fi
}

# Skips (a cross build without the target's libavformat) or fails unless
# aacdec reads containers.
need_containers() {
  if [ "${CONTAINERS:-0}" != 1 ]; then
    if [ "${CROSS:-0}" = 1 ]; then
      echo "SKIP: this cross build of aacdec has no libavformat for the target (containers are left out)"
      exit 77
    fi
    echo "FAIL: aacdec was built without libavformat (scripts/install-deps.sh installs libavformat-dev)"
    exit 1
  fi
}

# aacdec with the built library.
dec() { $RUN "$AACDEC" --library "$AACD_LIBRARY" --no-progress "$@"; }

# Reference decode: FAAD2 on the whole file, raw s16le in FAAD2's channel
# order (AAC's own: centre first).
ref_decode() { $RUN "$FAAD_REFERENCE" "$1" "$2" >/dev/null; }

# The PCM compare tool.
pcmc() { $RUN "$PCM_COMPARE" "$@"; }

# make_adts OUT RATE CHANNELS SECONDS [extra ffmpeg output options]: one
# steady tone per channel (different per channel), encoded by FFmpeg's AAC
# encoder to ADTS. CHANNELS is 1, 2, 6 or 8.
make_adts() {
  out=$1; rate=$2; chans=$3; secs=$4; shift 4
  expr=""; i=0
  while [ $i -lt "$chans" ]; do
    expr="${expr:+$expr|}0.3*sin(2*PI*$((220 + 110 * i))*t)"
    i=$((i + 1))
  done
  case $chans in 1) layout=mono ;; 2) layout=stereo ;; 6) layout=5.1 ;; 8) layout=7.1 ;; *) return 1 ;; esac
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=$expr:s=$rate:d=$secs:c=$layout" \
    -c:a aac -b:a $((64 * chans))k "$@" -f adts "$out"
}

# pcm_frames FILE.wav: frames in a WAV file.
pcm_frames() { pcmc info "$1" | sed 's/.*frames=//'; }
