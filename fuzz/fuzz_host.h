// SPDX-License-Identifier: GPL-2.0-or-later
// A strict host for the fuzz targets: every Malloc is a block of exactly
// the size asked (so ASan sees any access past it), every Free must return
// a block that Malloc handed out and that is still live, and the Nth Malloc
// (or any above a size limit) can fail. Not thread-safe; one iteration at a
// time.
#ifndef AACD_FUZZ_HOST_H
#define AACD_FUZZ_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "aacd_host.h"

// Invariant failures abort with the condition, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace fuzzhost {

// Starts an iteration: no live blocks, the fail_at-th Malloc (1-based, 0:
// none) fails, as does any Malloc above max_block bytes.
void begin(uint32_t fail_at, uint64_t max_block);
// A heap copy of the callbacks; the library may only use it during create.
MemoryOps *new_ops();
void delete_ops(MemoryOps *ops);
// Size of a live block, or -1 when p is not one.
int64_t live_size(const void *p);
size_t live_count();
// The host returning a block that the library handed over to it.
void host_release(void *p);
// Every block obtained has been returned.
void check_all_returned();
uint32_t malloc_calls();

}  // namespace fuzzhost

#endif
