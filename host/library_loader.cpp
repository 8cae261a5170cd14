// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading libaacd_wrap.so at run time and taking its eight operations from
// UniACodecQueryInterface, as every host does.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "aacd_host_loop.h"

namespace {

// Loads the wrapper library with dlopen and fills an AacdHostLibrary with its handles, path,
// operation table and core version entry. Callers give either one path or a list of candidates,
// and both routes go through open_one, which loads a core found beside the library, then the
// library itself, and then resolves the operations. A record is either completely filled or
// zeroed, because each failure after loading starts ends in aacd_host_library_close. Reasons for a
// failure collect as text in the caller's buffer.
const char kCoreName[] = "lib_aac_dec_arm_elinux.so.3";

// Appends a formatted line to error (kept NUL-terminated, cut when full).
void append(char *error, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void append(char *error, size_t size, const char *fmt, ...)
{
    if (error == nullptr || size == 0)
        return;
    // With size 8 and "abc" already there, used is 3 and vsnprintf gets 5 bytes: four more
    // characters and the NUL. The bound of size - 1 keeps the write inside a buffer that holds no
    // NUL.
    const size_t used = strnlen(error, size - 1);
    error[used] = '\0';
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(error + used, size - used, fmt, ap);
    va_end(ap);
}

bool has_text(const char *error, size_t size)
{
    return error != nullptr && size != 0 && error[0] != '\0';
}

void clear(char *error, size_t size)
{
    if (error != nullptr && size != 0)
        error[0] = '\0';
}

// Needs lib->handle open and lib->path set, since the messages quote the path. On false the table
// may be partly filled; open_one then closes and zeroes the record.
bool take_operations(AacdHostLibrary *lib, char *error, size_t size)
{
    using QueryFn = StatusCode (*)(uint32_t, void **);
    QueryFn query = nullptr;
    void *sym = dlsym(lib->handle, "UniACodecQueryInterface");
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    memcpy(&query, &sym, sizeof query);
    if (query == nullptr) {
        append(error, size, "%s: no UniACodecQueryInterface", lib->path);
        return false;
    }
    struct Want {
        uint32_t id;
        const char *name;
        size_t slot;
    };
    // Each row ties an interface id to the byte offset of its member in AacdHostOps, so a new
    // operation needs a row here as well as a member there.
    static const Want wants[] = {
        {IFACE_VERSION_INFO, "AACDecVersionInfo", offsetof(AacdHostOps, version)},
        {IFACE_CREATE, "AACDecCreate", offsetof(AacdHostOps, create)},
        {IFACE_DELETE, "AACDecDelete", offsetof(AacdHostOps, destroy)},
        {IFACE_RESET, "AACDecReset", offsetof(AacdHostOps, reset)},
        {IFACE_SET_PARAMETER, "AACDecSetPara", offsetof(AacdHostOps, set_para)},
        {IFACE_GET_PARAMETER, "AACDecGetPara", offsetof(AacdHostOps, get_para)},
        {IFACE_DECODE_FRAME, "AACDecFrameDecode", offsetof(AacdHostOps, decode)},
        {IFACE_LAST_ERROR, "AACDecLastErr", offsetof(AacdHostOps, last_error)},
    };
    for (const Want &w : wants) {
        void *fn = nullptr;
        const StatusCode st = query(w.id, &fn);
        // One missing operation fails the whole load, so hosts can call through the table without
        // testing entries.
        if (st != STATUS_OK || fn == nullptr) {
            append(error, size, "%s: the interface lookup hands out no %s (id 0x%x, %s)", lib->path,
                   w.name, w.id, aacd_host_status_name(st));
            return false;
        }
        memcpy(reinterpret_cast<char *>(&lib->ops) + w.slot, &fn, sizeof fn);
    }
    // The core is a dependency of the library, so its symbols are reachable
    // through the library's handle.
    sym = dlsym(lib->handle, "aacd_decode_versionInfo");
    // Stays null when the symbol is not found; that does not fail the load.
    memcpy(&lib->core_version, &sym, sizeof sym);
    return true;
}

// Loads one file; on failure appends why and leaves lib zero-filled.
bool open_one(AacdHostLibrary *lib, const char *path, char *error, size_t size)
{
    memset(lib, 0, sizeof *lib);
    const size_t n = strlen(path);
    // The copy below takes n + 1 bytes, so a path that exactly fills the array without its NUL is
    // refused too.
    if (n >= sizeof lib->path) {
        append(error, size, "%.64s...: path too long", path);
        return false;
    }
    memcpy(lib->path, path, n + 1);
    // A core beside an absolute path is loaded first: the library's
    // dependency on it is then met by its soname, wherever the loader
    // searches.
    const char *slash = strrchr(path, '/');
    if (path[0] == '/' && slash != nullptr) {
        char core[AACD_HOST_PATH_MAX];
        // For "/opt/x/libaacd_wrap.so" the last slash is at index 6, so dir is 6 and the core path
        // becomes "/opt/x/lib_aac_dec_arm_elinux.so.3".
        const int dir = static_cast<int>(slash - path);
        if (snprintf(core, sizeof core, "%.*s/%s", dir, path, kCoreName) < static_cast<int>(sizeof core) &&
            access(core, R_OK) == 0)
            lib->core_handle = dlopen(core, RTLD_NOW | RTLD_LOCAL);
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later decode call.
    lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib->handle == nullptr) {
        const char *why = dlerror();
        // The loader's message usually names the file already.
        if (why != nullptr && strncmp(why, path, n) == 0)
            append(error, size, "%s", why);
        else
            append(error, size, "%s: %s", path, why != nullptr ? why : "cannot be loaded");
        // Must follow the message: closing can replace the text dlerror returned, and it also
        // drops a core loaded above.
        aacd_host_library_close(lib);
        return false;
    }
    if (!take_operations(lib, error, size)) {
        aacd_host_library_close(lib);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int aacd_host_library_open(AacdHostLibrary *lib, const char *path, char *error,
                                      size_t error_size)
{
    clear(error, error_size);
    if (lib == nullptr)
        return 0;
    if (path == nullptr || path[0] == '\0') {
        memset(lib, 0, sizeof *lib);
        append(error, error_size, "no library path given");
        return 0;
    }
    return open_one(lib, path, error, error_size) ? 1 : 0;
}

extern "C" int aacd_host_library_open_first(AacdHostLibrary *lib, const char *const *candidates,
                                            size_t count, char *error, size_t error_size)
{
    clear(error, error_size);
    if (lib == nullptr)
        return 0;
    memset(lib, 0, sizeof *lib);
    for (size_t i = 0; i < count; ++i) {
        const char *c = candidates[i];
        if (c == nullptr || c[0] == '\0')
            continue;
        // Only absolute paths are tested for existence; a bare name goes to dlopen, which searches
        // the loader's path.
        if (c[0] == '/' && access(c, F_OK) != 0) {
            append(error, error_size, "%s%s: not there", has_text(error, error_size) ? "\n" : "", c);
            continue;
        }
        char why[AACD_HOST_PATH_MAX + 256] = "";
        if (open_one(lib, c, why, sizeof why)) {
            // Success discards the reasons gathered from earlier candidates.
            clear(error, error_size);
            return 1;
        }
        append(error, error_size, "%s%s", has_text(error, error_size) ? "\n" : "", why);
    }
    if (count == 0)
        append(error, error_size, "no candidates to load");
    return 0;
}

extern "C" void aacd_host_library_close(AacdHostLibrary *lib)
{
    if (lib == nullptr)
        return;
    if (lib->handle != nullptr)
        dlclose(lib->handle);
    if (lib->core_handle != nullptr)
        dlclose(lib->core_handle);
    // Zeroed handles make a second close harmless, but the operation table is gone too, so decoder
    // instances must be destroyed before this call.
    memset(lib, 0, sizeof *lib);
}
