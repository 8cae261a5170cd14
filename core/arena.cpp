// SPDX-License-Identifier: GPL-2.0-or-later
#include "arena.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AACD_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AACD_ARENA_ASAN 1
#endif

#ifdef AACD_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace aacd_core {
namespace {

constexpr size_t kAlign = 16;
constexpr uint64_t kUsed = 1;
constexpr uint32_t kCheckKey = 0x9E3779B9u;

// Every block begins with this header. `size` covers header and payload and
// is a multiple of kAlign; its low bit marks a block in use. `check` ties
// the size to the header's address, so a header that was overwritten (with
// zeros, samples or a copy of another header) does not pass for a valid one.
// `slack` is the part of a used payload beyond the size that was asked for.
struct BlockHeader {
    uint64_t size;
    uint32_t check;
    uint32_t slack;
};
static_assert(sizeof(BlockHeader) == kAlign, "block header keeps payloads aligned");

uint32_t check_word(const BlockHeader *at, uint64_t size, uint32_t slack)
{
    uint64_t v = size ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(at)) * 0x9E3779B97F4A7C15ull);
    return static_cast<uint32_t>(v ^ (v >> 32)) ^ kCheckKey ^ (slack * 0x01000193u);
}

uint8_t *space_begin(ArenaHeader *a)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(a + 1);
    p = (p + kAlign - 1) & ~(uintptr_t)(kAlign - 1);
    return reinterpret_cast<uint8_t *>(p);
}

uint8_t *space_end(ArenaHeader *a) { return space_begin(a) + a->capacity; }

bool header_intact(const ArenaHeader *a) { return a->capacity_check == ~a->capacity && a->damaged == 0; }

// Header reads and writes. While the arena is sealed its headers are
// poisoned: each access opens the 16 bytes and closes them again.
BlockHeader load(const ArenaHeader *a, BlockHeader *b)
{
    if (a->sealed)
        ASAN_UNPOISON_MEMORY_REGION(b, sizeof *b);
    BlockHeader h = *b;
    if (a->sealed)
        ASAN_POISON_MEMORY_REGION(b, sizeof *b);
    return h;
}

void store(const ArenaHeader *a, BlockHeader *b, uint64_t size, uint32_t slack)
{
    if (a->sealed)
        ASAN_UNPOISON_MEMORY_REGION(b, sizeof *b);
    b->size = size;
    b->slack = slack;
    b->check = check_word(b, size, slack);
    if (a->sealed)
        ASAN_POISON_MEMORY_REGION(b, sizeof *b);
}

// Reads the header at `b` into `out` when it is intact and its block ends
// inside the arena; otherwise marks the arena damaged and returns false.
bool read_block(ArenaHeader *a, BlockHeader *b, BlockHeader *out)
{
    const uint8_t *end = space_end(a);
    const uint8_t *at = reinterpret_cast<const uint8_t *>(b);
    *out = load(a, b);
    const uint64_t size = out->size & ~kUsed;
    const bool ok = out->check == check_word(b, out->size, out->slack) && size >= kAlign &&
                    (size & (kAlign - 1)) == 0 && size <= static_cast<uint64_t>(end - at) &&
                    out->slack < size - sizeof(BlockHeader) + 1 && ((out->size & kUsed) || out->slack == 0);
    if (!ok)
        a->damaged = 1;
    return ok;
}

uint64_t size_of(const BlockHeader &h) { return h.size & ~kUsed; }
bool used(const BlockHeader &h) { return (h.size & kUsed) != 0; }

BlockHeader *after(BlockHeader *b, const BlockHeader &h)
{
    return reinterpret_cast<BlockHeader *>(reinterpret_cast<uint8_t *>(b) + size_of(h));
}

BlockHeader *first_block(ArenaHeader *a) { return reinterpret_cast<BlockHeader *>(space_begin(a)); }

// Block positions are kept as offsets from the start of the block space;
// one that cannot be a block's (the arena header was written over) falls
// back to the first block, whose walk then finds what is wrong.
BlockHeader *block_at(ArenaHeader *a, size_t offset)
{
    const bool fits = offset % kAlign == 0 && offset + sizeof(BlockHeader) <= a->capacity;
    return reinterpret_cast<BlockHeader *>(space_begin(a) + (fits ? offset : 0));
}

