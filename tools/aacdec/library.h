// SPDX-License-Identifier: GPL-2.0-or-later
// Loading libaacd_wrap.so at run time through the shared host loader, as a
// media framework does: every operation comes from its
// UniACodecQueryInterface.
#ifndef AACDEC_LIBRARY_H
#define AACDEC_LIBRARY_H

#include <string>

#include "aacd_host_loop.h"

struct Library {
    AacdHostLibrary host{};      // the operations, the core's version, the path loaded
};

// Loads the library from `explicit_path` when given, otherwise from the first
// of: beside the program, the install tree's library directory relative to
// the program (../lib), the build tree (only for the program in the build
// tree), the configured install prefix, the loader's search path. Returns
// false with a message naming every place tried.
bool load_library(const std::string &explicit_path, Library *lib, std::string *err);

// The directory of the running program, empty when it cannot be told.
std::string program_dir();

// Whether the running program is the one in the build tree, where it was
// built. Only that copy looks into the build tree for the library and the
// container module: an installed or moved aacdec must not load whatever
// someone later puts at a build path baked into it.
bool running_in_build_tree();

#endif
