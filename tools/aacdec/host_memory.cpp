// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every block carries a header in front; the marker catches frees of
// pointers that this allocator never handed out (and double frees).
struct BlockHeader {
    uint64_t marker;
    uint64_t size;
};
static_assert(sizeof(BlockHeader) == 16, "keeps blocks 16-byte aligned");

constexpr uint64_t kLive = 0x6161636465634c56ull;
constexpr uint64_t kDead = 0x6161636465634446ull;

MemoryTally g_tally;

} // namespace

void *host_malloc(uint64_t size)
{
    if (size > (1ull << 32)) {
        ++g_tally.failed;
        return nullptr;
    }
    auto *h = static_cast<BlockHeader *>(malloc(sizeof(BlockHeader) + size));
    if (h == nullptr) {
        ++g_tally.failed;
        return nullptr;
    }
    h->marker = kLive;
    h->size = size;
    ++g_tally.allocations;
    ++g_tally.live_blocks;
    g_tally.live_bytes += size;
    if (g_tally.live_bytes > g_tally.peak_bytes)
        g_tally.peak_bytes = g_tally.live_bytes;
    return h + 1;
}

void host_free(void *block)
{
    if (block == nullptr)
        return;
    BlockHeader *h = static_cast<BlockHeader *>(block) - 1;
    if (h->marker != kLive) {
        ++g_tally.bad_frees;
        return; // never hand a foreign pointer to free()
    }
    h->marker = kDead;
    ++g_tally.frees;
    --g_tally.live_blocks;
    g_tally.live_bytes -= h->size;
    free(h);
}

MemoryOps host_memory_ops()
{
    MemoryOps ops;
    memset(&ops, 0, sizeof ops);
    ops.Malloc = host_malloc;
    ops.Free = host_free;
    return ops;
}

MemoryTally host_memory_tally()
{
    return g_tally;
}
