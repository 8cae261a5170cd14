#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a scratch prefix with `cmake --install`, then
# checks the result as a user of the library would: the files are there,
# pkg-config describes them, programs built only from pkg-config's flags
# compile, link and load the installed wrapper, a CMake project finds it
# with find_package(aacd CONFIG), and an installed aacdec loads it too
# (programs run through the emulator when cross-built).
# Usage: install_check.sh BUILD WORK LIBDIR VERSION CC CORE_DIR [EMULATOR ...]
#   LIBDIR    install-relative library directory (CMAKE_INSTALL_LIBDIR)
#   CORE_DIR  where the core is found when it is not installed, or "-"
#   env READELF, CHECK_CFLAGS (extra flags for the programs, e.g. sanitizers),
#       ALLOWED_NEEDED (extra DT_NEEDED names the wrapper may carry, e.g. a
#       sanitizer runtime), CC, CXX and TOOLCHAIN for the CMake project
#       (../subproject/consumer_check.sh)
set -euf  # no globbing: flag lists and name patterns are split, never expanded
[ $# -ge 6 ] || { echo "usage: $0 BUILD WORK LIBDIR VERSION CC CORE_DIR [EMULATOR ...]" >&2; exit 2; }
build=$1 work=$2 libdir=$3 version=$4 cc=$5 core_dir=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

fail=0
for f in include/aacd_host.h include/aacd_core.h "$libdir/libaacd_wrap.so" "$libdir/pkgconfig/aacd.pc" \
    "$libdir/cmake/aacd/aacdConfig.cmake" "$libdir/cmake/aacd/aacdConfigVersion.cmake"; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
[ $fail = 0 ] || exit 1
# shellcheck disable=SC2086
READELF=${READELF:-readelf} sh "$here/../check_library.sh" "$prefix/$libdir/libaacd_wrap.so" ${ALLOWED_NEEDED:-}

PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
export PKG_CONFIG_LIBDIR
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR 2>/dev/null || true
got=$(pkg-config --modversion aacd)
[ "$got" = "$version" ] || { echo "pkg-config version $got, expected $version"; fail=1; }
got=$(pkg-config --variable=prefix aacd)
[ "$got" = "$prefix" ] || { echo "pkg-config prefix $got, expected $prefix"; fail=1; }
cflags=$(pkg-config --cflags aacd)
libs=$(pkg-config --libs aacd)
echo "pkg-config aacd: $cflags $libs"

# The installed wrapper needs the core at link and load time: from the
# prefix when the stand-in core is installed, else from the build tree.
search=$prefix/$libdir
link_extra=""
if [ "$core_dir" != - ]; then
  search=$search:$core_dir
  link_extra="-Wl,-rpath-link,$core_dir"
fi

# shellcheck disable=SC2086  # flag lists are meant to split
$cc -std=c11 -Wall -Wextra -Werror ${CHECK_CFLAGS:-} $cflags "$here/../load_check.c" -o "$work/load_check" -ldl
# shellcheck disable=SC2086
$cc -std=c11 -Wall -Wextra -Werror ${CHECK_CFLAGS:-} $cflags "$here/link_check.c" -o "$work/link_check" $libs $link_extra

LD_LIBRARY_PATH=$search "$@" "$work/load_check" "$prefix/$libdir/libaacd_wrap.so" || fail=1
LD_LIBRARY_PATH=$search "$@" "$work/link_check" || fail=1

# A CMake host: find_package(aacd CONFIG) and the target aacd::aacd.
extra=""
[ "$core_dir" = - ] || extra=$core_dir
LIBRARY_PATH_EXTRA=$extra sh "$here/../subproject/consumer_check.sh" package "$work/consumer" "$prefix" "$@" \
  || fail=1

# An installed aacdec finds the installed library on its own, not the
# build tree's.
if [ -f "$prefix/bin/aacdec" ]; then
  if out=$(LD_LIBRARY_PATH=$search "$@" "$prefix/bin/aacdec" --version 2>&1); then
    lib_line=$(echo "$out" | grep '^library:' || true)
    case "$lib_line" in
      *"($prefix/"*) echo "installed aacdec: $lib_line" ;;
      *) echo "installed aacdec does not use the installed library:"; echo "$out"; fail=1 ;;
    esac
  else
    echo "installed aacdec --version failed:"; echo "$out"; fail=1
  fi
fi

[ $fail = 0 ] && echo "install check passed: $prefix"
exit $fail
