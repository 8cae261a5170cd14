// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_host.h"

#include <cstring>
#include <unordered_map>
#include <sanitizer/asan_interface.h>

namespace fuzzhost {
namespace {
struct State {
    std::unordered_map<const void *, uint64_t> live;
    uint32_t calls = 0;
    uint32_t fail_at = 0;
    uint64_t max_block = 0;
};
State g;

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
    return std::malloc(size);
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

void *host_malloc(uint64_t size)
{
    ++g.calls;
    if (g.calls == g.fail_at || size > g.max_block)
        return nullptr;
    void *p = obtain(size);
    FUZZ_CHECK(p != nullptr || size == 0);
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0xA5, size);  // garbage, as a real heap would give
    g.live[p] = size;
    return p;
}

void host_free(void *p)
{
    // Free(null) and a block that is not live are both library faults.
    FUZZ_CHECK(p != nullptr);
    auto it = g.live.find(p);
    FUZZ_CHECK(it != g.live.end() && "Free of a block not obtained, or already returned");
    const uint64_t size = it->second;
    g.live.erase(it);
    give_back(p, size);
}

void *unused_slot()
{
    FUZZ_CHECK(!"the library called a MemoryOps slot it must not use");
    return nullptr;
}
}  // namespace

void begin(uint32_t fail_at, uint64_t max_block)
{
    for (auto &kv : g.live)
        give_back(const_cast<void *>(kv.first), kv.second);
    g = State{};
    g.fail_at = fail_at;
    g.max_block = max_block;
}

MemoryOps *new_ops()
{
    MemoryOps *ops = static_cast<MemoryOps *>(std::malloc(sizeof(MemoryOps)));
    ops->slot0 = unused_slot;
    ops->Malloc = host_malloc;
    ops->Free = host_free;
    ops->slot3 = unused_slot;
    return ops;
}

void delete_ops(MemoryOps *ops) { std::free(ops); }

int64_t live_size(const void *p)
{
    auto it = g.live.find(p);
    return it == g.live.end() ? -1 : static_cast<int64_t>(it->second);
}

size_t live_count() { return g.live.size(); }

void host_release(void *p) { host_free(p); }

void check_all_returned()
{
    if (!g.live.empty())
        std::fprintf(stderr, "%zu block(s) never returned\n", g.live.size());
    FUZZ_CHECK(g.live.empty());
}

uint32_t malloc_calls() { return g.calls; }

}  // namespace fuzzhost
