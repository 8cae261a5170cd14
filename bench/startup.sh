#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# aacdec's start-up and footprint against faad, the program of the same
# FAAD2 that the stand-in core carries:
#   - instructions (callgrind) and peak resident memory of
#     `aacdec --version` against `faad -h`;
#   - the same for decoding the 2-second fixture to a WAV on /dev/null;
#   - decoding the fixture remuxed into an .m4a (aacdec loads its container
#     module there, and only there);
#   - peak resident memory decoding a 10-minute stereo file (made here with
#     ffmpeg, not committed), aacdec against faad.
# Figures only: nothing here fails on a number. Peak memory is read with
# wait4 in a small launcher compiled here; instructions with valgrind's
# callgrind.
#
# Usage: bench/startup.sh [--build DIR] [--minutes N]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
minutes=10
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --minutes) minutes=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--minutes N]" >&2; exit 2 ;;
  esac
  shift
done
aacdec=$build/tools/aacdec/aacdec
fixture=$root/tests/fixtures/stereo_44100.aac
work=$build/bench-work/startup
mkdir -p "$work"
for tool in valgrind faad ffmpeg cc; do
  command -v $tool >/dev/null || { echo "startup.sh: $tool is needed" >&2; exit 1; }
done
[ -x "$aacdec" ] || { echo "startup.sh: no $aacdec (build first)" >&2; exit 1; }

# instructions CMD...: callgrind's total of executed instructions.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$work/cg.err" || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.err" | tail -1
}

# peak_kib CMD...: the median peak resident set of 5 runs, in KiB, from
# wait4 in a small C launcher (a launcher of its own size: a forked copy of
# a bigger parent, such as a script interpreter, would count in the child's
# peak).
launcher=$work/peak_rss
if [ ! -x "$launcher" ]; then
  cat >"$work/peak_rss.c" <<'C'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    long peaks[5];
    for (int r = 0; r < 5; ++r) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execvp(argv[1], argv + 1);
            _exit(127);
        }
        struct rusage ru;
        int status;
        wait4(pid, &status, 0, &ru);
        peaks[r] = ru.ru_maxrss;
    }
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (peaks[j] < peaks[i]) { long t = peaks[i]; peaks[i] = peaks[j]; peaks[j] = t; }
    printf("%ld\n", peaks[2]);
    return argc > 1 ? 0 : 2;
}
C
  cc -O2 -o "$launcher" "$work/peak_rss.c"
fi
peak_kib() { "$launcher" "$@"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

row() { # name aacdec-cmd... -- faad-cmd...
  name=$1; shift
  a_cmd=""; while [ "$1" != "--" ]; do a_cmd="$a_cmd '$1'"; shift; done; shift
  f_cmd=""; for x in "$@"; do f_cmd="$f_cmd '$x'"; done
  ai=$(eval instructions $a_cmd); fi=$(eval instructions $f_cmd)
  am=$(eval peak_kib $a_cmd); fm=$(eval peak_kib $f_cmd)
  printf '%-26s %14s %14s %7s %10s %10s %7s\n' "$name" "$ai" "$fi" "$(ratio "$ai" "$fi")" "$am" "$fm" "$(ratio "$am" "$fm")"
}

printf '%-26s %14s %14s %7s %10s %10s %7s\n' "" "aacdec instr" "faad instr" "ratio" "aacdec KiB" "faad KiB" "ratio"
row "start-up (--version, -h)" "$aacdec" --version -- faad -h
row "2-second ADTS fixture" "$aacdec" -q "$fixture" -o /dev/null -- faad -q -o /dev/null "$fixture"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$fixture" -c:a copy "$work/stereo_44100.m4a"
row "the fixture as .m4a" "$aacdec" -q "$work/stereo_44100.m4a" -o /dev/null -- faad -q -o /dev/null "$work/stereo_44100.m4a"
long=$work/stereo_${minutes}min.aac
if [ ! -s "$long" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=$((minutes * 60))" -c:a aac -b:a 128k "$long"
fi
am=$(peak_kib "$aacdec" -q "$long" -o "$work/long.wav")
fm=$(peak_kib faad -q -o "$work/long_faad.wav" "$long")
printf '%-26s %14s %14s %7s %10s %10s %7s\n' "$minutes-minute ADTS file" "-" "-" "-" "$am" "$fm" "$(ratio "$am" "$fm")"
rm -f "$work/long.wav" "$work/long_faad.wav"
