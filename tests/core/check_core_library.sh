#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the ELF shape of the stand-in core: its SONAME, exactly the four
# core functions exported, and nothing of the private FAAD2 copy visible
# (a host that also loads the system's libfaad must not see two of them).
# Usage: check_core_library.sh lib_aac_dec_arm_elinux.so.3
set -eu
lib=$1
READELF=${READELF:-readelf}
fail=0

soname=$($READELF -d -W "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
[ "$soname" = lib_aac_dec_arm_elinux.so.3 ] || { echo "SONAME is '$soname'"; fail=1; }

expected="aacd_decode_frame aacd_decode_versionInfo aacd_decoder_init aacd_query_dec_mem"
exported=$($READELF --dyn-syms -W "$lib" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 == "DEFAULT" && $4 != "NOTYPE" {print $8}' | sed 's/@.*//' | sort -u | tr '\n' ' ' | sed 's/ $//')
if [ "$exported" != "$expected" ]; then
  echo "exports differ:"; echo "  got:      $exported"; echo "  expected: $expected"; fail=1
fi
# The FAAD2 copy reaches the C library only through the core's hooks.
if $READELF --dyn-syms -W "$lib" | awk '$7 == "UND" {print $8}' | grep -Eq '^(malloc|free|calloc|realloc|NeAACDec)'; then
  echo "the core imports an allocator or FAAD2 symbol:"
  $READELF --dyn-syms -W "$lib" | awk '$7 == "UND" {print $8}' | grep -E '^(malloc|free|calloc|realloc|NeAACDec)'
  fail=1
fi
[ $fail = 0 ] && echo "core ELF check passed: $lib"
exit $fail
