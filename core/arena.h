// arena.h - a small first-fit heap inside one caller-supplied block.
//
// The core's decoder state (FAAD2's own allocations included) lives in a
// memory block that the wrapper obtains, zero-fills and later frees without
// telling the core. Keeping every allocation inside that block means a
// deleted instance can never leave memory behind, and a re-initialisation is
// just a fresh arena_format() on the same block.
//
// Layout: an ArenaHeader, then a run of blocks, each a 16-byte header and a
// 16-byte aligned payload. Free neighbours are merged when a block is freed.
// Allocation and release are linear in the number of blocks, which stays in
// the low hundreds: the decoder allocates at set-up and on format changes,
// never per frame.
#ifndef AACD_CORE_ARENA_H
#define AACD_CORE_ARENA_H

#include <cstddef>
#include <cstdint>

namespace core {

struct ArenaHeader {
    size_t capacity;      // bytes of block space after the header
    size_t in_use;        // payload bytes handed out and not yet freed
    size_t peak;          // largest in_use since the last format
    size_t allocations;   // successful allocations since the last format
};

// Bytes the arena itself needs besides the payloads (header + alignment).
constexpr size_t kArenaOverhead = 64;

// Formats `size` bytes at `base` as an empty arena; returns it, or null when
// the block is too small to hold anything. Any earlier contents are dropped.
ArenaHeader *arena_format(void *base, size_t size);

// Returns a 16-byte aligned block of at least `size` bytes, or null when no
// free block is large enough.
void *arena_alloc(ArenaHeader *arena, size_t size);

// Returns a block to the arena; null is ignored. The block must come from
// arena_alloc() on the same arena since its last format.
void arena_free(ArenaHeader *arena, void *ptr);

// True when `ptr` lies inside the arena's block space.
bool arena_owns(const ArenaHeader *arena, const void *ptr);

}  // namespace core

#endif
