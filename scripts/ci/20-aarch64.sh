#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# AArch64 stage: cross-builds everything (wrapper, cores, tools, tests) for
# aarch64-linux-gnu with -Werror, runs the whole CTest suite under qemu-user,
# then checks the built library: machine AArch64, exports identical to the
# x86_64 build, DT_NEEDED only libc and the core, entry point _start.
# Needs scripts/install-deps.sh --cross. Safe to run again.
set -eu
cd "$(dirname "$0")/../.."

jobs=${AACD_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-aarch64
host_build=${AACD_HOST_BUILD:-build-ci}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DAACD_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

# Each emulated test pays for qemu's start-up and code translation: run them in parallel.
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
echo "aarch64: emulated suite took $(( $(date +%s) - start )) s with -j $jobs"

READELF=aarch64-linux-gnu-readelf sh tests/check_library.sh --machine AArch64 "$build/libaacd_wrap.so"
# The stand-in core and aacdec must have been built (a missing libfaad-dev:arm64
# would leave only the test core, and the decoding tests would skip), and
# built for the target.
for f in "$build/core/lib_aac_dec_arm_elinux.so.3" "$build/tools/aacdec/aacdec"; do
  if [ ! -f "$f" ]; then
    echo "aarch64: $f was not built" >&2
    exit 1
  fi
  machine=$(aarch64-linux-gnu-readelf -h -W "$f" | sed -n 's/^ *Machine: *//p')
  if [ "$machine" != AArch64 ]; then
    echo "aarch64: $f is built for $machine" >&2
    exit 1
  fi
  echo "aarch64: $f is AArch64"
done
# The x86_64 wrapper and core to compare with: CI's host build, configured
# here when absent and brought up to date (nothing to do after test-all.sh).
if [ ! -f "$host_build/CMakeCache.txt" ]; then
  cmake -S . -B "$host_build" -DAACD_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$host_build" -j "$jobs" --target aacd_wrap
READELF_A=readelf READELF_B=aarch64-linux-gnu-readelf \
  sh tests/compare_exports.sh "$host_build/libaacd_wrap.so" "$build/libaacd_wrap.so"
# The stand-in core offers the same four functions on both machines.
READELF_A=readelf READELF_B=aarch64-linux-gnu-readelf \
  sh tests/compare_exports.sh "$host_build/core/lib_aac_dec_arm_elinux.so.3" "$build/core/lib_aac_dec_arm_elinux.so.3"