size_t offset_of(ArenaHeader *a, const BlockHeader *b)
{
    return static_cast<size_t>(reinterpret_cast<const uint8_t *>(b) - space_begin(a));
}

// True when `ptr` lies inside the arena's block space.
bool arena_owns(const ArenaHeader *a, const void *ptr)
{
    if (a == nullptr)
        return false;
    ArenaHeader *m = const_cast<ArenaHeader *>(a);
    const uint8_t *p = static_cast<const uint8_t *>(ptr);
    return p >= space_begin(m) + sizeof(BlockHeader) && p < space_end(m);
}

}  // namespace

ArenaHeader *arena_format(void *base, size_t size)
{
    if (base == nullptr || size < kArenaOverhead + 2 * kAlign)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (start + alignof(ArenaHeader) - 1) & ~(uintptr_t)(alignof(ArenaHeader) - 1);
    ArenaHeader *a = reinterpret_cast<ArenaHeader *>(aligned);
    // The block may still be sealed from a call that formats it anew.
    ASAN_UNPOISON_MEMORY_REGION(base, size);
    a->capacity = 0;
    uint8_t *begin = space_begin(a);
    size_t usable = size - static_cast<size_t>(begin - static_cast<uint8_t *>(base));
    usable &= ~(kAlign - 1);
    a->capacity = usable;
    a->capacity_check = ~usable;
    a->in_use = 0;
    a->peak = 0;
    a->allocations = 0;
    a->first_free = 0;
    a->high_water = 0;
    a->sealed_end = 0;
    a->damaged = 0;
    a->sealed = 0;
    store(a, first_block(a), usable, 0);  // one free block spanning everything
    return a;
}

void *arena_alloc(ArenaHeader *a, size_t size)
{
    if (a == nullptr || !header_intact(a) || size > a->capacity)
        return nullptr;
    const uint64_t need = (size + sizeof(BlockHeader) + kAlign - 1) & ~(kAlign - 1);
    uint8_t *end = space_end(a);
    BlockHeader h;
    bool lowest_free_seen = false;
    for (BlockHeader *b = block_at(a, a->first_free); reinterpret_cast<uint8_t *>(b) < end; b = after(b, h)) {
        if (!read_block(a, b, &h))
            return nullptr;
        if (!used(h) && !lowest_free_seen) {
            lowest_free_seen = true;
            a->first_free = offset_of(a, b);
        }
        if (used(h) || size_of(h) < need)
            continue;
        uint64_t block = size_of(h);
        const uint64_t rest = block - need;
        if (rest >= 2 * kAlign) {  // split: the tail stays free
            store(a, reinterpret_cast<BlockHeader *>(reinterpret_cast<uint8_t *>(b) + need), rest, 0);
            block = need;
        }
        const uint32_t slack = static_cast<uint32_t>(block - sizeof(BlockHeader) - size);
        store(a, b, block | kUsed, slack);
        if (a->sealed)
            ASAN_UNPOISON_MEMORY_REGION(b + 1, size);
        a->in_use += block - sizeof(BlockHeader);
        if (offset_of(a, b) + block > a->high_water)
            a->high_water = offset_of(a, b) + block;
        if (a->in_use > a->peak)
            a->peak = a->in_use;
        a->allocations++;
        return b + 1;
    }
    return nullptr;
}

