#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# playbin with aacddec ranked above every other AAC decoder, as a user
# would raise it: LC and HE-AAC (implicit and explicit signalling) play
# through aacddec, while Main profile and 7.1, which it does not decode,
# still play, through another decoder.
#   $1 the plugin directory, $2 the directory make_streams.sh filled,
#   $3 (optional) the project's fixtures
set -eu
export GST_PLUGIN_PATH="$1"
export GST_PLUGIN_FEATURE_RANK=aacddec:300
streams=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The instrumented plugin needs the sanitizer runtime in gst-launch-1.0.
launch() {
  if [ -n "${AACD_ASAN_RUNTIME:-}" ]; then
    LD_PRELOAD="$AACD_ASAN_RUNTIME" gst-launch-1.0 "$@"
  else
    gst-launch-1.0 "$@"
  fi
}

# play FILE WANT: WANT is "aacddec" or "other"; FILE is in $streams
# unless it is an absolute path
play() {
  case $1 in /*) uri=file://$1 ;; *) uri=file://$streams/$1 ;; esac
  if ! launch -v playbin uri="$uri" audio-sink=fakesink >"$tmp/out" 2>&1; then
    echo "fallback check: $1 did not play:" >&2
    tail -5 "$tmp/out" >&2
    exit 1
  fi
  # gst-launch -v names every element whose caps are set, ours as GstAacdDec.
  decoder=other
  if grep -q 'GstAacdDec:' "$tmp/out"; then
    decoder=aacddec
  fi
  if [ "$decoder" != "$2" ]; then
    echo "fallback check: $1 was decoded by $decoder, expected $2" >&2
    exit 1
  fi
  if grep -q 'GstMessageError\|ERROR:' "$tmp/out"; then
    echo "fallback check: $1 posted an error" >&2
    exit 1
  fi
}

play stereo44.aac aacddec
# At its own rank (marginal) the element leaves AAC to the others.
GST_PLUGIN_FEATURE_RANK= play stereo44.aac other
play main44.aac other
play main44.m4a other
play surround71.aac other
if [ -n "${3:-}" ]; then
  play "$3/he1_stereo_48000_explicit.m4a" aacddec
  play "$3/he2_44100.m4a" aacddec
fi
echo "fallback check: ok"
