// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dec/bit_reader.h"

namespace {

// The reader and the counter its reads add to, as the instance holds them.
struct Reader {
    BitReader br{};
    int32_t bits_read = 0;
};

// One operation on the reader and the state it must leave.
struct Step {
    char op;           // 'r' read n bits, 'a' align
    // Only 'r' uses this; an 'a' step puts 0 here.
    int32_t n;
    // For 'r' the bits read, right-aligned, or 0 when the read is refused; for 'a' the number of
    // bits skipped.
    uint32_t result;
    // The cache holds 24 - bit_pos unread bits: -8 is a full 32-bit window, -4 leaves 28, and the
    // 0 after an align leaves 24.
    int32_t bit_pos;
    // The next unread bit is the top one and the bits below the valid ones are zero: 3 bits into
    // 0x12345678 the cache is 0x91A2B3C0.
    uint32_t cache;
    int32_t bits_read; // since the start of the scenario
};

// The steps run in order on one reader, so each expected state builds on the steps before it;
// inserting a step changes the ones after it.
struct Scenario {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<Step> steps;
};

// A reader started on a known pattern shows its first four bytes, reads
// on across the first 32-bit word into the next, gives zeros past the end,
// and, started again on another range, keeps nothing of the first one.
TEST(BitReader, KnownPatternReadsAcrossTheWordBoundary)
{
    const std::vector<uint8_t> pattern = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::unique_ptr<uint8_t[]> range(new uint8_t[pattern.size()]);
    std::copy(pattern.begin(), pattern.end(), range.get());
    Reader r;
    // Filled with a marker so that the check for zero proves the start clears both words.
    r.br.spare[0] = r.br.spare[1] = 0xDEADBEEF;
    // A count other than 0 shows whether the start resets the counter.
    r.bits_read = 5;
    bs_readinit(&r.br, range.get(), static_cast<int32_t>(pattern.size()));
    EXPECT_EQ(r.br.spare[0] | r.br.spare[1], 0u);
    EXPECT_EQ(r.bits_read, 5) << "starting counts nothing";
    EXPECT_EQ(bs_look_bits(&r.br), 0x12345678u);
    EXPECT_EQ(bs_look_bits(&r.br), 0x12345678u) << "looking consumes nothing";
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 8), 0x12u);
    // Takes bits 8 to 27 and leaves 4 bits of the first word, so the next read has to join both
    // words.
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 20), 0x34567u);
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 12), 0x89Au) << "bits 28 to 39";
    EXPECT_EQ(bs_look_bits(&r.br), 0xBC000000u);
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 8), 0xBCu);
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 16), 0u) << "zeros past the range";
    // 8 + 20 + 12 + 8 + 16 = 64: the 16 bits past the end count like real ones.
    EXPECT_EQ(r.bits_read, 5 + 64);

    const uint8_t two[2] = {0xAB, 0xCD};
    bs_readinit(&r.br, two, 2);
    EXPECT_EQ(bs_look_bits(&r.br), 0xABCD0000u);
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 12), 0xABCu);
    // Only the 4 bits of 0xD are left; the other 8 are zeros.
    EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 12), 0xD00u) << "nothing of the first range";
}

TEST(BitReader, ReadsAlignsAndRefusals)
{
    // One byte longer than the window, so 0x9A appears only after a refill: in the first scenario
    // the 8-bit read takes bit_pos from -4 to 4, one byte is loaded, and it is -4 again.
    const std::vector<uint8_t> five = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // In the refused read, the align has left 24 valid bits. Asking for 25 returns 0 and keeps
    // cache and bit_pos, but bits_read goes from 8 to 33. The 24-bit read after it still gets
    // 0x345678.
    const Scenario scenarios[] = {
        {"reads refill byte by byte", five,
         {{'r', 4, 0x1, -4, 0x23456780, 4},
          {'r', 8, 0x23, -4, 0x456789A0, 12}}},
        {"align skips the rest of the byte", five,
         {{'r', 3, 0x0, -5, 0x91A2B3C0, 3},
          {'a', 0, 5, 0, 0x34567800, 8},
          {'r', 8, 0x34, -8, 0x56789A00, 16}}},
        {"align on a byte boundary does nothing", five,
         {{'a', 0, 0, -8, 0x12345678, 0},
          {'r', 8, 0x12, -8, 0x3456789A, 8},
          {'a', 0, 0, -8, 0x3456789A, 8}}},
        {"reading zero bits changes nothing", five,
         {{'r', 0, 0, -8, 0x12345678, 0}}},
        {"a whole window in one read", five,
         {{'r', 32, 0x12345678, -8, 0x9A000000, 32}}},
        {"a refused read is still counted", five,
         {{'r', 4, 0x1, -4, 0x23456780, 4},
          {'a', 0, 4, 0, 0x34567800, 8},
          {'r', 25, 0, 0, 0x34567800, 33},
          {'r', 24, 0x345678, -8, 0x9A000000, 57}}},
        {"zero bits past a two-byte range", {0xAB, 0xCD},
         {{'r', 12, 0xABC, -4, 0xD0000000, 12},
          {'r', 4, 0xD, -8, 0x00000000, 16},
          {'r', 24, 0, -8, 0x00000000, 40},
          {'r', 1, 0, -7, 0x00000000, 41}}},
    };
    for (const Scenario &s : scenarios) {
        Reader r;
        // An exact-size heap copy: a load past the range shows under ASan.
        std::unique_ptr<uint8_t[]> range(new uint8_t[s.bytes.size()]);
        std::copy(s.bytes.begin(), s.bytes.end(), range.get());
        bs_readinit(&r.br, range.get(), static_cast<int32_t>(s.bytes.size()));
        int i = 0;
        for (const Step &st : s.steps) {
            const uint32_t got = st.op == 'a' ? static_cast<uint32_t>(bs_byte_align(&r.br, &r.bits_read))
                                              : bs_read_bits(&r.br, &r.bits_read, st.n);
            EXPECT_EQ(got, st.result) << s.what << ", step " << i;
            EXPECT_EQ(r.br.bit_pos, st.bit_pos) << s.what << ", step " << i;
            EXPECT_EQ(r.br.cache, st.cache) << s.what << ", step " << i;
            EXPECT_EQ(r.bits_read, st.bits_read) << s.what << ", step " << i;
            ++i;
        }
    }
}

