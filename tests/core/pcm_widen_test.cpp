// SPDX-License-Identifier: GPL-2.0-or-later
// The widening of FAAD2's 16-bit samples: every value keeps its sign, every
// length (vector steps and the tail) is covered, and nothing past the count
// is written.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pcm_widen.h"

namespace {

using Widen = void (*)(const int16_t *, int32_t *, size_t);

// Every loop the machine can run, each finished by the scalar tail as
// pcm_widen finishes it.
std::vector<std::pair<const char *, Widen>> loops()
{
    std::vector<std::pair<const char *, Widen>> all{{"pcm_widen", aacd_core::pcm_widen}};
#if defined(__x86_64__)
    all.emplace_back("sse2", [](const int16_t *in, int32_t *out, size_t count) {
        for (size_t i = aacd_core::pcm_widen_sse2(in, out, count); i < count; ++i)
            out[i] = in[i];
    });
    if (__builtin_cpu_supports("avx2"))
        all.emplace_back("avx2", [](const int16_t *in, int32_t *out, size_t count) {
            for (size_t i = aacd_core::pcm_widen_avx2(in, out, count); i < count; ++i)
                out[i] = in[i];
        });
    if (__builtin_cpu_supports("sse4.1"))
        all.emplace_back("sse4.1", [](const int16_t *in, int32_t *out, size_t count) {
            for (size_t i = aacd_core::pcm_widen_sse41(in, out, count); i < count; ++i)
                out[i] = in[i];
        });
#endif
    return all;
}

std::vector<std::pair<const char *, Widen>> pair_loops()
{
    std::vector<std::pair<const char *, Widen>> all{{"pcm_widen_first_of_pairs", aacd_core::pcm_widen_first_of_pairs}};
#if defined(__x86_64__)
    all.emplace_back("pairs sse2", [](const int16_t *in, int32_t *out, size_t count) {
        for (size_t i = aacd_core::pcm_widen_pairs_sse2(in, out, count); i < count; ++i)
            out[i] = in[2 * i];
    });
    if (__builtin_cpu_supports("avx2"))
        all.emplace_back("pairs avx2", [](const int16_t *in, int32_t *out, size_t count) {
            for (size_t i = aacd_core::pcm_widen_pairs_avx2(in, out, count); i < count; ++i)
                out[i] = in[2 * i];
        });
#endif
    return all;
}

int16_t sample_at(size_t i)
{
    // Both extremes, zero, minus one and a spread of both signs.
    static const int16_t edges[] = {-32768, 32767, 0, -1, 1, -256, 255};
    return i < 7 ? edges[i] : static_cast<int16_t>(i * 2654435761u >> 7);
}

const size_t kCounts[] = {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 64u, 65u, 96u, 100u, 128u, 129u, 1024u, 2048u, 6 * 1024u + 5u};

TEST(PcmWiden, SignExtendsEverySampleAndWritesNothingPastTheCount)
{
    for (const auto &[name, widen] : loops()) {
        for (size_t count : kCounts) {
            std::vector<int16_t> in(count);
            for (size_t i = 0; i < count; ++i)
                in[i] = sample_at(i);
            std::vector<int32_t> out(count + 8, 0x5A5A5A5A);
            widen(in.data(), out.data(), count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], static_cast<int32_t>(in[i])) << name << ": sample " << i << " of " << count;
            for (size_t i = count; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0x5A5A5A5A) << name << ": written past " << count;
        }
    }
}

// The second sample of each pair differs from the first everywhere, so a
// loop that takes the wrong one of a pair, or mixes them, fails.
TEST(PcmWiden, FirstOfPairsTakesOnlyTheFirstSampleOfEachPair)
{
    for (const auto &[name, widen] : pair_loops()) {
        for (size_t count : kCounts) {
            std::vector<int16_t> in(2 * count);
            for (size_t i = 0; i < count; ++i) {
                in[2 * i] = sample_at(i);
                in[2 * i + 1] = static_cast<int16_t>(~sample_at(i));
            }
            std::vector<int32_t> out(count + 8, 0x5A5A5A5A);
            widen(in.data(), out.data(), count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], static_cast<int32_t>(in[2 * i])) << name << ": sample " << i << " of " << count;
            for (size_t i = count; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0x5A5A5A5A) << name << ": written past " << count;
        }
    }
}

}  // namespace
