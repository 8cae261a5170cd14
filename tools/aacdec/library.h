// Loading libaacd_wrap.so at run time and taking its operations from
// UniACodecQueryInterface, as a media framework does.
#ifndef AACDEC_LIBRARY_H
#define AACDEC_LIBRARY_H

#include <string>

#include "aacd_host.h"

struct Library {
    void *handle = nullptr;
    std::string path;                        // what was loaded
    AACDecVersionInfoFn version = nullptr;
    AACDecCreateFn create = nullptr;
    AACDecDeleteFn destroy = nullptr;
    AACDecResetFn reset = nullptr;
    AACDecSetParaFn set_para = nullptr;
    AACDecGetParaFn get_para = nullptr;
    AACDecFrameDecodeFn decode = nullptr;
    AACDecLastErrFn last_error = nullptr;
    const char *(*core_version)(void) = nullptr; // the core's version text, when reachable
};

// Loads the library from `explicit_path` when given, otherwise from the first
// of: beside the program, the install tree's library directory relative to
// the program (../lib), the build tree, the configured install prefix, the
// loader's search path. Returns false with a message
// naming every place tried.
bool load_library(const std::string &explicit_path, Library *lib, std::string *err);

#endif
