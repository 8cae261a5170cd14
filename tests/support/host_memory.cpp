// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_memory.h"

#include <cstdlib>
#include <cstring>

namespace hostmem {
namespace {
// A request of 0 bytes still takes one byte, because malloc(0) may return null and would then look
// like a failed allocation.
void *c_obtain(uint64_t size) { return std::malloc(size ? size : 1); }
void c_give_back(void *block, uint64_t) { std::free(block); }

// Here live maps each outstanding block to its requested size. Being per thread, it makes a block
// freed on a thread other than its allocator's count as a bad free there.
struct State {
    uint64_t max_block = 0;
    void (*on_bad_free)() = nullptr;
    int fail_at = 0;
    int fail_from = 0;
    int malloc_calls = 0;
    int bad_frees = 0;
    std::vector<Event> events;
    std::map<void *, uint64_t> live;
};
State &state()
{
    // One state per thread, so that tests can drive instances from several
    // threads, each with its own script and memory log.
    static thread_local State s;
    return s;
}
// Held outside State so that reset(), which replaces the whole State, leaves the chosen source in
// place.
BlockSource &source()
{
    static thread_local BlockSource src = {c_obtain, c_give_back};
    return src;
}

void *host_malloc(uint64_t size)
{
    State &s = state();
    ++s.malloc_calls;
    void *block = nullptr;
    // The counter has already been raised, so calls are numbered from 1 and fail_at 0 matches
    // none. With fail_at 3 and fail_from 5, calls 3, 5, 6 and later fail.
    const bool fail = s.malloc_calls == s.fail_at || (s.fail_from > 0 && s.malloc_calls >= s.fail_from) ||
                      (s.max_block != 0 && size > s.max_block);
    if (!fail) {
        block = source().obtain(size);
        // Poison so that a missing zero-fill shows.
        if (block)
            std::memset(block, 0xA5, size);
    }
    // Failed calls are logged too, but only non-null blocks enter live, so a free of null takes
    // the bad-free path.
    s.events.push_back({true, size, block});
    if (block)
        s.live[block] = size;
    return block;
}

void host_free(void *block)
{
    State &s = state();
    auto it = s.live.find(block);
    uint64_t size = 0;
    // An unknown block never reaches the source: a double free is counted and logged with size 0
    // instead of corrupting the heap.
    if (it == s.live.end()) {
        if (s.on_bad_free != nullptr)
            s.on_bad_free();
        ++s.bad_frees;
    } else {
        size = it->second;
        s.live.erase(it);
        source().give_back(block, size);
    }
    s.events.push_back({false, size, block});
}

void *unused_slot() { std::abort(); }

const MemoryOps kOps = {unused_slot, host_malloc, host_free, unused_slot};
}  // namespace

void reset(int fail_at)
{
    // Leftover blocks go back first, since live is their only record and the next assignment drops
    // it.
    for (auto &kv : state().live)
        source().give_back(kv.first, kv.second);
    state() = State{};
    state().fail_at = fail_at;
}
void fail_from(int n) { state().fail_from = n; }
const MemoryOps *ops() { return &kOps; }
std::vector<Event> &events() { return state().events; }
std::vector<Event> mallocs()
{
    std::vector<Event> out;
    for (auto &e : state().events)
        if (e.is_malloc)
            out.push_back(e);
    return out;
}
std::vector<Event> frees()
{
    std::vector<Event> out;
    for (auto &e : state().events)
        if (!e.is_malloc)
            out.push_back(e);
    return out;
}
size_t live_blocks() { return state().live.size(); }
size_t live_blocks_of(uint64_t size)
{
    size_t n = 0;
    for (const auto &kv : state().live)
        n += kv.second == size ? 1 : 0;
    return n;
}
int bad_frees() { return state().bad_frees; }
// The pointer serves only as a lookup key and is not dereferenced, so a stale one may be passed.
int64_t live_size(const void *p)
{
    auto it = state().live.find(const_cast<void *>(p));
    return it == state().live.end() ? -1 : static_cast<int64_t>(it->second);
}
int malloc_calls() { return state().malloc_calls; }
void set_max_block(uint64_t max_block) { state().max_block = max_block; }
void set_on_bad_free(void (*on_bad_free)()) { state().on_bad_free = on_bad_free; }
// The struct is copied, so it need not outlive the call. Blocks already live will go back through
// the new source, so switch while none are live.
void set_block_source(const BlockSource *src) { source() = *src; }

}  // namespace hostmem
