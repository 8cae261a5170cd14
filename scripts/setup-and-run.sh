#!/bin/sh
# Sets up a Debian machine, builds the library and runs the main job on the
# bundled default: the built library is loaded and walked as a host would.
# Safe to run again.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
build/tests/aacd_load_check build/libaacd_wrap.so
