#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the ELF shape of the built wrapper: a 64-bit little-endian shared
# object for the expected machine, exactly the ten exported names, DT_NEEDED
# only the C library and the core, entry point at _start.
# Usage: check_library.sh [--machine NAME] libaacd_wrap.so [extra allowed DT_NEEDED (shell patterns) ...]
#   NAME is readelf's machine text: "AArch64", "Advanced Micro Devices X86-64".
set -eu
machine=""
if [ "${1:-}" = --machine ]; then machine=$2; shift 2; fi
lib=$1; shift
READELF=${READELF:-readelf}
fail=0

header=$($READELF -h -W "$lib")
field() { echo "$header" | sed -n "s/^ *$1: *//p"; }
[ "$(field Class)" = ELF64 ] || { echo "not ELF64: $(field Class)"; fail=1; }
case "$(field Data)" in *"little endian"*) ;; *) echo "not little-endian: $(field Data)"; fail=1 ;; esac
case "$(field Type)" in DYN*) ;; *) echo "not a shared object: $(field Type)"; fail=1 ;; esac
if [ -n "$machine" ] && [ "$(field Machine)" != "$machine" ]; then
  echo "machine is $(field Machine), expected $machine"; fail=1
fi

expected="AACDecCreate AACDecDelete AACDecFrameDecode AACDecGetPara AACDecLastErr AACDecReset AACDecSetPara AACDecVersionInfo UniACodecQueryInterface _start"
exported=$($READELF --dyn-syms -W "$lib" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 == "DEFAULT" && $4 != "NOTYPE" {print $8}' | sed 's/@.*//' | sort -u | tr '\n' ' ' | sed 's/ $//')
if [ "$exported" != "$expected" ]; then
  echo "exports differ:"; echo "  got:      $exported"; echo "  expected: $expected"; fail=1
fi

set -f  # the allowed names are patterns, not file names
allowed="libc.so.6 lib_aac_dec_arm_elinux.so.3 $*"
needed=$($READELF -d -W "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
echo "$needed" | grep -qx lib_aac_dec_arm_elinux.so.3 || { echo "no DT_NEEDED lib_aac_dec_arm_elinux.so.3"; fail=1; }
for n in $needed; do
  ok=0
  for a in $allowed; do case $n in $a) ok=1 ;; esac; done
  [ $ok = 1 ] || { echo "unexpected DT_NEEDED $n"; fail=1; }
done

entry=$(field "Entry point address")
start=$($READELF --dyn-syms -W "$lib" | awk '$8 ~ /^_start(@|$)/ {print $2}' | head -1)
if [ -z "$start" ] || [ $((0x$start)) -ne $((entry)) ]; then
  echo "entry point $entry is not _start (${start:-missing})"; fail=1
fi

[ $fail = 0 ] && echo "library ELF check passed: $lib${machine:+ ($machine)}"
exit $fail
