// SPDX-License-Identifier: GPL-2.0-or-later
// MemoryOps over the C allocator that count what the library holds, so that
// a leak or a foreign free is seen when the decoder is deleted. The library
// calls its callbacks without a context pointer, hence one process-wide tally.
#ifndef AACDEC_HOST_MEMORY_H
#define AACDEC_HOST_MEMORY_H

#include <cstdint>

#include "aacd_host.h"

struct MemoryTally {
    uint64_t allocations;     // successful Malloc calls
    uint64_t failed;          // Malloc calls answered with null
    uint64_t frees;           // Free calls with a block (null frees are not counted)
    uint64_t bad_frees;       // Free of a block that did not come from this Malloc
    uint64_t live_blocks;
    uint64_t live_bytes;
    uint64_t peak_bytes;
};

// The callbacks handed to AACDecCreate.
MemoryOps host_memory_ops();

// Also used by the program for output buffers that the library hands over.
void *host_malloc(uint64_t size);
void host_free(void *block);

MemoryTally host_memory_tally();

#endif
