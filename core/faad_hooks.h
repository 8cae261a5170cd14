// SPDX-License-Identifier: GPL-2.0-or-later
// faad_hooks.h - where the private FAAD2 copy gets its memory and console.
//
// The core links its own copy of libfaad.a whose references to malloc, free,
// stderr, fwrite and __fprintf_chk were renamed at build time (see
// CMakeLists.txt) to the aacd_faad_* functions defined in faad_hooks.cpp:
//  - allocations go to the arena of the instance whose core call is running
//    on this thread (a thread-local pointer set for the duration of the call);
//  - FAAD2's diagnostic prints are dropped: a library must not write to the
//    host's console.
// When the arena runs out, FAAD2 would dereference the null result, so the
// allocator instead jumps back to the core call that is running, which
// discards the decoder and reports an allocation failure.
#ifndef AACD_CORE_FAAD_HOOKS_H
#define AACD_CORE_FAAD_HOOKS_H

#include <csetjmp>

#include "arena.h"

namespace aacd_core {

// One core call's allocation context, on the caller's stack.
struct CallContext {
    ArenaHeader *arena;
    jmp_buf on_exhausted;  // target of the jump when the arena is exhausted
    CallContext *outer;    // the context this one replaced (normally null)
};

// Makes `ctx` the allocation context of this thread; returns the previous.
void hooks_enter(CallContext *ctx);
// Restores the context that hooks_enter() replaced.
void hooks_leave(CallContext *ctx);

}  // namespace aacd_core

#endif
