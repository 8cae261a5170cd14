#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the project builds and tests with, when missing.
# Safe to run again: packages already present are not touched.
#   scripts/install-deps.sh            host build, tests, stand-in core, fixtures
#   scripts/install-deps.sh --cross    also the AArch64 cross toolchain, qemu and arm64 libraries
set -eu

want_cross=0
for arg in "$@"; do
  case "$arg" in
    --cross) want_cross=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# Another package run (unattended-upgrades, a second terminal) may hold the
# dpkg or apt lock: wait for it rather than fail, up to AACD_APT_LOCK_WAIT
# seconds (default 1800). apt-get install waits by itself
# (DPkg::Lock::Timeout); apt-get update does not for its lists lock, nor
# does dpkg, so a run refused for a lock is tried again every 5 seconds.
lock_wait=${AACD_APT_LOCK_WAIT:-1800}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
waiting() {
  waited=0
  while :; do
    rc=0
    "$@" 2>"$err" || rc=$?
    if [ $rc != 0 ] && [ $waited -lt "$lock_wait" ] && grep -qi "lock" "$err"; then
      [ $waited != 0 ] || echo "install-deps: waiting for the package lock: $(grep -i lock "$err" | head -n 1)" >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$err" >&2
    return $rc
  done
}
apt_get() { waiting $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"; }

packages="build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  clang llvm libclang-rt-14-dev libfaad-dev faad ffmpeg libavformat-dev libavcodec-dev libavutil-dev \
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav \
  valgrind binutils file xxd"
cross_packages="g++-aarch64-linux-gnu qemu-user libfaad-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libc6:arm64 libstdc++6:arm64"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ "$want_cross" = 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    waiting $SUDO dpkg --add-architecture arm64
    need_update=1
  fi
  for p in $cross_packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
fi

if [ -n "$missing" ] || [ "${need_update:-0}" = 1 ]; then
  echo "install-deps: installing$missing" >&2
  apt_get update -qq
  # shellcheck disable=SC2086  # one word a package
  apt_get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The stand-in core builds its private FAAD2 from Debian's own source package
# of the installed libfaad-dev (the same version as the headers), with two
# corrections to its SBR decoder applied at build time (cmake/FaadSource.cmake).
# The unpacked source goes to .deps/faad2 in the project tree (not tracked).
# Without it the core falls back to Debian's prebuilt libfaad.a.
root=$(cd "$(dirname "$0")/.." && pwd)
faad_version=$(dpkg-query -W -f='${Version}' "libfaad-dev:$(dpkg --print-architecture)" 2>/dev/null || true)
faad_dir=$root/.deps/faad2
if [ -n "$faad_version" ] && [ "$(cat "$faad_dir/VERSION" 2>/dev/null)" != "$faad_version" ]; then
  # apt-get source needs a deb-src entry for the main archive.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "install-deps: adding a deb-src entry for bookworm main (/etc/apt/sources.list.d/aacd-src.sources)" >&2
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      $SUDO tee /etc/apt/sources.list.d/aacd-src.sources >/dev/null
    apt_get update -qq || echo "install-deps: apt-get update failed for the source entry" >&2
  fi
  command -v dpkg-source >/dev/null 2>&1 ||
    apt_get install -y -qq --no-install-recommends dpkg-dev >/dev/null
  echo "install-deps: fetching the faad2 $faad_version source package into .deps/faad2" >&2
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get source -qq --download-only "faad2=$faad_version" >/dev/null 2>&1 &&
    dpkg-source -q -x ./*.dsc src >/dev/null 2>&1); then
    # Not fatal: the build then uses Debian's prebuilt libfaad.a, says so,
    # and the tests of the two SBR corrections run as known faults.
    echo "install-deps: could not fetch the faad2 $faad_version source package;" \
      "the core will use Debian's prebuilt libfaad.a without the SBR corrections" >&2
  else
    rm -rf "$faad_dir"
    mkdir -p "$root/.deps"
    mv "$work/src" "$faad_dir"
    echo "$faad_version" >"$faad_dir/VERSION"
  fi
  rm -rf "$work"
fi
