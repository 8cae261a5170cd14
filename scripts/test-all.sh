#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up a Debian machine and runs every test: the warning-clean build and
# its CTest suite, then each stage in scripts/ci/ in name order (sanitizers,
# AArch64 under qemu, fuzzing smoke runs, ...). Safe to run again.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --cross

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-ci -DAACD_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-ci -j "$jobs"
ctest --test-dir build-ci --output-on-failure -j "$jobs"

for stage in scripts/ci/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $stage"
  sh "$stage"
done
echo "all tests passed"