void arena_free(ArenaHeader *a, void *ptr)
{
    if (a == nullptr || ptr == nullptr || !header_intact(a) || !arena_owns(a, ptr))
        return;
    BlockHeader *target = static_cast<BlockHeader *>(ptr) - 1;
    uint8_t *end = space_end(a);
    // Walk from the start so the previous block is known for merging.
    BlockHeader *prev = nullptr;
    BlockHeader prev_h{};
    BlockHeader h;
    for (BlockHeader *b = first_block(a); reinterpret_cast<uint8_t *>(b) < end;
         prev = b, prev_h = h, b = after(b, h)) {
        if (!read_block(a, b, &h))
            return;
        if (b != target)
            continue;
        if (!used(h))
            return;  // double free: nothing to do
        uint64_t size = size_of(h);
        a->in_use -= size - sizeof(BlockHeader);
        if (a->sealed)
            ASAN_POISON_MEMORY_REGION(b + 1, size - sizeof(BlockHeader));
        BlockHeader *n = after(b, h);
        BlockHeader nh;
        if (reinterpret_cast<uint8_t *>(n) < end) {
            if (!read_block(a, n, &nh))
                return;
            if (!used(nh)) {
                size += size_of(nh);
                if (a->sealed)  // the swallowed header becomes free space
                    ASAN_POISON_MEMORY_REGION(n, sizeof *n);
            }
        }
        BlockHeader *head = b;
        if (prev != nullptr && !used(prev_h)) {
            head = prev;
            size += size_of(prev_h);
        }
        store(a, head, size, 0);
        if (offset_of(a, head) < a->first_free)
            a->first_free = offset_of(a, head);
        return;
    }
}

bool arena_intact(ArenaHeader *a)
{
    if (a == nullptr || !header_intact(a))
        return false;
    uint8_t *end = space_end(a);
    BlockHeader h;
    BlockHeader *b = first_block(a);
    for (; reinterpret_cast<uint8_t *>(b) < end; b = after(b, h))
        if (!read_block(a, b, &h))
            return false;
    return true;
}

