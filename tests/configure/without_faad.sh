#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Configures SOURCE in WORK as a machine without libfaad would: header and
# library searches see an empty root and no faad2 source is unpacked. Then
#  - by default configuring fails and the message names libfaad-dev and the
#    option that asks for the test core;
#  - with AACD_TEST_CORE=ON it configures (install rules and CMake package
#    included), and the wrapper links against the test core under the core's
#    name.
# Usage: without_faad.sh SOURCE WORK CC CXX
set -eu
[ $# = 4 ] || { echo "usage: $0 SOURCE WORK CC CXX" >&2; exit 2; }
src=$1 work=$2 cc=$3 cxx=$4
rm -rf "$work"
mkdir -p "$work/empty-root"

configure() { # BUILD_DIR [OPTION ...]
  dir=$1
  shift
  cmake -S "$src" -B "$dir" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_FIND_ROOT_PATH="$work/empty-root" \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DAACD_FAAD_SOURCE_DIR="$work/no-faad2-source" \
    -DAACD_BUILD_TESTS=OFF -DAACD_BUILD_TOOLS=OFF "$@" >"$dir.log" 2>&1
}

fail=0
if configure "$work/default"; then
  echo "without libfaad the configuration went through:"; cat "$work/default.log"; fail=1
else
  for want in "libfaad not found" "libfaad-dev" "-DAACD_TEST_CORE=ON"; do
    grep -qF -- "$want" "$work/default.log" ||
      { echo "the failed configuration does not say '$want':"; cat "$work/default.log"; fail=1; }
  done
fi

if ! configure "$work/test-core" -DAACD_TEST_CORE=ON; then
  echo "with AACD_TEST_CORE=ON the configuration failed:"; cat "$work/test-core.log"; fail=1
elif ! cmake --build "$work/test-core" --target aacd_wrap --parallel 2 >"$work/test-core-build.log" 2>&1; then
  echo "with AACD_TEST_CORE=ON the wrapper does not build:"; tail -n 30 "$work/test-core-build.log"; fail=1
else
  grep -qF "scriptable test core" "$work/test-core.log" ||
    { echo "the configuration does not say that the test core is linked"; fail=1; }
  [ -f "$work/test-core/testcore/lib_aac_dec_arm_elinux.so.3" ] ||
    { echo "no test core under the core's name in $work/test-core/testcore"; fail=1; }
fi
[ $fail = 0 ] && echo "without libfaad: refused by default, built with the test core"
exit $fail
