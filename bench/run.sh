#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the library and prints ratios, all in one run on this machine:
#   - the library alone (null core) against the copy-and-convert floor, and
#     6-channel reordering against in-order packing (Google Benchmark,
#     interleaved repetitions, medians), plus callgrind instruction counts;
#   - end to end: aacdec against FAAD2 used directly (bench/faad_direct.c)
#     on a 10-minute stereo 44.1 kHz ADTS file made here with ffmpeg (not
#     committed), both writing PCM to a file, with faad and ffmpeg as peers;
#     instruction counts on LC stereo, 5.1 and HE-AAC v2 streams;
#   - many streams: 1, 2, 4 ... threads up to the machine's CPU count, one
#     instance each; the per-instance footprint;
#   - the same instruction counts for the AArch64 build under qemu-aarch64
#     (bench/qemu_stage.sh).
# Figures only: nothing here fails on a timing.
#
# Usage: bench/run.sh [--runs N] [--jobs N] [--quick] [--no-e2e] [--no-callgrind] [--no-threads] [--no-aarch64]
#   --jobs    instruction-count runs side by side (default 8)
#   --counts-only   instruction counts and memory only: no wall times, no threads
#   --quick   3 runs, a 60-second file, no callgrind, no AArch64 counts
# Environment: AACD_BENCH_BUILD (build dir, default build-bench),
#   AACD_BENCH_WORK (results and generated files, default BUILD/bench-work).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${AACD_BENCH_BUILD:-$root/build-bench}
runs=7
minutes=10
do_e2e=1
do_callgrind=1
do_threads=1
do_aarch64=1
jobs=8
do_wall=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --counts-only) do_wall=0; do_threads=0 ;;
    --quick) runs=3; minutes=1; do_callgrind=0; do_aarch64=0 ;;
    --no-e2e) do_e2e=0 ;;
    --no-callgrind) do_callgrind=0 ;;
    --no-threads) do_threads=0 ;;
    --no-aarch64) do_aarch64=0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in cmake python3; do
  command -v $tool >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 1; }
done

work=${AACD_BENCH_WORK:-$build/bench-work}
mkdir -p "$work"
rm -f "$work"/library.*.json "$work"/counts.txt "$work"/e2e.txt "$work"/e2e_counts.txt "$work"/e2e_identical.txt \
  "$work"/memory.txt "$work"/element.*.*.* \
  "$work"/e2e_meta.txt "$work"/threads.txt "$work"/e2e_inclusive.*.txt "$work"/count_inclusive.*.txt
. "$root/bench/streams.sh"
. "$root/bench/qemu_stage.sh"
# PCM goes to memory when it can, so the disk does not time the decoders.
pcm_dir=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then pcm_dir=$(mktemp -d /dev/shm/aacd-bench.XXXXXX); fi
cleanup() { [ "$pcm_dir" = "$work" ] || rm -rf "$pcm_dir"; }
trap cleanup EXIT

echo "== build ($build, the project's default build type)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; exit 1; }

find_exe() { find "$build" -name "$1" -type f -perm -u+x 2>/dev/null | head -n 1; }
lib_bench=$(find_exe aacd_bench_library)
count_bench=$(find_exe aacd_bench_count)
threads_bench=$(find_exe aacd_bench_threads)
aacdec=$(find_exe aacdec)
reference=$(find_exe faad_direct)

now_ns() { date +%s%N; }
# time_run NAME CMD...: appends "NAME SECONDS ROUND" to e2e.txt.
time_run() {
  name=$1; shift
  t0=$(now_ns)
  if ! "$@" >/dev/null 2>"$work/$name.stderr"; then
    echo "run.sh: $name failed:" >&2; cat "$work/$name.stderr" >&2; return 0
  fi
  t1=$(now_ns)
  echo "$name $(echo "$t0 $t1" | awk '{printf "%.4f", ($2 - $1) / 1e9}') ${round:-0}" >>"$work/e2e.txt"
}

