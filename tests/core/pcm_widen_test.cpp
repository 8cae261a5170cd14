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
    std::vector<std::pair<const char *, Widen>> all{{"pcm_widen", core::pcm_widen}};
#if defined(__x86_64__)
    all.emplace_back("sse2", [](const int16_t *in, int32_t *out, size_t count) {
        for (size_t i = core::pcm_widen_sse2(in, out, count); i < count; ++i)
            out[i] = in[i];
    });
    if (__builtin_cpu_supports("avx2"))
        all.emplace_back("avx2", [](const int16_t *in, int32_t *out, size_t count) {
            for (size_t i = core::pcm_widen_avx2(in, out, count); i < count; ++i)
                out[i] = in[i];
        });
    if (__builtin_cpu_supports("sse4.1"))
        all.emplace_back("sse4.1", [](const int16_t *in, int32_t *out, size_t count) {
            for (size_t i = core::pcm_widen_sse41(in, out, count); i < count; ++i)
                out[i] = in[i];
        });
#endif
    return all;
}

TEST(PcmWiden, SignExtendsEverySampleAndWritesNothingPastTheCount)
{
    for (const auto &[name, widen] : loops()) {
        for (size_t count : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 2048u, 6 * 1024u + 5u}) {
            std::vector<int16_t> in(count);
            for (size_t i = 0; i < count; ++i) {
                // Both extremes, zero, minus one and a spread of both signs.
                static const int16_t edges[] = {-32768, 32767, 0, -1, 1, -256, 255};
                in[i] = i < 7 ? edges[i] : static_cast<int16_t>(i * 2654435761u >> 7);
            }
            std::vector<int32_t> out(count + 8, 0x5A5A5A5A);
            widen(in.data(), out.data(), count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], static_cast<int32_t>(in[i])) << name << ": sample " << i << " of " << count;
            for (size_t i = count; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0x5A5A5A5A) << name << ": written past " << count;
        }
    }
}

}  // namespace
