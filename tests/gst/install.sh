#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The installed element: `cmake --install` into a scratch prefix, then the
# plugin from <prefix>/lib/gstreamer-1.0 must find the library (and the core
# beside it) in <prefix>/lib by itself and decode exactly as the build
# tree's plugin does.
#   install.sh BUILD_DIR STREAMS_DIR
set -eu
build=$1
streams=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

decode() { # plugin-dir name
  if [ -n "${AACD_ASAN_RUNTIME:-}" ]; then export LD_PRELOAD="$AACD_ASAN_RUNTIME"; fi
  GST_PLUGIN_PATH=$1 GST_REGISTRY="$tmp/registry-$2.bin" GST_DEBUG=aacddec:4 \
    gst-launch-1.0 -q filesrc location="$streams/stereo44.aac" ! aacparse ! aacddec ! \
    wavenc ! filesink location="$tmp/$2.wav" >"$tmp/$2.log" 2>&1 \
    || { cat "$tmp/$2.log" >&2; echo "install: decoding with the $2 plugin failed" >&2; exit 1; }
  unset LD_PRELOAD
}
decode "$build/gst" build
decode "$tmp/prefix/lib/gstreamer-1.0" installed

grep -q "loaded $tmp/prefix/lib/libaacd_wrap.so" "$tmp/installed.log" \
  || { cat "$tmp/installed.log" >&2; echo "install: the installed plugin did not load the installed library" >&2; exit 1; }
size=$(wc -c <"$tmp/installed.wav")
[ "$size" -gt 100000 ] || { echo "install: only $size bytes decoded" >&2; exit 1; }
cmp "$tmp/build.wav" "$tmp/installed.wav" || { echo "install: outputs differ" >&2; exit 1; }
# The plugin is an install component of its own.
cmake --install "$build" --prefix "$tmp/component" --component gstreamer >/dev/null
got=$(cd "$tmp/component" && find . -type f | sort | tr '\n' ' ')
[ "$got" = "./lib/gstreamer-1.0/libgstaacd.so " ] ||
  { echo "install: --component gstreamer installed: $got" >&2; exit 1; }
echo "install: ok ($size bytes; --component gstreamer: $got)"
