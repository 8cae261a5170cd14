#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Configures and builds the consumer project (consumer/) in WORK, then runs
# its programs: the check that a CMake host can use aacd as a subdirectory of
# its own build or as an installed package.
# Usage: consumer_check.sh MODE WORK WHERE [EMULATOR ...]
#   MODE   subdirectory (WHERE is the aacd source tree) or package (WHERE is
#          an install prefix)
#   env CC, CXX, TOOLCHAIN (a toolchain file, or empty), CHECK_CFLAGS (extra
#       flags for the program, e.g. sanitizers), LIBRARY_PATH_EXTRA (where
#       the core is found when it is not beside the wrapper, or empty)
set -euf
[ $# -ge 3 ] || { echo "usage: $0 MODE WORK WHERE [EMULATOR ...]" >&2; exit 2; }
mode=$1 work=$2 where=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

# Added as a subdirectory, aacd is also asked for its programs (aacdec, the
# plugin, the benchmarks), but has no install rules (AACD_INSTALL is off
# there by default): installing the host's build must install nothing.
case "$mode" in
  subdirectory) located="-DAACD_SOURCE_DIR=$where -DAACD_BUILD_TOOLS=ON" ;;
  package) located="-DCMAKE_PREFIX_PATH=$where" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
toolchain=""
[ -z "${TOOLCHAIN:-}" ] || toolchain="-DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN"
# CHECK_CFLAGS may hold linker options (a sanitizer runtime's rpath): the
# compiler gets only the -f options, the linker all of them.
compile_flags=""
for w in ${CHECK_CFLAGS:-}; do
  case $w in -f*) compile_flags="$compile_flags $w" ;; esac
done
link_flags="${CHECK_CFLAGS:-}"
[ -z "${LIBRARY_PATH_EXTRA:-}" ] || link_flags="$link_flags -Wl,-rpath-link,$LIBRARY_PATH_EXTRA"

rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC2086  # $located and $toolchain are split into options
if ! cmake -S "$here/consumer" -B "$work" -DAACD_CONSUMER_MODE="$mode" $located $toolchain \
    -DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
    -DCMAKE_C_FLAGS="$compile_flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "consumer ($mode): configure failed"
  exit 1
fi
if ! cmake --build "$work" --target consumer host_consumer --parallel 2 > "$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "consumer ($mode): build failed"
  exit 1
fi

if [ "$mode" = subdirectory ]; then
  if ! cmake --install "$work" --prefix "$work/prefix" > "$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "consumer ($mode): cmake --install failed"
    exit 1
  fi
  installed=$(find "$work/prefix" ! -type d 2>/dev/null || true)
  if [ -n "$installed" ]; then
    echo "consumer ($mode): aacd installed files without AACD_INSTALL:"
    echo "$installed"
    exit 1
  fi
fi

# The loader finds the wrapper where the build or the install put it, by
# the run path CMake gives the program (the directory of each library it
# links) and the wrapper's own to its core: no LD_LIBRARY_PATH, but for a
# core that is not beside the wrapper.
case "$mode" in
  subdirectory) want="$work/aacd/libaacd_wrap.so" ;;
  package) want=$(find "$where" -name libaacd_wrap.so | head -n 1) ;;
esac
[ -f "$want" ] || { echo "consumer ($mode): no libaacd_wrap.so at $want"; exit 1; }
if [ -n "${LIBRARY_PATH_EXTRA:-}" ]; then
  run() { env LD_LIBRARY_PATH="$LIBRARY_PATH_EXTRA" "$@"; }
else
  run() { env -u LD_LIBRARY_PATH "$@"; }
fi
run "$@" "$work/consumer" || {
  echo "consumer ($mode): the program failed"; exit 1; }
run "$@" "$work/host_consumer" "$want" || {
  echo "consumer ($mode): the host-side program failed"; exit 1; }
echo "consumer ($mode): passed"
