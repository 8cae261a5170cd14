// SPDX-License-Identifier: GPL-2.0-or-later
#include "faad_hooks.h"

#include <cstdio>

namespace aacd_core {
namespace {
thread_local CallContext *t_current = nullptr;
}

void hooks_enter(CallContext *ctx)
{
    ctx->outer = t_current;
    t_current = ctx;
}

void hooks_leave(CallContext *ctx) { t_current = ctx->outer; }

}  // namespace aacd_core

// The renamed FAAD2 references resolve to these; hidden, so they never leave
// the core's shared object.
#define AACD_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

AACD_HIDDEN FILE *aacd_faad_stderr = nullptr;

AACD_HIDDEN void *aacd_faad_malloc(size_t size)
{
    aacd_core::CallContext *ctx = aacd_core::t_current;
    if (ctx == nullptr)
        return nullptr;  // FAAD2 is only ever entered from a core call
    void *p = aacd_core::arena_alloc(ctx->arena, size);
    if (p == nullptr)
        longjmp(ctx->on_exhausted, 1);
    return p;
}

AACD_HIDDEN void aacd_faad_free(void *ptr)
{
    aacd_core::CallContext *ctx = aacd_core::t_current;
    if (ctx != nullptr)
        aacd_core::arena_free(ctx->arena, ptr);
}

AACD_HIDDEN size_t aacd_faad_fwrite(const void *, size_t size, size_t count, FILE *)
{
    return size * count;
}

AACD_HIDDEN int aacd_faad_fprintf_chk(FILE *, int, const char *, ...) { return 0; }

}  // extern "C"
