# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by bench/run.sh: instruction counts on AArch64. The cross build
# runs under qemu-aarch64 with bench/qemu_icount.c, a TCG plugin that counts
# every executed guest instruction by translation block; bench/icount.py puts
# them on functions (the C library's share on the function that called it).
# Every figure is a difference between a short and a long run of the same
# work, so start-up (loading, stream set-up, warm-up) drops out.
#
# Needs: the cross toolchain and arm64 libraries (scripts/install-deps.sh
# --cross), qemu-aarch64, and the host build's plugin ($build/bench).

qemu_stage() {
  a64=${AACD_BENCH_BUILD_AARCH64:-$root/build-bench-aarch64}
  out="$work/a64"
  plugin=$(find "$build" -name libqemu_icount.so -type f 2>/dev/null | head -n 1)
  for tool in qemu-aarch64 aarch64-linux-gnu-g++ aarch64-linux-gnu-nm aarch64-linux-gnu-readelf; do
    command -v $tool >/dev/null || { echo "run.sh: $tool not found; AArch64 counts skipped" >&2; return 0; }
  done
  [ -n "$plugin" ] || { echo "run.sh: the qemu plugin was not built; AArch64 counts skipped" >&2; return 0; }
  echo "== AArch64: cross build ($a64)" >&2
  cmake -S "$root" -B "$a64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/cmake-a64.log" 2>&1 || { tail -20 "$work/cmake-a64.log" >&2; return 0; }
  cmake --build "$a64" -j 4 --target aacd_bench_count aacdec aacd_wrap aacd_core faad_direct \
    >"$work/build-a64.log" 2>&1 || { tail -30 "$work/build-a64.log" >&2; return 0; }
  rm -rf "$out"
  mkdir -p "$out"
  count_a64=$(find "$a64" -name aacd_bench_count -type f -perm -u+x | head -n 1)
  aacdec_a64=$(find "$a64" -name aacdec -type f -perm -u+x | head -n 1)
  direct_a64=$(find "$a64" -name faad_direct -type f -perm -u+x | head -n 1)
  # Under qemu the C library is the target's; ld.so.cache is the build machine's.
  qemu() { # OUT CMD...
    o=$1; shift
    qemu-aarch64 -L / -plugin "$plugin,out=$o.raw,attr=on" "$@" </dev/null
  }
  table() { # RAW -> function table
    python3 "$root/bench/icount.py" "$1.raw" >"$1" && rm -f "$1.raw"
  }

  echo "== AArch64: the library alone (null core), 1 and 3 passes per mode" >&2
  for mode in floor floor-nocore unframed-host unframed-alloc unframed-layout framed-host framed-alloc \
              pack6-inorder pack6-reorder; do
    for passes in 1 3; do
      f="$out/count.$mode.$passes"
      if qemu "$f" "$count_a64" "$mode" $passes >/dev/null 2>"$f.log"; then
        table "$f"
        awk '/^frames/{print "frames", $2}' "$f.log" >>"$f"
      else
        echo "run.sh: AArch64 $mode failed (see $f.log)" >&2
      fi
    done
  done

  echo "== AArch64: end to end, aacdec against FAAD2 used directly, ${jobs:-8} at a time" >&2
  a64_job() { # KIND LEN FILE ORDER TOOL
    f="$out/e2e.$1.$2.$5"
    pcm="$pcm_dir/a64.$1.$2.$5.pcm"
    case $5 in
      aacdec) set -- "$aacdec_a64" -q --no-progress --order "$4" -f s16le -o "$pcm" "$3" ;;
      faad_direct) set -- "$direct_a64" --order "$4" "$3" "$pcm" ;;
    esac
    if qemu "$f" "$@" >"$f.log" 2>&1; then
      table "$f"
      awk '/^frames/{print "frames", $2}' "$f.log" >>"$f"
    else
      echo "run.sh: AArch64 $* failed (see $f.log)" >&2
    fi
  }
  n=0
  while read -r kind short long order; do
    for len in short long; do
      eval "file=\$$len"
      for t in aacdec faad_direct; do
        a64_job "$kind" "$len" "$file" "$order" "$t" &
        n=$((n + 1))
        if [ $n -ge "${jobs:-8}" ]; then wait; n=0; fi
      done
    done
  done <"$work/streams.txt"
  wait
  while read -r kind short long order; do
    for len in short long; do
      if cmp -s "$pcm_dir/a64.$kind.$len.aacdec.pcm" "$pcm_dir/a64.$kind.$len.faad_direct.pcm"; then
        echo "$kind $len identical" >>"$out/identical.txt"
      else
        echo "$kind $len DIFFERENT" >>"$out/identical.txt"
      fi
    done
  done <"$work/streams.txt"
  rm -f "$pcm_dir"/a64.*.pcm
  # FAAD2's own functions, to tell them from the stand-in core's glue.
  aarch64-linux-gnu-nm --defined-only /usr/lib/aarch64-linux-gnu/libfaad.a 2>/dev/null |
    awk 'NF == 3 && $2 ~ /[tT]/ {print $3}' | sort -u >"$out/faad_functions.txt"
}
