#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up a Debian machine, builds the library, the stand-in core and
# aacdec, checks the built library as a host loads it, and decodes the
# bundled sample (two seconds of stereo AAC at 44100 Hz, ADTS) to WAV,
# printing aacdec's summary. Safe to run again.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
build/tests/aacd_load_check build/libaacd_wrap.so

sample=tests/fixtures/stereo_44100.aac
out=build/stereo_44100.wav
build/tools/aacdec/aacdec "$sample" -o "$out"
echo "decoded $sample to $out"