namespace {

// Headers copied, padded to a whole number of fours.
size_t padded_count(size_t count) { return (count + 3) & ~static_cast<size_t>(3); }

#if defined(__aarch64__)
// Four headers a step: their four offsets in two loads, the four copies in
// one, each header in one, then an exclusive or with its copy and an or
// into the running difference (17 instructions with the loop). Nonzero
// when any header differs. `off` to `end` is a whole number of fours.
uint32_t headers_differ_a64(const uint8_t *space, const uint32_t *off, const uint64_t (*copy)[2],
                            const uint32_t *end)
{
    uint64_t o0, o1, o2, o3;
    uint32_t differ;
    asm volatile(
        "movi v16.16b, #0\n\t"
        "1:\n\t"
        "ldp %w[o0], %w[o1], [%[off]], #8\n\t"
        "ldp %w[o2], %w[o3], [%[off]], #8\n\t"
        "ld1 {v0.16b, v1.16b, v2.16b, v3.16b}, [%[copy]], #64\n\t"
        "ldr q4, [%[space], %[o0]]\n\t"
        "ldr q5, [%[space], %[o1]]\n\t"
        "ldr q6, [%[space], %[o2]]\n\t"
        "ldr q7, [%[space], %[o3]]\n\t"
        "eor v0.16b, v0.16b, v4.16b\n\t"
        "eor v1.16b, v1.16b, v5.16b\n\t"
        "eor v2.16b, v2.16b, v6.16b\n\t"
        "eor v3.16b, v3.16b, v7.16b\n\t"
        "orr v16.16b, v16.16b, v0.16b\n\t"
        "orr v16.16b, v16.16b, v1.16b\n\t"
        "orr v16.16b, v16.16b, v2.16b\n\t"
        "orr v16.16b, v16.16b, v3.16b\n\t"
        "cmp %[off], %[end]\n\t"
        "b.ne 1b\n\t"
        "umaxv s16, v16.4s\n\t"
        "fmov %w[differ], s16"
        : [off] "+r"(off), [copy] "+r"(copy), [o0] "=&r"(o0), [o1] "=&r"(o1), [o2] "=&r"(o2), [o3] "=&r"(o3),
          [differ] "=r"(differ)
        : [space] "r"(space), [end] "r"(end)
        : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "cc", "memory");
    return differ;
}
#else
typedef uint64_t Bytes16 __attribute__((vector_size(16)));

Bytes16 load16(const void *p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#endif

// True when the headers are those of the copy, bit for bit, in a space of
// the same place and size. The offsets come from the walk that took the
// copy, so each header lies inside the space.
bool matches_snapshot(ArenaHeader *a, const ArenaSnapshot *snap)
{
    if (snap->count == 0 || snap->count > kSnapshotBlocks || snap->space != space_begin(a) ||
        snap->capacity != a->capacity)
        return false;
    const uint8_t *const space = space_begin(a);
    const uint32_t *off = snap->offsets;
    const uint64_t(*copy)[2] = snap->headers;
    const uint32_t *const end = off + padded_count(snap->count);
#if defined(__aarch64__)
    return headers_differ_a64(space, off, copy, end) == 0;
#else
    Bytes16 differ = {0, 0};
    for (; off != end; off += 4, copy += 4) {
        differ |= load16(space + off[0]) ^ load16(copy[0]);
        differ |= load16(space + off[1]) ^ load16(copy[1]);
        differ |= load16(space + off[2]) ^ load16(copy[2]);
        differ |= load16(space + off[3]) ^ load16(copy[3]);
    }
    return (differ[0] | differ[1]) == 0;
#endif
}

// Copies every header of an arena that a walk has just found intact.
void take_snapshot(ArenaHeader *a, ArenaSnapshot *snap)
{
    snap->count = 0;
    snap->space = space_begin(a);
    snap->capacity = a->capacity;
    uint8_t *const end = space_end(a);
    size_t n = 0;
    BlockHeader h;
    for (BlockHeader *b = first_block(a); reinterpret_cast<uint8_t *>(b) < end; b = after(b, h)) {
        if (n == kSnapshotBlocks || offset_of(a, b) > UINT32_MAX || !read_block(a, b, &h))
            return;
        snap->offsets[n] = static_cast<uint32_t>(offset_of(a, b));
        std::memcpy(snap->headers[n++], b, sizeof(BlockHeader));
    }
    if (n == 0)
        return;
    for (size_t i = n; i < padded_count(n); ++i) {
        snap->offsets[i] = snap->offsets[n - 1];
        std::memcpy(snap->headers[i], snap->headers[n - 1], sizeof(BlockHeader));
    }
    snap->count = n;
}

}  // namespace

bool arena_intact_snapshot(ArenaHeader *a, ArenaSnapshot *snap)
{
    if (a == nullptr || !header_intact(a))
        return false;
    if (a->sealed == 0 && matches_snapshot(a, snap))
        return true;
    snap->count = 0;
    if (!arena_intact(a))
        return false;
    if (a->sealed == 0)
        take_snapshot(a, snap);
    return true;
}

void arena_seal(ArenaHeader *a)
{
#ifdef AACD_ARENA_ASAN
    if (a == nullptr || a->sealed || !header_intact(a))
        return;
    // Headers, free blocks and payload slack are closed; the asked-for part
    // of each used payload stays open. A damaged header ends the walk: the
    // arena is then marked damaged and nothing stays closed.
    const size_t reach = a->high_water + kSealMargin < a->capacity ? a->high_water + kSealMargin : a->capacity;
    uint8_t *const limit = space_begin(a) + reach;
    uint8_t *end = space_end(a);
    BlockHeader h;
    for (BlockHeader *b = first_block(a); reinterpret_cast<uint8_t *>(b) < end; b = after(b, h)) {
        if (!read_block(a, b, &h)) {
            ASAN_UNPOISON_MEMORY_REGION(space_begin(a), reach);
            return;
        }
        uint8_t *payload = reinterpret_cast<uint8_t *>(b + 1);
        uint8_t *block_end = reinterpret_cast<uint8_t *>(b) + size_of(h);
        if (used(h))
            ASAN_POISON_MEMORY_REGION(block_end - h.slack, h.slack);
        else
            ASAN_POISON_MEMORY_REGION(payload, (block_end < limit ? block_end : limit) - payload);
        ASAN_POISON_MEMORY_REGION(b, sizeof h);
    }
    a->sealed_end = reach;
    a->sealed = 1;
#else
    (void)a;
#endif
}

void arena_unseal(ArenaHeader *a)
{
    if (a == nullptr || !a->sealed)
        return;
    // Blocks handed out while sealed may reach past what the seal covered
    // (the header of the free tail behind them included).
    size_t reach = a->high_water + sizeof(BlockHeader);
    if (a->sealed_end > reach)
        reach = a->sealed_end;
    if (reach > a->capacity)
        reach = a->capacity;
    ASAN_UNPOISON_MEMORY_REGION(space_begin(a), reach);
    a->sealed = 0;
}

}  // namespace aacd_core
