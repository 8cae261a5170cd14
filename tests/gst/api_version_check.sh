#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The element's GStreamer requirement is true: no function, macro, constant
# or type that the plugin's sources name is newer than the version
# gst/CMakeLists.txt asks for. The versions come from the GObject
# introspection files of the installed GStreamer (version="1.20" on every
# item added since 1.0), so a newer call is caught here although the
# installed GStreamer has it.
#   api_version_check.sh GST_SOURCE_DIR MIN_VERSION GIR_DIR
set -eu
src=$1 min=$2 gir=$3
names=$(cat "$src"/*.c "$src"/*.h | grep -oE '\b(gst|GST|Gst)_?[A-Za-z0-9_]+\b' | sort -u)
list=${TMPDIR:-/tmp}/aacd-gir-$$.txt
trap 'rm -f "$list"' EXIT
found=0
for g in Gst-1.0 GstBase-1.0 GstAudio-1.0 GstTag-1.0 GstPbutils-1.0; do
  [ -f "$gir/$g.gir" ] || continue
  found=1
  # One record per tag: its name and the version it came in.
  awk 'BEGIN { RS = ">" }
       {
         name = ""; ver = ""
         if (match($0, /c:identifier="[^"]+"/)) name = substr($0, RSTART + 14, RLENGTH - 15)
         else if (match($0, /c:type="[^"]+"/)) name = substr($0, RSTART + 8, RLENGTH - 9)
         if (match($0, /[ \n\t]version="[^"]+"/)) ver = substr($0, RSTART + 10, RLENGTH - 11)
         if (name != "" && ver != "") print name, ver
       }' "$gir/$g.gir"
done >"$list"
[ $found = 1 ] || { echo "api version check: no GStreamer .gir files in $gir"; exit 77; }

newer() { # A B: A > B, versions of two or three numbers
  [ "$(printf '%s\n%s\n' "$1" "$2" | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)" = "$1" ] && [ "$1" != "$2" ]
}
fail=0 checked=0 newest=1.0
used=$(echo "$names" | awk 'NR == FNR { want[$1]; next } ($1 in want) && !seen[$1]++' - "$list")
while read -r n v; do
  [ -n "$n" ] || continue
  checked=$((checked + 1))
  if newer "$v" "$min"; then
    echo "api version check: $n is GStreamer $v, newer than the $min the build asks for"; fail=1
  fi
  newer "$v" "$newest" && newest=$v
done <<EOT
$used
EOT
[ $fail = 0 ] && echo "api version check: $checked versioned names, the newest from GStreamer $newest (at most $min)"
exit $fail
