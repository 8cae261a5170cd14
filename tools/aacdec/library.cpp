#include "library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

const char kLibName[] = "libaacd_wrap.so";

std::string program_dir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool file_exists(const std::string &p)
{
    return access(p.c_str(), R_OK) == 0;
}

bool take_operations(Library *lib, std::string *err)
{
    // _start is the object's entry function and returns the lookup.
    using StartFn = void *(*)(void);
    using QueryFn = StatusCode (*)(uint32_t, void **);
    auto start = reinterpret_cast<StartFn>(dlsym(lib->handle, "_start"));
    if (start == nullptr) {
        *err = lib->path + ": no _start";
        return false;
    }
    auto query = reinterpret_cast<QueryFn>(start());
    if (query == nullptr) {
        *err = lib->path + ": _start returned no interface lookup";
        return false;
    }
    struct Want {
        uint32_t id;
        void **slot;
        const char *name;
    } wants[] = {
        {IFACE_VERSION_INFO, reinterpret_cast<void **>(&lib->version), "AACDecVersionInfo"},
        {IFACE_CREATE, reinterpret_cast<void **>(&lib->create), "AACDecCreate"},
        {IFACE_DELETE, reinterpret_cast<void **>(&lib->destroy), "AACDecDelete"},
        {IFACE_RESET, reinterpret_cast<void **>(&lib->reset), "AACDecReset"},
        {IFACE_SET_PARAMETER, reinterpret_cast<void **>(&lib->set_para), "AACDecSetPara"},
        {IFACE_GET_PARAMETER, reinterpret_cast<void **>(&lib->get_para), "AACDecGetPara"},
        {IFACE_DECODE_FRAME, reinterpret_cast<void **>(&lib->decode), "AACDecFrameDecode"},
        {IFACE_LAST_ERROR, reinterpret_cast<void **>(&lib->last_error), "AACDecLastErr"},
    };
    for (const Want &w : wants) {
        void *fn = nullptr;
        if (query(w.id, &fn) != STATUS_OK || fn == nullptr) {
            *err = lib->path + ": the interface lookup has no " + w.name;
            return false;
        }
        *w.slot = fn;
    }
    // The core is a dependency of the library, so its symbols are reachable
    // through the library's handle.
    lib->core_version = reinterpret_cast<const char *(*)(void)>(dlsym(lib->handle, "aacd_decode_versionInfo"));
    return true;
}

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
        candidates.push_back(std::string(AACDEC_BUILD_LIBDIR) + "/" + kLibName);
        candidates.push_back(std::string(AACDEC_INSTALL_LIBDIR) + "/" + kLibName);
    }
    std::string tried;
    for (const std::string &c : candidates) {
        if (explicit_path.empty() && !file_exists(c)) {
            tried += "\n  " + c + ": not there";
            continue;
        }
        void *h = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            const char *e = dlerror();
            tried += "\n  " + c + ": " + (e ? e : "cannot be loaded");
            continue;
        }
        lib->handle = h;
        lib->path = c;
        if (!take_operations(lib, err)) {
            dlclose(h);
            lib->handle = nullptr;
            return false;
        }
        return true;
    }
    if (explicit_path.empty()) {
        // Last, the loader's own search path (LD_LIBRARY_PATH, ld.so.conf).
        void *h = dlopen(kLibName, RTLD_NOW | RTLD_LOCAL);
        if (h != nullptr) {
            lib->handle = h;
            lib->path = kLibName;
            if (take_operations(lib, err))
                return true;
            dlclose(h);
            lib->handle = nullptr;
            return false;
        }
        const char *e = dlerror();
        tried += std::string("\n  ") + kLibName + " (loader search path): " + (e ? e : "not found");
    }
    *err = "cannot load " + std::string(kLibName) + "; tried:" + tried + "\n  (use --library PATH)";
    return false;
}