TEST(BitReader, EmptyOrInvalidRangeReadsZeros)
{
    // All ones, so a load from an empty or negative range would show in the cache.
    const uint8_t byte = 0xFF;
    struct Case {
        const char *what;
        const uint8_t *start;
        int32_t length;
    } cases[] = {
        {"empty", &byte, 0},
        {"negative length", &byte, -5},
        {"null start", nullptr, 4},
    };
    for (const Case &c : cases) {
        Reader r;
        bs_readinit(&r.br, c.start, c.length);
        EXPECT_EQ(r.br.cache, 0u) << c.what;
        EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 24), 0u) << c.what;
        // The two reads cover 48 bits, more than the window holds, so the refill must also give
        // zeros and not only the start.
        EXPECT_EQ(bs_read_bits(&r.br, &r.bits_read, 24), 0u) << c.what;
    }
}

// Random mixes of reads and aligns against a plain bit-by-bit reference,
// over exact-size heap ranges so that any load outside them shows.
TEST(BitReader, MatchesAReferenceReader)
{
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // At most 39 bytes, or 312 bits, while 60 steps read about 600 bits on average; many
        // rounds therefore run well past the end.
        const size_t len = rng() % 40;
        std::unique_ptr<uint8_t[]> range(new uint8_t[len ? len : 1]);
        for (size_t i = 0; i < len; ++i)
            range[i] = static_cast<uint8_t>(rng());
        // Bit p counted from the top bit of the first byte: p = 9 is byte 1 shifted right by 6.
        // Past the range it is 0, as the reader must give.
        auto bit_at = [&](uint64_t p) -> uint32_t {
            return p / 8 < len ? (range[p / 8] >> (7 - p % 8)) & 1u : 0u;
        };

        Reader r;
        bs_readinit(&r.br, range.get(), static_cast<int32_t>(len));
        uint64_t pos = 0;
        for (int step = 0; step < 60; ++step) {
            if (rng() % 5 == 0) {
                // At pos 13 this is 3; the outer remainder turns the 8 of an aligned position into
                // 0.
                const uint32_t skip = (8 - pos % 8) % 8;
                ASSERT_EQ(static_cast<uint32_t>(bs_byte_align(&r.br, &r.bits_read)), skip);
                pos += skip;
                const int32_t bp = r.br.bit_pos;
                // An align does not refill: it stays at -8 if nothing was taken from a full
                // window, and otherwise stops at 0 with 24 valid bits.
                ASSERT_TRUE(bp == -8 || bp == 0) << bp;
            } else {
                // 24 is the longest read that works in every state, because an align may leave
                // just 24 valid bits.
                const int32_t n = 1 + static_cast<int32_t>(rng() % 24);
                uint32_t want = 0;
                for (int32_t k = 0; k < n; ++k)
                    want = (want << 1) | bit_at(pos + k);
                ASSERT_EQ(bs_read_bits(&r.br, &r.bits_read, n), want) << "round " << round << " at bit " << pos;
                pos += n;
                // A read, unlike an align, ends with a refill, so 25 to 32 bits are valid after
                // it.
                ASSERT_GE(r.br.bit_pos, -8);
                ASSERT_LE(r.br.bit_pos, -1);
            }
            ASSERT_EQ(static_cast<uint64_t>(r.bits_read), pos);
            // Bits below the valid ones stay zero.
            const int valid = 24 - r.br.bit_pos;
            // With 32 valid bits there is nothing below them, and shifting a 32-bit value by 32 is
            // undefined. At bit_pos -5, 29 bits are valid and the mask is 0x7.
            if (valid < 32) {
                ASSERT_EQ(r.br.cache & (0xFFFFFFFFu >> valid), 0u);
            }
        }
    }
}

}  // namespace
