// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>
#include <vector>

#include "wrap_test.h"

namespace {

// A staging record over a heap buffer of its own, as creation sets it up.
struct Staging {
    // Declared before rec because members are initialised in declaration order and rec takes
    // mem.data(). A copied Staging would still point at the first one's memory, so each test
    // builds its own.
    std::vector<uint8_t> mem = std::vector<uint8_t>(18432, 0);
    StagingBuffer rec{mem.data(), 0, 0, 18432, 4608};
};

std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    // Bytes step by 7 modulo 256, so neighbours differ and the sequence repeats only after 256
    // bytes; a copy from a slightly wrong offset fails the memcmp. With seed 3 it runs 3, 10, 17.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

TEST(StagingBuffer, TakesInputUpToTheThreshold)
{
    struct Case {
        const char *what;
        uint32_t staged_before;
        uint32_t length;
        uint32_t offset;
        // When nonzero, any staged byte is enough for STATUS_OK; when zero, the staged bytes must
        // reach the threshold of 4608.
        int32_t framed;
        StatusCode result;
        // Bytes moved by the call, the smaller of the room below the threshold and the input left
        // after offset. With 1000 staged and 5000 offered, 4608 - 1000 = 3608 are taken. An offset
        // of 200 in a 100-byte buffer must give 0, not a wrapped unsigned difference.
        uint32_t taken;
    } cases[] = {
        {"short unframed buffer", 0, 1000, 0, 0, STATUS_NEED_MORE_DATA, 1000},
        {"short framed buffer", 0, 1000, 0, 1, STATUS_OK, 1000},
        {"tops up to the threshold", 1000, 5000, 0, 0, STATUS_OK, 3608},
        {"exactly reaches the threshold", 4000, 608, 0, 0, STATUS_OK, 608},
        {"offset at the end, full", 4608, 100, 100, 0, STATUS_OK, 0},
        {"offset at the end, not full", 10, 100, 100, 0, STATUS_NEED_MORE_DATA, 0},
        {"offset at the end, not full, framed", 10, 100, 100, 1, STATUS_OK, 0},
        {"framed, nothing left and nothing staged", 0, 100, 100, 1, STATUS_NEED_MORE_DATA, 0},
        {"continues from the offset", 0, 6000, 5000, 0, STATUS_NEED_MORE_DATA, 1000},
        {"offset past the length takes nothing", 10, 100, 200, 0, STATUS_NEED_MORE_DATA, 0},
    };
    for (const Case &c : cases) {
        Staging s;
        s.rec.data_length = c.staged_before;
        const auto input = pattern(c.length, 3);
        uint32_t offset = c.offset;
        EXPECT_EQ(InputBufHandle(&s.rec, input.data(), c.length, &offset, c.framed), c.result) << c.what;
        EXPECT_EQ(s.rec.data_length, c.staged_before + c.taken) << c.what;
        EXPECT_EQ(offset, c.offset + c.taken) << c.what;
        if (c.taken > 0) {
            EXPECT_EQ(std::memcmp(s.mem.data() + c.staged_before, input.data() + c.offset, c.taken), 0) << c.what;
        }
        EXPECT_LE(s.rec.data_length, s.rec.threshold) << c.what;
    }
}

TEST(StagingBuffer, NullInputReportsEndOnlyWhenEmpty)
{
    Staging s;
    uint32_t offset = 77;
    EXPECT_EQ(InputBufHandle(&s.rec, nullptr, 500, &offset, 0), STATUS_END_OF_STREAM);
    s.rec.data_length = 10;
    // Beyond 13824, where a call with input would move the staged byte range to the front; a null
    // input must leave it alone.
    s.rec.read_offset = 15000;
    EXPECT_EQ(InputBufHandle(&s.rec, nullptr, 500, &offset, 0), STATUS_OK);
    EXPECT_EQ(offset, 77u);
    EXPECT_EQ(s.rec.data_length, 10u);
    EXPECT_EQ(s.rec.read_offset, 15000u) << "no compaction without input";
}

TEST(StagingBuffer, CompactsOnlyWhenTheTailCannotHoldAThreshold)
{
    struct Case {
        uint32_t read_offset;
        // The limit is capacity minus threshold, 18432 - 4608 = 13824. At 13824 a full threshold
        // still fits behind the read offset; at 13825 only 4607 bytes remain, so the data moves to
        // 0. At 18332 the 100 staged bytes end exactly at the end of the buffer.
        uint32_t expect_offset_after;
    } cases[] = {{13824, 13824}, {13825, 0}, {18332, 0}};
    for (const Case &c : cases) {
        Staging s;
        const auto staged = pattern(100, 9);
        std::memcpy(s.mem.data() + c.read_offset, staged.data(), 100);
        s.rec.read_offset = c.read_offset;
        s.rec.data_length = 100;
        const auto input = pattern(6000, 1);
        uint32_t offset = 0;
        EXPECT_EQ(InputBufHandle(&s.rec, input.data(), 6000, &offset, 0), STATUS_OK);
        EXPECT_EQ(s.rec.read_offset, c.expect_offset_after) << c.read_offset;
        EXPECT_EQ(s.rec.data_length, 4608u);
        // The 100 bytes already staged count towards the threshold, so 4608 - 100 = 4508 are taken
        // whether or not the data moved.
        EXPECT_EQ(offset, 4508u);
        const uint8_t *front = s.mem.data() + s.rec.read_offset;
        EXPECT_EQ(std::memcmp(front, staged.data(), 100), 0) << "staged bytes kept in order";
        EXPECT_EQ(std::memcmp(front + 100, input.data(), 4508), 0) << "new bytes appended";
        EXPECT_LE(s.rec.read_offset + s.rec.data_length, s.rec.capacity);
    }
}

TEST(StagingBuffer, CompactsEvenWhenNothingIsAvailable)
{
    Staging s;
    s.mem[14000] = 0x42;
    s.rec.read_offset = 14000;
    s.rec.data_length = 1;
    const uint8_t input[4] = {};
    // Offset equals length, so no byte can be taken, yet the tail of 18432 - 14000 = 4432 bytes is
    // below the threshold and the staged byte still moves.
    uint32_t offset = 4;
    EXPECT_EQ(InputBufHandle(&s.rec, input, 4, &offset, 0), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(s.rec.read_offset, 0u);
    EXPECT_EQ(s.mem[0], 0x42);
}

TEST(StagingBuffer, ConsumeIsClampedToWhatIsStaged)
{
    Staging s;
    s.rec.read_offset = 10;
    s.rec.data_length = 20;
    aacd_staging_consume(&s.rec, 5);
    EXPECT_EQ(s.rec.read_offset, 15u);
    EXPECT_EQ(s.rec.data_length, 15u);
    aacd_staging_consume(&s.rec, 100);
    // Only the 15 bytes left are consumed, 15 + 15 = 30. Emptying the record does not rewind the
    // read offset.
    EXPECT_EQ(s.rec.read_offset, 30u);
    EXPECT_EQ(s.rec.data_length, 0u);
}

TEST(StagingBuffer, ResetEmptiesAndZeroes)
{
    Staging s;
    std::memset(s.mem.data(), 0xEE, s.mem.size());
    s.rec.read_offset = 300;
    s.rec.data_length = 40;
    s.rec.threshold = 1;
    EXPECT_EQ(ResetInnerBuf(&s.rec, 18432, 4608), STATUS_OK);
    EXPECT_EQ(s.rec.read_offset, 0u);
    EXPECT_EQ(s.rec.data_length, 0u);
    EXPECT_EQ(s.rec.capacity, 18432u);
    EXPECT_EQ(s.rec.threshold, 4608u);
    EXPECT_EQ(std::vector<uint8_t>(18432, 0), s.mem);

    // Without memory the call reports a setup error but still sets all four numbers, which start
    // at other values here so that each change shows.
    StagingBuffer none{nullptr, 5, 6, 1, 1};
    EXPECT_EQ(ResetInnerBuf(&none, 18432, 4608), STATUS_SETUP_ERROR);
    EXPECT_EQ(none.read_offset, 0u);
    EXPECT_EQ(none.data_length, 0u);
    EXPECT_EQ(none.capacity, 18432u);
    EXPECT_EQ(none.threshold, 4608u);
}

// Feeding a long stream at any cut and consuming from the front keeps the
// bytes in order and inside the buffer, across many compactions.
TEST(StagingBuffer, StreamSurvivesAnyCutAndConsumption)
{
    Staging s;
    const auto stream = pattern(200000, 5);
    std::vector<uint8_t> out;
    size_t pos = 0;
    // A fixed start value makes every run use the same cuts.
    uint32_t seed = 12345;
    while (out.size() < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 1 to 3000. Once the stream is used up the length is 0, which selects
        // the null-input drain below.
        const uint32_t len = pos < stream.size() ? 1 + (seed >> 8) % 3000 : 0;
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(len, stream.size() - pos));
        uint32_t offset = 0;
        // A chunk is offered again until its offset reaches the end, since one call stops at the
        // threshold. Each pass eats at least one byte if any is staged, which makes room for the
        // next.
        while (chunk == 0 || offset < chunk) {
            InputBufHandle(&s.rec, chunk ? stream.data() + pos : nullptr, chunk, &offset, 0);
            ASSERT_LE(s.rec.read_offset + s.rec.data_length, s.rec.capacity);
            const uint32_t eat = std::min<uint32_t>(s.rec.data_length, 1 + (seed >> 4) % 2000);
            // Copied out before the consume call, which moves the read offset past these bytes.
            out.insert(out.end(), staging_data(&s.rec), staging_data(&s.rec) + eat);
            aacd_staging_consume(&s.rec, eat);
            if (chunk == 0 && s.rec.data_length == 0)
                break;
        }
        pos += chunk;
    }
    EXPECT_EQ(out, stream);
}

}  // namespace
