#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# gst-inspect-1.0 on the plugin and the element: both load, nothing is
# printed on stderr (no GLib warnings or criticals), the element registers
# with rank marginal, and the plugin's check of its own features passes.
set -eu
plugin_dir=$1
export GST_PLUGIN_PATH="$plugin_dir"
export GST_DEBUG="${GST_DEBUG:-*:2}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "registry check: $*" >&2; cat "$tmp/err" >&2; exit 1; }

# A plugin built with AddressSanitizer needs its runtime loaded first;
# gst-inspect-1.0 itself is not instrumented.
list_features() {
  if [ -n "${AACD_ASAN_RUNTIME:-}" ]; then
    LD_PRELOAD="$AACD_ASAN_RUNTIME" \
      gst-inspect-1.0 "$@"
  else
    gst-inspect-1.0 "$@"
  fi
}

# A first run builds the registry; scanning the other plugins may warn.
list_features aacddec >/dev/null 2>&1 || true
list_features aacddec >"$tmp/out" 2>"$tmp/err" || fail "gst-inspect-1.0 aacddec failed"
[ ! -s "$tmp/err" ] || fail "gst-inspect-1.0 aacddec printed on stderr"
grep -Eq 'Rank +marginal \(64\)' "$tmp/out" || fail "rank is not marginal"
grep -q 'library' "$tmp/out" || fail "no library property"
grep -q 'stream-format: { (string)adts, (string)raw }' "$tmp/out" || fail "sink caps"
grep -q 'profile: { (string)lc, (string)he-aac-v1, (string)he-aac-v2 }' "$tmp/out" \
  || fail "sink caps profiles"
grep -q 'stream-format: adif' "$tmp/out" || fail "sink caps ADIF"
grep -q 'License *LGPL$' "$tmp/out" || fail "license"
! grep -q 'example.invalid' "$tmp/out" || fail "invented origin"

list_features "$plugin_dir/libgstaacd.so" >"$tmp/out" 2>"$tmp/err" || fail "listing the plugin failed"
[ ! -s "$tmp/err" ] || fail "listing the plugin printed on stderr"
grep -q 'aacddec' "$tmp/out" || fail "plugin does not list aacddec"

# A raised rank through the environment, as documented, is honoured.
export GST_PLUGIN_FEATURE_RANK=aacddec:260
list_features aacddec >"$tmp/out" 2>"$tmp/err" || fail "listing with a raised rank failed"
unset GST_PLUGIN_FEATURE_RANK
grep -Eq 'Rank +primary \+ 4 \(260\)' "$tmp/out" || fail "GST_PLUGIN_FEATURE_RANK not honoured"
echo "registry check: ok"