{
  echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs, $(free -g 2>/dev/null | awk '/Mem:/{print $2 " GiB"}')"
  echo "kernel: $(uname -r); compiler: $(${CXX:-c++} --version | head -n 1)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
} >"$work/machine.txt"

# ---- the library alone ------------------------------------------------------
if [ "$do_wall" = 0 ]; then
  :
elif [ -n "$lib_bench" ]; then
  # Separate processes: on a shared machine a whole process can land on a
  # busy core, which slows library and floor alike; ratios are taken within
  # each process, then their median across processes.
  echo "== library benchmarks ($runs processes, 3 interleaved repetitions each)" >&2
  i=0
  while [ $i -lt "$runs" ]; do
    "$lib_bench" --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
      --benchmark_out="$work/library.$i.json" --benchmark_out_format=json >"$work/library.$i.txt" 2>&1 ||
      echo "run.sh: library benchmarks failed (see $work/library.$i.txt)" >&2
    i=$((i + 1))
  done
else
  echo "run.sh: aacd_bench_library not built (Google Benchmark or a pipeline module missing)" >&2
fi

if [ "$do_callgrind" = 1 ] && [ -n "$count_bench" ] && command -v valgrind >/dev/null; then
  echo "== instruction counts (callgrind)" >&2
  for mode in floor floor-nocore unframed-host unframed-alloc unframed-layout framed-host framed-alloc pack6-inorder pack6-reorder; do
    out="$work/callgrind.$mode"
    if valgrind --tool=callgrind --toggle-collect=aacd_bench_measured --callgrind-out-file="$out" \
         "$count_bench" "$mode" 2 >/dev/null 2>"$work/count.$mode.log"; then
      ir=$(awk '/^(summary|totals):/{print $2; exit}' "$out")
      frames=$(awk '/^frames/{print $2}' "$work/count.$mode.log")
      echo "$mode $ir $frames" >>"$work/counts.txt"
      # The null core's share (its inclusive count) is taken off the library's.
      callgrind_annotate --inclusive=yes "$out" >"$work/count_inclusive.$mode.txt" 2>/dev/null || true
    fi
  done
  # Where the library's own instructions go, for the main case.
  if [ -f "$work/callgrind.unframed-host" ]; then
    callgrind_annotate --inclusive=no "$work/callgrind.unframed-host" 2>/dev/null |
      awk '/file:function/ {on = 1; next} /Auto-annotated/ {exit} on && NF && !/^-+$/' |
      sed -e "s|$root/||g" -e 's| \[[^]]*\]$||' | head -n 14 >"$work/profile.txt" || true
  fi
fi

