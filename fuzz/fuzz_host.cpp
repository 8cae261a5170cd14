// SPDX-License-Identifier: GPL-2.0-or-later
// The fuzz host: the tests' logging host memory, made strict (a bad Free
// aborts, blocks are exactly the size asked) and fed by a block source
// that keeps the large blocks for the next iteration.
#include "fuzz_host.h"

#include <cstring>
#include <sanitizer/asan_interface.h>

#include "host_memory.h"

namespace fuzzhost {
namespace {

// Large blocks (the core's memory) are kept for the next iteration instead
// of going back to the system: a fresh mapping costs a page fault per 4 KiB,
// which made stream set-up the largest cost of a short input. A kept block
// is poisoned, so a use after Free is still reported.
constexpr uint64_t kRecycleFrom = 64 * 1024;
struct Kept {
    void *p;
    uint64_t size;
};
Kept g_kept[4];

void *obtain(uint64_t size)
{
    if (size >= kRecycleFrom)
        for (Kept &k : g_kept)
            if (k.p != nullptr && k.size == size) {
                void *p = k.p;
                k.p = nullptr;
                ASAN_UNPOISON_MEMORY_REGION(p, size);
                return p;
            }
    void *p = std::malloc(size);
    FUZZ_CHECK(p != nullptr || size == 0);
    return p;
}

void give_back(void *p, uint64_t size)
{
    if (size >= kRecycleFrom)
        for (Kept &k : g_kept)
            if (k.p == nullptr) {
                ASAN_POISON_MEMORY_REGION(p, size);
                k = Kept{p, size};
                return;
            }
    std::free(p);
}

// Free(null) and a block that is not live are both library faults.
void bad_free() { FUZZ_CHECK(!"Free of null, of a block not obtained, or of one already returned"); }

}  // namespace

void begin(uint32_t fail_at, uint64_t max_block)
{
    static const hostmem::BlockSource kSource = {obtain, give_back};
    hostmem::set_block_source(&kSource);
    hostmem::reset(static_cast<int>(fail_at));
    hostmem::set_max_block(max_block);
    hostmem::set_on_bad_free(bad_free);
}

MemoryOps *new_ops()
{
    MemoryOps *ops = static_cast<MemoryOps *>(std::malloc(sizeof(MemoryOps)));
    *ops = *hostmem::ops();
    return ops;
}

void delete_ops(MemoryOps *ops) { std::free(ops); }

int64_t live_size(const void *p) { return hostmem::live_size(p); }

size_t live_count() { return hostmem::live_blocks(); }

void host_release(void *p) { hostmem::ops()->Free(p); }

void check_all_returned()
{
    if (hostmem::live_blocks() != 0)
        std::fprintf(stderr, "%zu block(s) never returned\n", hostmem::live_blocks());
    FUZZ_CHECK(hostmem::live_blocks() == 0);
}

uint32_t malloc_calls() { return static_cast<uint32_t>(hostmem::malloc_calls()); }

}  // namespace fuzzhost
