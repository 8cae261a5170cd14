#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# aacdec's command line: usage errors, --help, --version, missing input and
# a library that cannot be loaded. Needs no working core.
. "$(dirname "$0")/common.sh"

expect_exit 2 "no input" dec
expect_exit 2 "unknown option" dec --bogus x.aac
expect_exit 2 "--chunk 0" dec --chunk 0 x.aac
expect_exit 2 "--chunk random:abc" dec --chunk random:abc x.aac
expect_exit 2 "--channels 7" dec --channels 7 --rate 44100 --format raw x.aac
expect_exit 2 "raw frames without parameters" dec --format raw x.aac
expect_exit 2 "--asc with odd hex digits" dec --asc 121 x.aac
expect_exit 2 "two inputs" dec a.aac b.aac
expect_exit 2 "--order sideways" dec --order sideways x.aac
expect_text "unknown channel order" "the message names the bad value"
for v in -1 abc nan 1e9; do expect_exit 2 "--progress-after $v" dec --progress-after "$v" x.aac; done

expect_exit 0 "--help" dec --help
expect_text "Usage: aacdec" "--help prints the usage"
expect_text "chunk random" "--help lists --chunk random"
expect_text "progress-after" "--help lists --progress-after"

expect_exit 0 "--version" dec --version
expect_text "library: AAC decoder Wrapper  build on Jul 25 2022 15:45:05" "--version prints the library's version text"
expect_text "^core: ." "--version prints the core's version text"

# Without --library: found in the build tree, or beside the program.
expect_exit 0 "--version finds the library by itself" $RUN "$AACDEC" --version
expect_text "library: AAC decoder Wrapper" "the library found without --library"
mkdir -p "$W/bin"
cp "$AACDEC" "$W/bin/aacdec"
cp "$AACD_LIBRARY" "$W/bin/libaacd_wrap.so"
expect_exit 0 "a library beside the program" $RUN "$W/bin/aacdec" --version
expect_text "($W/bin/libaacd_wrap.so)" "the copy beside the program is the one loaded"
# A copy moved out of the build tree never looks into it: whoever can
# create that path later would choose what it loads.
mkdir -p "$W/moved"
cp "$AACDEC" "$W/moved/aacdec"
expect_exit 4 "a moved aacdec alone" env -u LD_LIBRARY_PATH $RUN "$W/moved/aacdec" --version
if grep -q -- "$(dirname "$AACD_LIBRARY")/libaacd_wrap.so" "$W/last.out"; then
  bad "... looks for the library in the build tree"; sed 's/^/       /' "$W/last.out"
else
  ok "... does not look for the library in the build tree"
fi
cp "$AACD_LIBRARY" "$W/moved/libaacd_wrap.so"
expect_exit 0 "a moved aacdec with the library beside it" env -u LD_LIBRARY_PATH $RUN "$W/moved/aacdec" --version
expect_text "^containers: not installed" "... does not load the build tree's container module"

# Installed: the program finds the library in the prefix's library
# directory beside its bin/ (the loader finds the core there too). Only the
# stand-in core is installed; the scriptable test core never is.
if [ "${REAL_CORE:-0}" != 1 ]; then
  echo "note: install lookup not tried (no installable core in this build)"
elif [ "${INSTALL_RULES:-1}" != 1 ]; then
  echo "note: install lookup not tried (built without install rules, AACD_INSTALL=OFF)"
elif [ -n "${BUILD_DIR:-}" ] && cmake --install "$BUILD_DIR" --prefix "$W/prefix" --component tools >/dev/null &&
   cmake --install "$BUILD_DIR" --prefix "$W/prefix" --component runtime >/dev/null &&
   cmake --install "$BUILD_DIR" --prefix "$W/prefix" --component core >/dev/null 2>&1; then
  lib=$(find "$W/prefix" -name libaacd_wrap.so | head -1)
  expect_exit 0 "the installed program" env LD_LIBRARY_PATH="$(dirname "$lib")" $RUN "$W/prefix/bin/aacdec" --version
  expect_text "($W/prefix/bin/../" "the installed program loads the installed library"
  if [ "${CONTAINERS:-0}" = 1 ] && command -v ffmpeg >/dev/null 2>&1; then
    expect_text "containers: aacdec_demux.so ($W/prefix/bin/../" "... and names its installed container module"
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$FIXTURES/stereo_44100.aac" -c:a copy "$W/x.m4a"
    expect_exit 0 "the installed program decodes an .m4a" env LD_LIBRARY_PATH="$(dirname "$lib")" $RUN "$W/prefix/bin/aacdec" --no-progress "$W/x.m4a"
    expect_text "container (mov" "... through the installed module"
  fi
else
  bad "cmake --install into $W/prefix failed"
fi

expect_exit 3 "missing input file" dec "$W/no-such-file.aac"
expect_text "No such file" "the message says why"
expect_exit 3 "a directory as input" dec "$W"
printf 'ADIF' >"$W/x.aac"
expect_exit 2 "--track on a bare stream" dec --track 1 "$W/x.aac"
expect_exit 4 "--library that does not exist" $RUN "$AACDEC" --library "$W/nowhere/libaacd_wrap.so" "$W/x.aac"
expect_text "cannot load" "the message says the library could not be loaded"

finish
