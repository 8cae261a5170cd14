// The first-fit arena that holds every FAAD2 allocation of an instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "arena.h"

using namespace core;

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
