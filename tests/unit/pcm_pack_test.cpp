// SPDX-License-Identifier: GPL-2.0-or-later
// PCM packing: the 16-bit conversion and the reordering into a host layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "dec/pcm_pack.h"
#include "wrap/packing_order.h"

namespace {

// A frame packed as the driver packs it: the order from the output format,
// then the samples.
class PcmPackTest : public ::testing::Test {
protected:
    void host_layout(std::vector<int32_t> codes, uint32_t flag = 1)
    {
        for (size_t i = 0; i < codes.size(); ++i)
            format_.layout[i] = codes[i];
        format_.layout_from_table = flag;
    }
    // Packs in place in a buffer as the driver does and returns the 16-bit samples.
    std::vector<int16_t> pack(const std::vector<int32_t> &samples, uint32_t channels)
    {
        buffer_.assign(samples.size() * 4 + 64, 0xAB);
        std::memcpy(buffer_.data(), samples.data(), samples.size() * 4);
        auto *wide = reinterpret_cast<int32_t *>(buffer_.data());
        auto *narrow = reinterpret_cast<int16_t *>(buffer_.data());
        uint32_t map[AACD_MAX_REORDER_CHANNELS];
        const uint32_t *order = aacd_packing_order(&format_, channels, map);
        sample_32_to_16(wide, narrow, static_cast<uint32_t>(samples.size() / channels), channels, order);
        return std::vector<int16_t>(narrow, narrow + samples.size());
    }
    std::vector<uint8_t> buffer_;
    OutputFormat format_{};
};

#if defined(__x86_64__)
// Each x86 loop the machine can run, not only the one the CPU selects: in
// place and into another buffer, every length around the step sizes, and
// nothing written past what the loop reports converted.
TEST(PcmPackLoops, EveryX86LoopKeepsTheLowSixteenBits)
{
    using Loop = uint32_t (*)(const int32_t *, int16_t *, uint32_t);
    std::vector<std::pair<const char *, Loop>> loops{{"sse2", aacd_pcm_pack_sse2}};
    if (__builtin_cpu_supports("ssse3"))
        loops.emplace_back("ssse3", aacd_pcm_pack_ssse3);
    if (__builtin_cpu_supports("avx2"))
        loops.emplace_back("avx2", aacd_pcm_pack_avx2);
    for (const auto &[name, loop] : loops)
        for (bool in_place : {true, false})
            for (uint32_t total : {0u, 15u, 16u, 17u, 48u, 63u, 64u, 65u, 80u, 2048u, 6144u + 37u}) {
                std::vector<int32_t> in(total);
                for (uint32_t i = 0; i < total; ++i)
                    in[i] = static_cast<int32_t>(i * 2654435761u);  // both signs, bits above 16
                std::vector<int32_t> buf = in;
                std::vector<int16_t> separate(total + 8, 0x5A5A);
                int16_t *out = in_place ? reinterpret_cast<int16_t *>(buf.data()) : separate.data();
                const uint32_t done = loop(buf.data(), out, total);
                ASSERT_EQ(done, total & ~15u) << name << " " << total;
                for (uint32_t i = 0; i < done; ++i)
                    ASSERT_EQ(out[i], static_cast<int16_t>(in[i])) << name << " " << total << " sample " << i;
                if (!in_place) {
                    for (uint32_t i = done; i < total + 8; ++i)
                        ASSERT_EQ(separate[i], 0x5A5A) << name << " " << total << " wrote past " << done;
                }
            }
}
#endif

// The 6-channel block reordering loops, each alone against the plain
// definition (output sample j of a group is input sample map[j], low 16
// bits): every one of the 720 orders of six channels, in place and into
// another buffer, whole blocks only and nothing written past them.
using Reorder6 = uint32_t (*)(const int32_t *, int16_t *, uint32_t, const uint32_t *);

std::vector<std::pair<const char *, Reorder6>> reorder6_loops()
{
    std::vector<std::pair<const char *, Reorder6>> loops;
#if defined(__aarch64__)
    loops.emplace_back("neon", aacd_pcm_reorder6_neon);
#elif defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        loops.emplace_back("avx2", aacd_pcm_reorder6_avx2);
#endif
    return loops;
}

TEST(PcmPackLoops, SixChannelReorderLoopsMatchThePlainReordering)
{
    const auto loops = reorder6_loops();
    if (loops.empty())
        GTEST_SKIP() << "no 6-channel block loop on this machine";
    uint32_t map[6] = {0, 1, 2, 3, 4, 5};
    for (const auto &[name, loop] : loops) {
        int orders = 0;
        do {
            ++orders;
            for (bool in_place : {true, false})
                for (uint32_t frame_samples : {0u, 7u, 8u, 9u, 16u, 1024u}) {
                    // Only the long frame for every order; the short ones for every 37th.
                    if (frame_samples != 1024 && orders % 37 != 1)
                        continue;
                    const uint32_t total = 6 * frame_samples;
                    std::vector<int32_t> in(total);
                    for (uint32_t i = 0; i < total; ++i)
                        in[i] = static_cast<int32_t>((i + 1) * 2654435761u);  // both signs, bits above 16
                    std::vector<int32_t> buf = in;
                    std::vector<int16_t> separate(total + 8, 0x5A5A);
                    int16_t *out = in_place ? reinterpret_cast<int16_t *>(buf.data()) : separate.data();
                    const uint32_t done = loop(buf.data(), out, frame_samples, map);
                    ASSERT_EQ(done, frame_samples & ~7u) << name;
                    for (uint32_t g = 0; g < done; ++g)
                        for (uint32_t j = 0; j < 6; ++j)
                            ASSERT_EQ(out[6 * g + j], static_cast<int16_t>(in[6 * g + map[j]]))
                                << name << " order " << orders << " group " << g << " channel " << j;
                    if (!in_place) {
                        for (uint32_t i = 6 * done; i < total + 8; ++i)
                            ASSERT_EQ(separate[i], 0x5A5A) << name << " wrote past " << done;
                    }
                }
        } while (std::next_permutation(map, map + 6));
    }
}

TEST_F(PcmPackTest, KeepsTheLowSixteenBits)
{
    const std::vector<int32_t> in{1, -1, 32767, -32768, 40000, 0x12345, -40000, 65536};
    EXPECT_EQ(pack(in, 2), (std::vector<int16_t>{1, -1, 32767, -32768, -25536, 0x2345, 25536, 0}));
}

TEST_F(PcmPackTest, InPlaceFrameWritesExactlyItsSamples)
{
    // Odd sizes exercise the block loop and its tail.
    for (uint32_t frame_samples : {1024u, 1023u, 7u}) {
        std::vector<int32_t> in(frame_samples * 2);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int32_t>(i * 37) - 20000;
        const std::vector<int16_t> out = pack(in, 2);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], static_cast<int16_t>(in[i])) << frame_samples << " sample " << i;
        const size_t written = in.size() * 2;
        for (size_t b = written; b < in.size() * 4; ++b)
            ASSERT_EQ(buffer_[b], reinterpret_cast<const uint8_t *>(in.data())[b])
                << "byte " << b << " behind the PCM changed";
        for (size_t b = in.size() * 4; b < buffer_.size(); ++b)
            ASSERT_EQ(buffer_[b], 0xAB);
    }
}

