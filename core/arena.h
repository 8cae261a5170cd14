// SPDX-License-Identifier: GPL-2.0-or-later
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
// Allocation searches from the lowest free block, which during a decoder's
// set-up (many allocations, hardly a free) is the tail: constant time.
// Release is linear in the number of blocks, which stays in the low
// hundreds: the decoder allocates at set-up and on format changes, never per
// frame.
//
// The arena trusts none of its headers: each carries a check word, and every
// walk verifies size, alignment, bounds and check word before following one.
// A damaged header (a write past a payload) marks the arena damaged; from
// then on it hands out nothing until it is formatted again, so a corrupted
// heap ends in a failed allocation instead of a walk that never ends.
//
// In AddressSanitizer builds arena_seal() poisons every header, the free
// space and the slack behind each payload while FAAD2 runs, so ASan reports
// any instrumented write outside a live block the moment it happens;
// arena_unseal() makes the block addressable again before control returns
// to the wrapper, which zero-fills the block on a reset. The never-used tail
// is poisoned only kSealMargin bytes deep: a run past a live block is caught
// at its first byte, and the cost of a seal stays with the part in use.
#ifndef AACD_CORE_ARENA_H
#define AACD_CORE_ARENA_H

#include <cstddef>
#include <cstdint>

namespace aacd_core {

struct ArenaHeader {
    size_t capacity;      // bytes of block space after the header
    size_t in_use;        // payload bytes handed out and not yet freed
    size_t peak;          // largest in_use since the last format
    size_t allocations;   // successful allocations since the last format
    size_t capacity_check;  // ~capacity while the header is intact
    size_t first_free;    // offset of a block with no free block before it
    size_t high_water;    // end offset of the furthest block handed out
    size_t sealed_end;    // offset up to which arena_seal() poisoned
    uint32_t damaged;     // 1 once a damaged block header was seen
    uint32_t sealed;      // 1 between arena_seal() and arena_unseal()
};

// Bytes the arena itself needs besides the payloads (header + alignment).
constexpr size_t kArenaOverhead = 96;
// How far past the furthest block ever handed out a seal poisons.
constexpr size_t kSealMargin = 16 * 1024;
static_assert(sizeof(ArenaHeader) + 16 <= kArenaOverhead, "overhead covers header and alignment");

// Formats `size` bytes at `base` as an empty arena; returns it, or null when
// the block is too small to hold anything. Any earlier contents are dropped.
ArenaHeader *arena_format(void *base, size_t size);

// Returns a 16-byte aligned block of at least `size` bytes, or null when no
// free block is large enough or the arena is damaged.
void *arena_alloc(ArenaHeader *arena, size_t size);

// Returns a block to the arena; null is ignored. The block must come from
// arena_alloc() on the same arena since its last format; anything else
// (a foreign pointer, a second free) is ignored.
void arena_free(ArenaHeader *arena, void *ptr);

// Walks every block header; true when all of them are intact and the arena
// was never found damaged. A false result also marks the arena damaged.
bool arena_intact(ArenaHeader *arena);

// A copy of every block header, taken after a walk found them all intact.
// While each header still equals its copy the arena is intact: a header
// equal to a verified one at the same address is itself verified. Comparing
// 16 bytes a block costs a fraction of the walk, which checks each header's
// check word and bounds. The copy keeps each header's offset beside it, so
// the comparison reads the headers in a straight run, four at a time, with
// no header's size needed to find the next; the copy is padded to a whole
// number of fours with repeats of its last header. It is kept outside the
// arena, so a write past a block cannot change the copy along with the
// header.
constexpr size_t kSnapshotBlocks = 160;
static_assert(kSnapshotBlocks % 4 == 0, "the copy is compared four headers at a time");
struct ArenaSnapshot {
    const void *space;  // the block space the copy was taken of
    size_t capacity;    // that space's size then
    size_t count;       // headers copied; 0 when there is no copy
    alignas(16) uint64_t headers[kSnapshotBlocks][2];
    uint32_t offsets[kSnapshotBlocks];  // each header's offset in the space
};

// The answer arena_intact() gives, quickly while the blocks are as they were
// at the last call: when every header equals its copy in `snap`, true at
// once; otherwise a full walk and, when it finds everything intact, a fresh
// copy (none for an arena of more than kSnapshotBlocks blocks, which is then
// walked every time). Call it unsealed; a sealed arena is always walked.
bool arena_intact_snapshot(ArenaHeader *arena, ArenaSnapshot *snap);

// Sanitizer builds: poison all headers and free space (seal) or make the
// whole block space addressable (unseal). No effect in other builds.
void arena_seal(ArenaHeader *arena);
void arena_unseal(ArenaHeader *arena);

}  // namespace aacd_core

#endif
