// SPDX-License-Identifier: GPL-2.0-or-later
#include "library.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

// Collects the places where libaacd_wrap.so may lie, in order of preference, and hands the list to
// the shared host loader. An explicit path is the whole list. Otherwise the directory of the
// running binary, read from /proc/self/exe, supplies the first entries and also decides whether
// the build tree may be searched.
std::string program_dir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator; the size passed to it left one byte of buf free for this.
    buf[n] = '\0';
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool running_in_build_tree()
{
    char built[PATH_MAX];
    if (realpath(AACDEC_BUILD_BINDIR, built) == nullptr)
        return false;
    const std::string dir = program_dir();
    // Both paths have their symbolic links resolved, so comparing the strings is enough.
    return !dir.empty() && dir == built;
}

namespace {

const char kLibName[] = "libaacd_wrap.so";

} // namespace

bool load_library(const std::string &explicit_path, Library *lib, std::string *err)
{
    std::vector<std::string> candidates;
    if (!explicit_path.empty()) {
        candidates.push_back(explicit_path);
    } else {
        std::string dir = program_dir();
        if (!dir.empty()) {
            candidates.push_back(dir + "/" + kLibName);
            candidates.push_back(dir + "/" AACDEC_LIB_FROM_BIN "/" + kLibName);
        }
        if (running_in_build_tree())
            candidates.push_back(std::string(AACDEC_BUILD_LIBDIR) + "/" + kLibName);
        candidates.push_back(std::string(AACDEC_INSTALL_LIBDIR) + "/" + kLibName);
        candidates.push_back(kLibName); // last, the loader's own search path
    }
    // These pointers borrow from candidates, which must not change from here on.
    std::vector<const char *> names;
    for (const std::string &c : candidates)
        names.push_back(c.c_str());
    char why[2048] = {0};
    if (aacd_host_library_open_first(&lib->host, names.data(), names.size(), why, sizeof why))
        return true;
    *err = "cannot load " + std::string(kLibName) + "; tried:\n" + why + "\n  (use --library PATH)";
    return false;
}
