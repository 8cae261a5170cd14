#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (-fno-sanitize-recover=all): any report ends
# the test that made it, and so fails this stage. Then the unit tests with
# ThreadSanitizer.
#   AACD_SANITIZER_CC=gcc|clang   compiler (default gcc)
#   AACD_JOBS=n                   build and test jobs (default nproc)
set -eu
cd "$(dirname "$0")/../.."

cc=${AACD_SANITIZER_CC:-gcc}
case $cc in
  clang*) cxx=$(echo "$cc" | sed 's/^clang/clang++/') ;;
  *) cxx=$(echo "$cc" | sed 's/gcc/g++/') ;;
esac
jobs=${AACD_JOBS:-$(nproc 2>/dev/null || echo 2)}
dir=build-sanitize-$cc

CC=$cc CXX=$cxx cmake -S . -B "$dir" -DAACD_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAACD_SANITIZE=address,undefined
cmake --build "$dir" -j "$jobs"

# The build must really be instrumented: a wrapper without ASan checks
# would pass every test below and prove nothing.
if ! nm -D "$dir/libaacd_wrap.so" | grep -q __asan_report; then
  echo "10-sanitizers: $dir/libaacd_wrap.so is not instrumented" >&2
  exit 1
fi

ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:detect_invalid_pointer_pairs=1
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS UBSAN_OPTIONS

# And a report must fail: a one-byte heap overflow built with the same
# flags has to end with an error.
canary=$dir/sanitizer_canary
printf '#include <stdlib.h>\nint main(int c, char **v) { (void)v; char *p = malloc(4); p[c + 3] = 1; free(p); return 0; }\n' >"$canary.c"
$cc -fsanitize=address,undefined -fno-sanitize-recover=all -g "$canary.c" -o "$canary"
if "$canary" 2>/dev/null; then
  echo "10-sanitizers: a heap overflow went unreported" >&2
  exit 1
fi

ctest --test-dir "$dir" --output-on-failure -j "$jobs"

# ThreadSanitizer over the unit tests, for the test that decodes on many
# instances from several threads at once.
tdir=build-tsan-$cc
CC=$cc CXX=$cxx cmake -S . -B "$tdir" -DAACD_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAACD_SANITIZE=thread
cmake --build "$tdir" -j "$jobs" --target aacd_unit_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tdir/tests/aacd_unit_tests" \
  --gtest_brief=1 >"$tdir/tsan.log" 2>&1 || { tail -60 "$tdir/tsan.log" >&2; echo "10-sanitizers: ThreadSanitizer failed" >&2; exit 1; }
tail -1 "$tdir/tsan.log"
echo "10-sanitizers: passed ($cc, address,undefined; thread)"
