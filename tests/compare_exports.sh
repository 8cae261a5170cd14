#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Compares what two builds of the wrapper export (for instance the x86_64
# and the AArch64 build): every defined dynamic symbol with its type,
# binding, visibility and version must be the same in both (local section
# symbols, which some targets keep in .dynsym, are not exports).
# Usage: compare_exports.sh LIB_A LIB_B   (READELF_A / READELF_B pick readelf)
set -eu
[ $# = 2 ] || { echo "usage: $0 LIB_A LIB_B" >&2; exit 2; }

exports() {
  $1 --dyn-syms -W "$2" | awk '$7 != "UND" && $5 != "LOCAL" && $8 != "" && $1 ~ /^[0-9]+:$/ {print $8, $4, $5, $6}' | sort
}
a=$(exports "${READELF_A:-readelf}" "$1")
b=$(exports "${READELF_B:-readelf}" "$2")
if [ -z "$a" ]; then echo "no exports in $1"; exit 1; fi
if [ "$a" != "$b" ]; then
  echo "exports differ between $1 and $2:"
  printf '%s\n' "$a" > "${TMPDIR:-/tmp}/aacd_exports_a.$$"
  printf '%s\n' "$b" > "${TMPDIR:-/tmp}/aacd_exports_b.$$"
  diff "${TMPDIR:-/tmp}/aacd_exports_a.$$" "${TMPDIR:-/tmp}/aacd_exports_b.$$" || true
  rm -f "${TMPDIR:-/tmp}/aacd_exports_a.$$" "${TMPDIR:-/tmp}/aacd_exports_b.$$"
  exit 1
fi
echo "exports match ($(echo "$a" | wc -l) symbols): $1 $2"