struct ReorderCase {
    const char *name;
    uint32_t channels;
    std::vector<int32_t> host;
    std::vector<int32_t> group_in;
    std::vector<int16_t> group_out;
    uint32_t flag_after;
};

TEST_F(PcmPackTest, ReordersIntoTheHostLayout)
{
    const std::vector<ReorderCase> cases = {
        {"three channels rotated", 3, {1, 2, 7}, {100, 200, 300}, {200, 300, 100}, 1},
        {"a code named twice", 3, {1, 1, 2}, {100, 200, 300}, {200, 200, 300}, 1},
        {"a code the core lacks", 3, {1, 2, 3}, {100, 200, 300}, {100, 200, 300}, 0},
        {"stereo swapped", 2, {2, 1}, {100, 200}, {200, 100}, 1},
        {"mono against the core's 7", 1, {1}, {100}, {100}, 0},
        {"5.1 in WAV order", 6, {1, 2, 7, 6, 4, 5}, {70, 10, 20, 40, 50, 60}, {10, 20, 70, 60, 40, 50}, 1},
        {"eight channels", 8, {4, 5, 6, 7, 8, 9, 10, 11},
         {7, 8, 9, 10, 11, 4, 5, 6}, {4, 5, 6, 7, 8, 9, 10, 11}, 1},
        {"seven channels have no core order", 7, {1, 2, 3, 4, 5, 6, 7},
         {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const ReorderCase &c : cases) {
        host_layout(c.host);
        // Three groups, the later ones scaled, so each group is reordered alike.
        std::vector<int32_t> in;
        std::vector<int16_t> expected;
        for (int32_t g = 1; g <= 3; ++g) {
            for (int32_t v : c.group_in)
                in.push_back(v * g);
            for (int16_t v : c.group_out)
                expected.push_back(static_cast<int16_t>(v * g));
        }
        EXPECT_EQ(pack(in, c.channels), expected) << c.name;
        EXPECT_EQ(format_.layout_from_table, c.flag_after) << c.name;
    }
}

TEST_F(PcmPackTest, FlagOtherThanOneKeepsTheCoresOrder)
{
    for (uint32_t flag : {0u, 2u}) {
        host_layout({2, 1}, flag);
        EXPECT_EQ(pack({100, 200, 300, 400}, 2), (std::vector<int16_t>{100, 200, 300, 400})) << flag;
        EXPECT_EQ(format_.layout_from_table, flag);
    }
}

TEST_F(PcmPackTest, ReorderedSamplesAlsoWrap)
{
    host_layout({2, 1});
    EXPECT_EQ(pack({40000, 0x12345}, 2), (std::vector<int16_t>{0x2345, -25536}));
}

}  // namespace
