// SPDX-License-Identifier: GPL-2.0-or-later
/* Loads the built wrapper through the dynamic loader, as a host does, and
 * walks it: the lookup against the exported names, _start, the version
 * text, and an instance created, reset and deleted through malloc/free.
 * Written in C to show the host header serves C hosts. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "aacd_host.h"

// Adapts malloc to the 64-bit size this callback receives, since size_t can differ in type from
// uint64_t.
static void *host_malloc(uint64_t size) { return malloc(size); }
static void host_free(void *p) { free(p); }

static int failures;
// Records a failure and carries on, so one run can report several; the do/while wrapper makes the
// macro a single statement, safe in an unbraced if.
#define CHECK(cond) do { if (!(cond)) { fprintf(stderr, "load_check: failed: %s\n", #cond); ++failures; } } while (0)

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s libaacd_wrap.so\n", argv[0]);
        return 2;
    }
    // RTLD_NOW resolves every function reference at load, so a missing symbol fails here and not
    // at a later call. RTLD_LOCAL keeps the library's names out of the global scope, so lookups go
    // through lib.
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "load_check: %s\n", dlerror());
        return 1;
    }
    StatusCode (*query)(uint32_t, void **) = (StatusCode (*)(uint32_t, void **))dlsym(lib, "UniACodecQueryInterface");
    void *(*start)(void) = (void *(*)(void))dlsym(lib, "_start");
    CHECK(query != NULL);
    CHECK(start != NULL);
    // CHECK only counts, and everything below calls through these two pointers, so a null one has
    // to end the run.
    if (!query || !start)
        return 1;
    CHECK(start() == (void *)query);

    static const struct { uint32_t id; const char *name; } ops[] = {
        {IFACE_VERSION_INFO, "AACDecVersionInfo"}, {IFACE_CREATE, "AACDecCreate"},
        {IFACE_DELETE, "AACDecDelete"}, {IFACE_RESET, "AACDecReset"},
        {IFACE_SET_PARAMETER, "AACDecSetPara"}, {IFACE_GET_PARAMETER, "AACDecGetPara"},
        {IFACE_DECODE_FRAME, "AACDecFrameDecode"}, {IFACE_LAST_ERROR, "AACDecLastErr"},
    };
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; ++i) {
        // Seeded with a non-null value that is no real entry point, so a lookup that returns
        // STATUS_OK without writing fn fails the next check.
        void *fn = (void *)1;
        CHECK(query(ops[i].id, &fn) == STATUS_OK);
        CHECK(fn != NULL && fn == dlsym(lib, ops[i].name));
    }
    // An unknown id still returns STATUS_OK; the seed proves that the null was written by the
    // call.
    void *none = (void *)1;
    CHECK(query(0x1234, &none) == STATUS_OK && none == NULL);
    CHECK(query(0, NULL) == STATUS_BAD_PARAMETER);
    CHECK(dlsym(lib, "InputBufHandle") == NULL); /* internals stay hidden */

    void *fn = NULL;
    query(IFACE_VERSION_INFO, &fn);
    const char *version = ((AACDecVersionInfoFn)fn)();
    printf("wrapper version: %s\n", version);
    CHECK(strlen(version) == 50);

    MemoryOps mem = {0};
    mem.Malloc = host_malloc;
    mem.Free = host_free;
    // fn is reused for each operation, so every query must come before the cast that names its
    // type.
    query(IFACE_CREATE, &fn);
    DecoderInstance *inst = ((AACDecCreateFn)fn)(&mem);
    CHECK(inst != NULL);
    query(IFACE_RESET, &fn);
    CHECK(((AACDecResetFn)fn)(inst) == STATUS_OK);
    query(IFACE_LAST_ERROR, &fn);
    const char *err = ((AACDecLastErrFn)fn)(inst);
    CHECK(err && strcmp(err, "AACD_ERROR_NO_ERROR") == 0);
    query(IFACE_DELETE, &fn);
    CHECK(((AACDecDeleteFn)fn)(inst) == STATUS_OK);

    // Comes last because the function pointers obtained from lib must not be called once it is
    // unloaded.
    dlclose(lib);
    if (failures == 0)
        printf("load check passed: %s\n", argv[1]);
    return failures ? 1 : 0;
}
