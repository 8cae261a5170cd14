// SPDX-License-Identifier: GPL-2.0-or-later
// The first-fit arena that holds every FAAD2 allocation of an instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "arena.h"

using namespace aacd_core;

namespace {

struct ArenaFixture : ::testing::Test {
    std::vector<uint8_t> block = std::vector<uint8_t>(64 * 1024 + 3);
    ArenaHeader *arena = arena_format(block.data() + 3, block.size() - 3);  // unaligned start
};

TEST_F(ArenaFixture, BlocksAreAlignedDisjointAndInside)
{
    ASSERT_NE(arena, nullptr);
    std::vector<uint8_t *> ptrs;
    for (size_t size : {1u, 15u, 16u, 17u, 1000u, 4096u}) {
        auto *p = static_cast<uint8_t *>(arena_alloc(arena, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_GE(p, block.data());
        EXPECT_LE(p + size, block.data() + block.size());
        std::memset(p, 0xAB, size);
        for (uint8_t *q : ptrs)
            EXPECT_NE(p, q);
        ptrs.push_back(p);
    }
    // Writing every block in full did not disturb the others' bookkeeping.
    for (uint8_t *p : ptrs)
        arena_free(arena, p);
    EXPECT_EQ(arena->in_use, 0u);
}

TEST_F(ArenaFixture, FreedNeighboursMergeSoTheWholeSpaceComesBack)
{
    const size_t big = arena->capacity - 16;  // one header less
    void *a = arena_alloc(arena, 10000);
    void *b = arena_alloc(arena, 10000);
    void *c = arena_alloc(arena, 10000);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(arena_alloc(arena, big), nullptr);
    arena_free(arena, b);      // a hole in the middle
    arena_free(arena, a);      // merges forward with b's hole
    arena_free(arena, c);      // merges backward and with the free tail
    EXPECT_EQ(arena->in_use, 0u);
    void *all = arena_alloc(arena, big);
    EXPECT_NE(all, nullptr);
    EXPECT_EQ(arena->peak, big);
}

TEST_F(ArenaFixture, FreedHolesAreFilledBeforeTheTail)
{
    void *a = arena_alloc(arena, 100);
    void *b = arena_alloc(arena, 100);
    void *c = arena_alloc(arena, 100);
    ASSERT_TRUE(a && b && c);
    arena_free(arena, b);
    EXPECT_EQ(arena_alloc(arena, 50), b);  // the hole, not the tail behind c
    arena_free(arena, a);
    EXPECT_EQ(arena_alloc(arena, 100), a);
    void *d = arena_alloc(arena, 100);
    EXPECT_GT(d, c);  // no hole left: the tail
}

TEST_F(ArenaFixture, ExhaustionAndForeignPointersAreRefusedQuietly)
{
    EXPECT_EQ(arena_alloc(arena, block.size()), nullptr);
    EXPECT_EQ(arena_alloc(arena, SIZE_MAX), nullptr);
    void *p = arena_alloc(arena, 100);
    ASSERT_NE(p, nullptr);
    int outside = 0;
    arena_free(arena, &outside);                     // not ours: ignored
    arena_free(arena, static_cast<uint8_t *>(p) + 16);  // not a block start: ignored
    EXPECT_EQ(arena->in_use, 112u);
    arena_free(arena, p);
    arena_free(arena, p);                            // twice: ignored
    EXPECT_EQ(arena->in_use, 0u);
}

TEST(Arena, FormatRefusesBlocksTooSmallToHoldAnything)
{
    uint8_t small[64];
    EXPECT_EQ(arena_format(small, sizeof(small)), nullptr);
    EXPECT_EQ(arena_format(nullptr, 1 << 20), nullptr);
}

}  // namespace

// Writes that land on a block header, as an overflow from the payload before
// it does. Each must leave the arena refusing work, not walking for ever.
TEST(ArenaDamage, ADamagedHeaderFailsEveryWalkUntilTheNextFormat)
{
    struct Case {
        const char *what;
        void (*damage)(uint8_t *header, uint8_t *other_header);
    };
    const Case cases[] = {
        {"zeroed", [](uint8_t *h, uint8_t *) { std::memset(h, 0, 16); }},
        {"samples written over it", [](uint8_t *h, uint8_t *) { std::memset(h, 0x7F, 16); }},
        {"size only, doubled", [](uint8_t *h, uint8_t *) { h[1] ^= 0x02; }},
        {"copy of another header", [](uint8_t *h, uint8_t *o) { std::memcpy(h, o, 16); }},
        {"check word only", [](uint8_t *h, uint8_t *) { h[8] ^= 1; }},
    };
    // The full walk, and the comparison with the copy of the headers that
    // a walk took before the damage.
    static ArenaSnapshot snap;
    for (const bool with_snapshot : {false, true})
    for (const Case &c : cases) {
        std::vector<uint8_t> block(64 * 1024);
        ArenaHeader *arena = arena_format(block.data(), block.size());
        ASSERT_NE(arena, nullptr);
        auto *a = static_cast<uint8_t *>(arena_alloc(arena, 100));
        auto *b = static_cast<uint8_t *>(arena_alloc(arena, 200));
        auto *d = static_cast<uint8_t *>(arena_alloc(arena, 300));
        ASSERT_TRUE(a && b && d);
        snap.count = 0;
        ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
        ASSERT_EQ(snap.count, 4u);  // three blocks and the free tail
        ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
        c.damage(b - 16, a - 16);  // as if `a` had been overrun
        EXPECT_FALSE(with_snapshot ? arena_intact_snapshot(arena, &snap) : arena_intact(arena)) << c.what;
        EXPECT_EQ(arena_alloc(arena, 16), nullptr) << c.what;
        arena_free(arena, d);  // must neither loop nor merge through the damage
        EXPECT_EQ(arena_alloc(arena, 16), nullptr) << c.what;
        arena = arena_format(block.data(), block.size());
        EXPECT_TRUE(arena_intact(arena)) << c.what;
        EXPECT_NE(arena_alloc(arena, 100), nullptr) << c.what;
        EXPECT_TRUE(arena_intact_snapshot(arena, &snap)) << c.what;  // a new layout, found intact
    }
}

// The copy follows the arena's changes: blocks handed out and given back
// are intact, and a header changed behind the copy's back is still caught.
TEST(ArenaDamage, TheHeaderCopyFollowsAllocationsAndCatchesALaterOverrun)
{
    static ArenaSnapshot snap;
    std::vector<uint8_t> block(64 * 1024);
    ArenaHeader *arena = arena_format(block.data(), block.size());
    snap.count = 0;
    std::vector<uint8_t *> live;
    for (size_t size : {48u, 1000u, 16u, 333u}) {
        live.push_back(static_cast<uint8_t *>(arena_alloc(arena, size)));
        ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
    }
    arena_free(arena, live[1]);
    ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
    ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
    live[0][48] ^= 0x10;  // one byte past the first block's 48: its neighbour's header
    EXPECT_FALSE(arena_intact_snapshot(arena, &snap));
    EXPECT_FALSE(arena_intact(arena));
    // A copy taken of another arena's space is not used for this one.
    std::vector<uint8_t> other(64 * 1024);
    ArenaHeader *fresh = arena_format(other.data(), other.size());
    EXPECT_TRUE(arena_intact_snapshot(fresh, &snap));
}

// The copy is compared four headers at a time: every header's place is
// covered whatever the number of blocks, the last (free) one and those of a
// last, partly filled four included, and any byte of it.
TEST(ArenaDamage, TheHeaderCopyCatchesAWriteOverAnyHeaderAtAnyCount)
{
    static ArenaSnapshot snap;
    std::vector<uint8_t> block(64 * 1024);
    for (size_t blocks = 1; blocks <= 9; ++blocks)
        for (size_t hit = 0; hit < blocks; ++hit)
            for (size_t byte : {size_t{0}, size_t{7}, size_t{8}, size_t{15}}) {
                ArenaHeader *arena = arena_format(block.data(), block.size());
                // Used blocks of 16 * i + 5 bytes (header and payload:
                // 16 * i + 32), then the free rest of the space.
                const uintptr_t space = (reinterpret_cast<uintptr_t>(arena + 1) + 15) & ~uintptr_t{15};
                std::vector<uint8_t *> headers{reinterpret_cast<uint8_t *>(space)};
                for (size_t i = 0; i + 1 < blocks; ++i) {
                    ASSERT_EQ(arena_alloc(arena, 16 * i + 5), headers.back() + 16);
                    headers.push_back(headers.back() + 16 * i + 32);
                }
                snap.count = 0;
                ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
                ASSERT_EQ(snap.count, blocks);
                ASSERT_TRUE(arena_intact_snapshot(arena, &snap));
                headers[hit][byte] ^= 0x40;
                EXPECT_FALSE(arena_intact_snapshot(arena, &snap))
                    << blocks << " blocks, header " << hit << ", byte " << byte;
            }
}

TEST(ArenaDamage, SealingKeepsLiveBlocksUsableAndUnsealingOpensEverything)
{
    std::vector<uint8_t> block(16 * 1024);
    ArenaHeader *arena = arena_format(block.data(), block.size());
    auto *p = static_cast<uint8_t *>(arena_alloc(arena, 40));
    ASSERT_NE(p, nullptr);
    arena_seal(arena);
    std::memset(p, 1, 40);  // a live block stays writable while sealed
    auto *q = static_cast<uint8_t *>(arena_alloc(arena, 500));
    ASSERT_NE(q, nullptr);
    std::memset(q, 2, 500);
    arena_free(arena, p);
    EXPECT_TRUE(arena_intact(arena));
    arena_unseal(arena);
    // The wrapper zero-fills the whole block on a reset.
    std::memset(block.data(), 0, block.size());
    arena = arena_format(block.data(), block.size());
    EXPECT_TRUE(arena_intact(arena));
}

#if defined(__SANITIZE_ADDRESS__)
#define AACD_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AACD_TEST_ASAN 1
#endif
#endif

#ifdef AACD_TEST_ASAN
TEST(ArenaDamageDeathTest, SanitizerReportsWritesOutsideLiveBlocksWhileSealed)
{
    struct Case { const char *what; ptrdiff_t at; };
    // Offsets from a 40-byte block: its last byte is fine, one past is its
    // slack, 48 is the next header, 80 the free space behind it.
    const Case cases[] = {{"slack", 40}, {"next header", 48}, {"free space", 80}};
    for (const Case &c : cases) {
        std::vector<uint8_t> block(16 * 1024);
        ArenaHeader *arena = arena_format(block.data(), block.size());
        auto *p = static_cast<volatile uint8_t *>(arena_alloc(arena, 40));
        ASSERT_NE(p, nullptr);
        arena_seal(arena);
        p[39] = 1;
        EXPECT_DEATH(p[c.at] = 1, "use-after-poison") << c.what;
        arena_unseal(arena);
    }
}
#endif