# ---- end to end -------------------------------------------------------------
if [ "$do_e2e" = 1 ]; then
  if ! command -v ffmpeg >/dev/null; then
    echo "run.sh: ffmpeg is needed for the end-to-end file; skipped" >&2
  elif [ -z "$aacdec" ] || [ -z "$reference" ]; then
    echo "run.sh: aacdec or faad_direct not built; end to end skipped" >&2
  else
    seconds=$((minutes * 60))
    file="$work/stereo-${seconds}s.aac"
    echo "== end to end: making $file" >&2
    make_lc "$seconds" "$file"
    echo "audio_seconds $seconds" >>"$work/e2e_meta.txt"

    [ "$do_wall" = 1 ] && echo "== end to end: $runs rounds" >&2
    i=0
    while [ "$do_wall" = 1 ] && [ $i -lt "$runs" ]; do
      round=$i
      # Alternate the order so neither side always runs first.
      if [ $((i % 2)) = 0 ]; then order="aacdec reference faad ffmpeg"; else order="ffmpeg faad reference aacdec"; fi
      for t in $order; do
        out="$pcm_dir/$t.pcm"
        rm -f "$out"
        case $t in
          aacdec) time_run aacdec "$aacdec" -q --no-progress -f s16le -o "$out" "$file" ;;
          reference) time_run reference "$reference" "$file" "$out" ;;
          faad) if command -v faad >/dev/null; then time_run faad faad -q -f 2 -b 1 -o "$out" "$file"; fi ;;
          ffmpeg) time_run ffmpeg ffmpeg -v error -y -i "$file" -f s16le -c:a pcm_s16le "$out" ;;
        esac
      done
      if [ $i = 0 ]; then
        # Same core, same file: the library's PCM must be the reference's.
        if [ -f "$pcm_dir/aacdec.pcm" ] && cmp -s "$pcm_dir/aacdec.pcm" "$pcm_dir/reference.pcm"; then
          echo "identical yes ($(wc -c <"$pcm_dir/aacdec.pcm") bytes)" >>"$work/e2e_meta.txt"
        else
          echo "identical NO" >>"$work/e2e_meta.txt"
        fi
      fi
      rm -f "$pcm_dir"/*.pcm
      i=$((i + 1))
    done

    if [ "$do_callgrind" = 1 ] && command -v valgrind >/dev/null; then
      echo "== end to end: instruction counts (callgrind), short and long streams, $jobs at a time" >&2
      count_streams "$work"
      # One job per stream kind, length and program, run side by side
      # (instruction counts do not depend on what else runs).
      e2e_count_job() { # KIND LEN FILE ORDER TOOL
        out="$work/callgrind.e2e.$1.$2.$5"
        pcm="$pcm_dir/c.$1.$2.$5.pcm"
        case $5 in
          aacdec) set -- "$@" "$aacdec" -q --no-progress --order "$4" -f s16le -o "$pcm" "$3" ;;
          reference) set -- "$@" "$reference" --order "$4" "$3" "$pcm" ;;
        esac
        kind=$1 len=$2 t=$5
        shift 5
        if valgrind --tool=callgrind --callgrind-out-file="$out" "$@" </dev/null >"$work/e2e-count.$kind.$len.$t.out" \
             2>"$work/e2e-count.$kind.$len.$t.log"; then
          frames=$(awk '/^frames/{print $2}' "$work/e2e-count.$kind.$len.$t.out")
          echo "$kind $len $t $(awk '/^(summary|totals):/{print $2; exit}' "$out") ${frames:-0}" \
            >"$work/e2e_counts.$kind.$len.$t"
          callgrind_annotate --inclusive=yes --threshold=100 "$out" \
            >"$work/e2e_inclusive.$kind.$len.$t.txt" 2>/dev/null || true
        fi
        rm -f "$out"
      }
      n=0
      while read -r kind short long order; do
        for len in short long; do
          eval "f=\$$len"
          for t in aacdec reference; do
            e2e_count_job "$kind" "$len" "$f" "$order" "$t" &
            n=$((n + 1))
            if [ $n -ge "$jobs" ]; then wait; n=0; fi
          done
        done
      done <"$work/streams.txt"
      wait
      cat "$work"/e2e_counts.*.*.* >"$work/e2e_counts.txt" 2>/dev/null || true
      rm -f "$work"/e2e_counts.*.*.*
      while read -r kind short long order; do
        for len in short long; do
          if cmp -s "$pcm_dir/c.$kind.$len.aacdec.pcm" "$pcm_dir/c.$kind.$len.reference.pcm"; then
            echo "$kind $len identical" >>"$work/e2e_identical.txt"
          else
            echo "$kind $len DIFFERENT" >>"$work/e2e_identical.txt"
          fi
        done
      done <"$work/streams.txt"
      rm -f "$pcm_dir"/c.*.pcm
    fi
  fi
fi

# ---- many streams -----------------------------------------------------------
if [ "$do_threads" = 1 ]; then
  file="$work/stereo-$((minutes * 60))s.aac"
  if [ -z "$threads_bench" ]; then
    echo "run.sh: aacd_bench_threads not built (needs the stand-in core); skipped" >&2
  elif [ ! -s "$file" ]; then
    echo "run.sh: no ADTS file (end to end skipped); threads skipped" >&2
  else
    cpus=$(nproc 2>/dev/null || echo 8)
    echo "== many streams: 1 to $cpus threads, 5 runs" >&2
    "$threads_bench" "$file" "$cpus" 5 >"$work/threads.txt" 2>"$work/threads.log" ||
      echo "run.sh: threads benchmark failed (see $work/threads.log)" >&2
  fi
fi

# ---- memory per instance ----------------------------------------------------
memory_bench=$(find_exe aacd_bench_memory)
if [ -n "$memory_bench" ] && [ ! -s "$work/streams.txt" ] && command -v ffmpeg >/dev/null; then
  count_streams "$work"
fi
if [ -n "$memory_bench" ] && [ -s "$work/streams.txt" ]; then
  echo "== memory per instance: 1 and 100 instances, the library (ADTS; raw frames with codec data) and FAAD2 alone" >&2
  : >"$work/memory.txt"
  while read -r kind short long order; do
    [ "$kind" = ch6n ] && continue  # the same stream as ch6
    for mode in library raw faad; do
      for n in 1 100; do
        line=$("$memory_bench" "$short" "$n" "$mode" 2>>"$work/memory.log") &&
          echo "$kind $mode $line" >>"$work/memory.txt"
      done
    done
  done <"$work/streams.txt"
fi

# ---- the GStreamer element against aacdec, per stream kind ------------------
plugin_so=$(find "$build/gst" -name libgstaacd.so -type f 2>/dev/null | head -n 1)
if [ "$do_callgrind" = 1 ] && [ -n "$plugin_so" ] && command -v gst-launch-1.0 >/dev/null &&
   command -v valgrind >/dev/null && [ -s "$work/streams.txt" ]; then
  echo "== the element against aacdec (callgrind), $jobs at a time" >&2
  gst_reg=$(mktemp -d)
  export GST_PLUGIN_PATH="$(dirname "$plugin_so")" GST_REGISTRY="$gst_reg/registry.bin" GST_REGISTRY_FORK=no
  gst-inspect-1.0 aacddec >/dev/null 2>&1 || true
  # KIND LEN FILE WHICH: total instructions of one run, into element.KIND.LEN.WHICH
  element_job() {
    case $4 in
      with) set -- "$1" "$2" "$3" "$4" gst-launch-1.0 -q filesrc location="$3" ! aacparse ! aacddec ! fakesink ;;
      without) set -- "$1" "$2" "$3" "$4" gst-launch-1.0 -q filesrc location="$3" ! aacparse ! fakesink ;;
      aacdec) set -- "$1" "$2" "$3" "$4" "$aacdec" -q --no-progress "$3" ;;
    esac
    o="$work/element.$1.$2.$4"
    shift 4
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$o.log" &&
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$o.log" >"$o"
  }
  n=0
  while read -r kind short long order; do
    [ "$kind" = ch6n ] && continue
    for len in short long; do
      eval "f=\$$len"
      for which in with without aacdec; do
        element_job "$kind" "$len" "$f" "$which" &
        n=$((n + 1))
        if [ $n -ge "$jobs" ]; then wait; n=0; fi
      done
    done
  done <"$work/streams.txt"
  wait
  rm -rf "$gst_reg"
fi

# ---- AArch64 ----------------------------------------------------------------
if [ "$do_aarch64" = 1 ]; then
  [ -s "$work/streams.txt" ] || count_streams "$work"
  qemu_stage
fi

echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/machine.txt"
echo
cat "$work/machine.txt"
echo
python3 "$root/bench/ratios.py" "$work"
if [ -s "$work/profile.txt" ]; then
  echo "Where the instructions go, unframed ADTS with the host buffer (callgrind, self cost):"
  cat "$work/profile.txt"
fi
echo "(raw results in $work)"
