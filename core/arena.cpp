#include "arena.h"

namespace core {
namespace {

constexpr size_t kAlign = 16;
constexpr size_t kUsed = 1;

// Every block begins with this header; `size` covers header and payload and
// is a multiple of kAlign, its low bit marks a block in use.
struct BlockHeader {
    size_t size;
    size_t reserved;
};
static_assert(sizeof(BlockHeader) == kAlign, "block header keeps payloads aligned");

uint8_t *space_begin(ArenaHeader *a)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(a + 1);
    p = (p + kAlign - 1) & ~(uintptr_t)(kAlign - 1);
    return reinterpret_cast<uint8_t *>(p);
}

uint8_t *space_end(ArenaHeader *a) { return space_begin(a) + a->capacity; }

size_t block_size(const BlockHeader *b) { return b->size & ~kUsed; }
bool block_used(const BlockHeader *b) { return (b->size & kUsed) != 0; }

BlockHeader *next_block(BlockHeader *b)
{
    return reinterpret_cast<BlockHeader *>(reinterpret_cast<uint8_t *>(b) + block_size(b));
}

}  // namespace

ArenaHeader *arena_format(void *base, size_t size)
{
    if (base == nullptr || size < kArenaOverhead + 2 * kAlign)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (start + alignof(ArenaHeader) - 1) & ~(uintptr_t)(alignof(ArenaHeader) - 1);
    ArenaHeader *a = reinterpret_cast<ArenaHeader *>(aligned);
    a->capacity = 0;
    uint8_t *begin = space_begin(a);
    size_t usable = size - static_cast<size_t>(begin - static_cast<uint8_t *>(base));
    usable &= ~(kAlign - 1);
    a->capacity = usable;
    a->in_use = 0;
    a->peak = 0;
    a->allocations = 0;
    BlockHeader *first = reinterpret_cast<BlockHeader *>(begin);
    first->size = usable;  // one free block spanning everything
    first->reserved = 0;
    return a;
}

void *arena_alloc(ArenaHeader *a, size_t size)
{
    if (a == nullptr || size > a->capacity)
        return nullptr;
    size_t need = (size + sizeof(BlockHeader) + kAlign - 1) & ~(kAlign - 1);
    uint8_t *end = space_end(a);
    for (BlockHeader *b = reinterpret_cast<BlockHeader *>(space_begin(a));
         reinterpret_cast<uint8_t *>(b) < end; b = next_block(b)) {
        if (block_used(b) || block_size(b) < need)
            continue;
        size_t rest = block_size(b) - need;
        if (rest >= 2 * kAlign) {  // split: the tail stays free
            BlockHeader *tail = reinterpret_cast<BlockHeader *>(reinterpret_cast<uint8_t *>(b) + need);
            tail->size = rest;
            tail->reserved = 0;
            b->size = need;
        }
        b->size |= kUsed;
        a->in_use += block_size(b) - sizeof(BlockHeader);
        if (a->in_use > a->peak)
            a->peak = a->in_use;
        a->allocations++;
        return b + 1;
    }
    return nullptr;
}

void arena_free(ArenaHeader *a, void *ptr)
{
    if (a == nullptr || ptr == nullptr || !arena_owns(a, ptr))
        return;
    BlockHeader *target = static_cast<BlockHeader *>(ptr) - 1;
    uint8_t *end = space_end(a);
    // Walk from the start so the previous block is known for merging.
    BlockHeader *prev = nullptr;
    for (BlockHeader *b = reinterpret_cast<BlockHeader *>(space_begin(a));
         reinterpret_cast<uint8_t *>(b) < end; prev = b, b = next_block(b)) {
        if (b != target)
            continue;
        if (!block_used(b))
            return;  // double free: nothing to do
        b->size &= ~kUsed;
        a->in_use -= block_size(b) - sizeof(BlockHeader);
        BlockHeader *n = next_block(b);
        if (reinterpret_cast<uint8_t *>(n) < end && !block_used(n))
            b->size += block_size(n);
        if (prev != nullptr && !block_used(prev))
            prev->size += block_size(b);
        return;
    }
}

bool arena_owns(const ArenaHeader *a, const void *ptr)
{
    if (a == nullptr)
        return false;
    ArenaHeader *m = const_cast<ArenaHeader *>(a);
    const uint8_t *p = static_cast<const uint8_t *>(ptr);
    return p >= space_begin(m) + sizeof(BlockHeader) && p < space_end(m);
}

}  // namespace core
