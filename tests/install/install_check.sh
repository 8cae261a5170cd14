#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a scratch prefix with `cmake --install`, then
# checks the result as a user of the library would: the files are there,
# pkg-config describes them, programs built only from pkg-config's flags
# compile, link and load the installed wrapper, a CMake project finds it
# with find_package(aacd CONFIG), the README's host example decodes with it,
# and an installed aacdec loads it too, all without LD_LIBRARY_PATH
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
for f in include/aacd_host.h include/aacd_core.h include/aacd_version.h "$libdir/libaacd_wrap.so" "$libdir/pkgconfig/aacd.pc" \
    "$libdir/cmake/aacd/aacdConfig.cmake" "$libdir/cmake/aacd/aacdConfigVersion.cmake"; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
[ $fail = 0 ] || exit 1
# shellcheck disable=SC2086
READELF=${READELF:-readelf} sh "$here/../check_library.sh" "$prefix/$libdir/libaacd_wrap.so" ${ALLOWED_NEEDED:-}

PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
export PKG_CONFIG_LIBDIR
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR 2>/dev/null || true
pc_version=$(pkg-config --modversion aacd)
[ "$pc_version" = "$version" ] || { echo "pkg-config version $pc_version, expected $version"; fail=1; }
got=$(pkg-config --variable=prefix aacd)
[ "$got" = "$prefix" ] || { echo "pkg-config prefix $got, expected $prefix"; fail=1; }
cflags=$(pkg-config --cflags aacd)
libs=$(pkg-config --libs aacd)
echo "pkg-config aacd: $cflags $libs"

# Everything runs from the prefix in a clean environment, without
# LD_LIBRARY_PATH: the installed wrapper finds its core beside it (run path
# $ORIGIN). Only a build without the stand-in core, whose test core is
# never installed, points the loader at the build tree's core.
lib=$prefix/$libdir/libaacd_wrap.so
pc_libdir=$(pkg-config --variable=libdir aacd)
[ "$pc_libdir" = "$prefix/$libdir" ] || { echo "pkg-config libdir $pc_libdir, expected $prefix/$libdir"; fail=1; }
link_extra=""
if [ "$core_dir" = - ]; then
  clean() { env -u LD_LIBRARY_PATH "$@"; }
else
  clean() { env LD_LIBRARY_PATH="$core_dir" "$@"; }
  link_extra="-Wl,-rpath-link,$core_dir"
fi
case "$(${READELF:-readelf} -d -W "$lib")" in
  *'runpath: ['*'$ORIGIN'*) ;;
  *) echo "the installed wrapper's run path is not \$ORIGIN:"; ${READELF:-readelf} -d -W "$lib" | grep -i path || true; fail=1 ;;
esac

# A host that loads the library by the path pkg-config names, and one that
# links it with a run path to that directory (the README's advice for a
# prefix the loader does not search).
# shellcheck disable=SC2086  # flag lists are meant to split
$cc -std=c11 -Wall -Wextra -Werror ${CHECK_CFLAGS:-} $cflags "$here/../load_check.c" -o "$work/load_check" -ldl
# shellcheck disable=SC2086
$cc -std=c11 -Wall -Wextra -Werror ${CHECK_CFLAGS:-} $cflags -DAACD_EXPECTED_VERSION="\"$pc_version\"" \
  "$here/link_check.c" -o "$work/link_check" $libs \
  -Wl,-rpath,"$pc_libdir" $link_extra
clean "$@" "$work/load_check" "$pc_libdir/libaacd_wrap.so" || fail=1
clean "$@" "$work/link_check" || fail=1

# A CMake host: find_package(aacd CONFIG) and the target aacd::aacd.
extra=""
[ "$core_dir" = - ] || extra=$core_dir
clean env LIBRARY_PATH_EXTRA=$extra sh "$here/../subproject/consumer_check.sh" package "$work/consumer" "$prefix" "$@" \
  || fail=1

# The README's host example, as it stands there, built against the installed
# headers: given the installed library's path it decodes what the installed
# aacdec decodes; left to the loader's search path it cannot find the
# library and says so.
readme=$here/../../README.md
sample=$here/../fixtures/stereo_44100.aac
awk '/^## Using the library from a host/ { f = 1 } f && /^```c$/ { c = 1; next } c && /^```$/ { exit } c' \
  "$readme" >"$work/host.c"
[ -s "$work/host.c" ] || { echo "no host example in $readme"; fail=1; }
# shellcheck disable=SC2086
if $cc -Wall -Wextra -Werror ${CHECK_CFLAGS:-} -I"$prefix/include" "$work/host.c" -o "$work/host" -ldl; then
  if clean "$@" "$work/host" "$pc_libdir/libaacd_wrap.so" <"$sample" >"$work/host.raw" 2>"$work/host.err"; then
    echo "README host: $(cat "$work/host.err")"
  else
    echo "README host failed:"; cat "$work/host.err"; fail=1
  fi
  [ -s "$work/host.raw" ] || { echo "README host wrote no PCM"; fail=1; }
  if [ -f "$prefix/bin/aacdec" ]; then
    clean "$@" "$prefix/bin/aacdec" "$sample" --order native -f s16le -o "$work/aacdec.raw" 2>/dev/null || fail=1
    cmp -s "$work/host.raw" "$work/aacdec.raw" && echo "README host: the same PCM as the installed aacdec" ||
      { echo "README host: PCM differs from the installed aacdec's"; fail=1; }
  fi
  rc=0
  env -u LD_LIBRARY_PATH "$@" "$work/host" <"$sample" >/dev/null 2>"$work/host.err" || rc=$?
  if [ $rc = 4 ] && grep -q "libaacd_wrap.so" "$work/host.err"; then
    echo "README host without a path: $(cat "$work/host.err")"
  else
    echo "README host without a path: exit $rc, '$(cat "$work/host.err")' (wanted 4 and the loader's reason)"; fail=1
  fi
else
  echo "the README's host example does not build"; fail=1
fi

# An installed aacdec finds the installed library on its own, not the
# build tree's.
if [ -f "$prefix/bin/aacdec" ]; then
  if out=$(clean "$@" "$prefix/bin/aacdec" --version 2>&1); then
    lib_line=$(echo "$out" | grep '^library:' || true)
    case "$lib_line" in
      *"($prefix/"*) echo "installed aacdec: $lib_line" ;;
      *) echo "installed aacdec does not use the installed library:"; echo "$out"; fail=1 ;;
    esac
  else
    echo "installed aacdec --version failed:"; echo "$out"; fail=1
  fi
  clean "$@" "$prefix/bin/aacdec" "$sample" >/dev/null 2>"$work/aacdec.err" ||
    { echo "installed aacdec cannot decode:"; cat "$work/aacdec.err"; fail=1; }
fi

[ $fail = 0 ] && echo "install check passed: $prefix"
exit $fail
