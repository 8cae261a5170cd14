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
// the program (../lib), the build tree, the configured install prefix, the
// loader's search path. Returns false with a message naming every place
// tried.
bool load_library(const std::string &explicit_path, Library *lib, std::string *err);

// The directory of the running program, empty when it cannot be told.
std::string program_dir();

#endif
