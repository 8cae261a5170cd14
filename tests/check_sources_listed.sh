#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The build lists its sources by name: a source file that no CMakeLists.txt
# names is never compiled, and a unit test file left out never runs. Fails
# for every library source (src/) and unit test (tests/unit/) that the
# CMakeLists.txt building it does not name, and for every source of the
# host side, the core, aacdec and the GStreamer element.
# Usage: check_sources_listed.sh SOURCE_DIR
set -eu
root=$1
fail=0
check() { # DIR LISTING PREFIX: every .cpp below DIR must appear in LISTING as PREFIX<path>
  dir=$1 listing=$2 prefix=$3
  for f in $(cd "$root" && find "$dir" -name '*.cpp' -o -name '*.c' | sort); do
    name=${f#"$prefix"}
    if ! grep -q "^[[:space:]]*$name\b\|[[:space:](]$name\b" "$root/$listing"; then
      echo "$f is not listed in $listing"
      fail=1
    fi
  done
}
check src CMakeLists.txt ""
check tests/unit tests/CMakeLists.txt tests/
check host host/CMakeLists.txt host/
check core core/CMakeLists.txt core/
check tools/aacdec tools/aacdec/CMakeLists.txt tools/aacdec/
check gst gst/CMakeLists.txt gst/
[ $fail = 0 ] && echo "every source is listed"
exit $fail
