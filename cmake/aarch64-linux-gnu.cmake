# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for AArch64 Linux with Debian's cross toolchain and multiarch
# arm64 libraries (scripts/install-deps.sh --cross installs both):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Target binaries run under user-mode qemu, so ctest runs the whole suite
# on the target's instruction set and ABI.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AACD_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${AACD_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${AACD_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${AACD_CROSS_TRIPLE})

# The cross compiler's own runtime lives in /usr/aarch64-linux-gnu; the
# multiarch packages (libfaad-dev:arm64, libgtest-dev:arm64, ...) in
# /usr/lib/aarch64-linux-gnu. Search both for libraries, headers and CMake
# packages, never the build machine's x86_64 directories; programs (qemu,
# ffmpeg, readelf...) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${AACD_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH
  /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads only the arm64 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${AACD_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest, gtest_discover_tests and add_test on executable targets run
# target binaries through this. The programs run on the arm64 multiarch
# runtime (libc6:arm64, libstdc++6:arm64: the loader /lib/ld-linux-aarch64.so.1
# and its own libc), as on a Debian arm64 system. Not on
# -L /usr/aarch64-linux-gnu: that prefix supplies the cross toolchain's loader,
# which then picks up the multiarch libc of another Debian revision (the two
# packages are updated apart), and glibc's loader and libc must come from
# the same build: with a mismatched pair pthread_create spins forever.
find_program(AACD_QEMU_AARCH64 qemu-aarch64)
if(NOT AACD_QEMU_AARCH64)
  set(AACD_QEMU_AARCH64 qemu-aarch64)
endif()
set(AACD_QEMU_LD_PREFIX / CACHE PATH "Root that qemu-aarch64 finds the target's loader and libraries in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${AACD_QEMU_AARCH64};-L;${AACD_QEMU_LD_PREFIX})
