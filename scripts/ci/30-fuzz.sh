#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Fuzzing smoke runs: builds the libFuzzer targets with clang (ASan+UBSan)
# and runs each for a bounded time from its committed seed corpus. Any
# crash, sanitizer report, broken invariant, leak or hang fails the stage.
#   AACD_FUZZ_SECONDS=n   seconds per target (default 50)
#   AACD_JOBS=n           build jobs (default nproc)
# Longer runs: see the README (fuzzing).
set -eu
cd "$(dirname "$0")/../.."

seconds=${AACD_FUZZ_SECONDS:-50}
jobs=${AACD_JOBS:-$(nproc 2>/dev/null || echo 2)}
dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$dir" -DAACD_FUZZ=ON -DAACD_WERROR=ON \
  -DAACD_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$dir" -j "$jobs" --target aacd_fuzz

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

ran=0
for target in headers decode_scripted decode_core; do
  bin=$dir/fuzz/aacd_fuzz_$target
  if [ ! -x "$bin" ]; then
    echo "30-fuzz: $target not built (its module is not in this tree)"
    continue
  fi
  seeds=fuzz/corpus/$target
  work=$dir/fuzz/work-$target
  rm -rf "$work" && mkdir -p "$work" "$dir/fuzz/artifacts"
  echo "== fuzz $target for ${seconds}s"
  # New inputs go to the scratch directory; the committed seeds stay as they are.
  log=$dir/fuzz/$target.log
  # The core target decodes with FAAD2: a few frames reach every path its
  # config can ask for, longer inputs only cost time.
  max_len=
  [ "$target" = decode_core ] && max_len=-max_len=2048
  # shellcheck disable=SC2086
  if ! "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 $max_len \
      -print_final_stats=1 -artifact_prefix="$dir/fuzz/artifacts/$target-" \
      "$work" "$seeds" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "30-fuzz: $target failed; the input is in $dir/fuzz/artifacts" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$log" || true
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "30-fuzz: no fuzz target was built" >&2; exit 1; }
echo "30-fuzz: passed ($ran targets, ${seconds}s each)"
