// SPDX-License-Identifier: GPL-2.0-or-later
// The arena the core asks for: sized for the stream when the memory query
// sees its configuration, and failing cleanly when a stream needs more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_harness.h"
#include "core_state.h"
#include "mem_plan.h"

using namespace harness;

namespace {

struct AdtsFrames {
    std::vector<uint8_t> payloads;  // the raw frames back to back
    std::vector<uint32_t> sizes;
    int32_t sf_index = -1;
    int32_t channel_config = -1;
};

// The raw frames of an ADTS fixture (no CRC), at most `limit` of them.
AdtsFrames adts_frames(const std::string &name, size_t limit = SIZE_MAX)
{
    const std::vector<uint8_t> f = read_file(fixture(name));
    AdtsFrames out;
    for (size_t i = 0; i + 7 <= f.size() && out.sizes.size() < limit;) {
        EXPECT_TRUE(f[i] == 0xFF && (f[i + 1] & 0xF6) == 0xF0 && (f[i + 1] & 1) == 1) << name << " at " << i;
        const uint32_t length = ((f[i + 3] & 3u) << 11) | (f[i + 4] << 3) | (f[i + 5] >> 5);
        if (length < 7 || i + length > f.size())
            break;
        if (out.sizes.empty()) {
            out.sf_index = (f[i + 2] >> 2) & 0xF;
            out.channel_config = ((f[i + 2] & 1) << 2) | (f[i + 3] >> 6);
        }
        out.payloads.insert(out.payloads.end(), f.begin() + i + 7, f.begin() + i + length);
        out.sizes.push_back(length - 7);
        i += length;
    }
    return out;
}

// Opens `inst` with the memory query seeing `sf_index` and `channel_config`
// (as codec data of raw frames shows them), or seeing no BlockParams.
int32_t open_for(Instance &inst, bool shown, int32_t sf_index, int32_t channel_config)
{
    inst.params.sample_rate_index = sf_index;
    inst.params.channel_config = channel_config;
    inst.config.block_params = shown ? &inst.params : nullptr;
    return inst.open();
}

int32_t arena_requested(const Instance &inst) { return inst.config.mem_requests[1].size; }

// Every stream kind decodes on the arena sized for its configuration exactly
// as on the worst case, frame for frame, and asks for less.
TEST(CoreMemoryPlan, SizedArenaDecodesEveryKindAsTheWorstCaseDoes)
{
    const char *const kinds[] = {
        "mono_22050.aac", "he1_mono_44100.aac", "he2_44100.aac", "sbr_six_patches_44100.aac",
        "stereo_44100.aac", "stereo_96000.aac", "he1_stereo_48000.aac", "ch3_24000.aac",
        "he30_48000.aac", "he40_48000.aac", "ch5_24000.aac", "ch6_48000.aac", "he51_48000.aac",
    };
    for (const char *name : kinds) {
        SCOPED_TRACE(name);
        const AdtsFrames frames = adts_frames(name);
        ASSERT_FALSE(frames.sizes.empty());
        Instance sized;
        Instance worst;
        ASSERT_EQ(open_for(sized, true, frames.sf_index, frames.channel_config), 0);
        ASSERT_EQ(open_for(worst, false, frames.sf_index, frames.channel_config), 0);
        EXPECT_LT(arena_requested(sized), arena_requested(worst));
        EXPECT_EQ(arena_requested(worst), aacd_core::kArenaWorstCase);
        const Decoded a = decode_raw(sized, frames.payloads, frames.sizes, frames.sf_index, frames.channel_config);
        const Decoded b = decode_raw(worst, frames.payloads, frames.sizes, frames.sf_index, frames.channel_config);
        ASSERT_EQ(a.frames.size(), b.frames.size());
        for (size_t i = 0; i < a.frames.size(); ++i) {
            EXPECT_EQ(a.frames[i].result, b.frames[i].result) << "frame " << i;
            EXPECT_EQ(a.frames[i].info.channels, b.frames[i].info.channels) << "frame " << i;
        }
        EXPECT_EQ(a.failures, 0u);
        EXPECT_TRUE(a.pcm == b.pcm);
        EXPECT_FALSE(a.pcm.empty());
    }
}

// Configurations the query cannot size for get the worst case.
TEST(CoreMemoryPlan, UnknownConfigurationsGetTheWorstCase)
{
    struct Case { const char *what; bool shown; int32_t channel_config; };
    const Case cases[] = {
        {"no BlockParams (ADTS, ADIF: headers not read yet)", false, 2},
        {"channel configuration undetermined", true, -1},
        {"a PCE decides", true, 0},
        {"7.1", true, 7},
        {"reserved configuration", true, 9},
    };
    for (const Case &c : cases) {
        Instance inst;
        ASSERT_EQ(open_for(inst, c.shown, 3, c.channel_config), 0) << c.what;
        EXPECT_EQ(arena_requested(inst), aacd_core::kArenaWorstCase) << c.what;
    }
}

// Streams whose first frames look smaller than later ones: plain LC frames,
// then SBR and parametric stereo (which FAAD2 allocates for only when it
// meets them), or frames with more channels than the codec data states.
// On the arena sized from the codec data each decodes frame for frame as on
// the worst case: SBR and PS fit the sizing, and frames with other channel
// elements are refused before FAAD2 sets anything up for them. No frame
// fails for memory, and the arena's bookkeeping stays intact.
TEST(CoreMemoryPlan, LaterFramesNeedingMoreDecodeAsOnTheWorstCase)
{
    struct Case { const char *first; const char *later; int32_t channel_config; bool later_refused; };
    const Case cases[] = {
        {"mono_22050.aac", "he2_44100.aac", 1, false},
        {"stereo_24000.aac", "he1_stereo_48000.aac", 2, false},
        {"stereo_24000.aac", "he51_48000.aac", 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.later);
        const AdtsFrames first = adts_frames(c.first, 12);
        const AdtsFrames later = adts_frames(c.later, 12);
        ASSERT_EQ(first.sf_index, later.sf_index);
        AdtsFrames mixed;
        for (const AdtsFrames *part : {&first, &later, &first}) {
            mixed.payloads.insert(mixed.payloads.end(), part->payloads.begin(), part->payloads.end());
            mixed.sizes.insert(mixed.sizes.end(), part->sizes.begin(), part->sizes.end());
        }
        Decoded runs[2];
        for (const bool shown : {true, false}) {
            Instance inst;
            ASSERT_EQ(open_for(inst, shown, first.sf_index, c.channel_config), 0);
            Decoded &d = runs[shown ? 0 : 1];
            d = decode_raw(inst, mixed.payloads, mixed.sizes, first.sf_index, c.channel_config);
            ASSERT_EQ(d.frames.size(), mixed.sizes.size());
            EXPECT_TRUE(d.consumption_ok);
            EXPECT_TRUE(d.samples_in_range);
            aacd_core::CoreState *s = aacd_core::core_state(&inst.config);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(aacd_core::arena_intact(s->arena));
        }
        const size_t n = first.sizes.size();
        uint32_t later_decoded = 0;
        for (size_t i = 0; i < runs[0].frames.size(); ++i) {
            const int32_t r = runs[0].frames[i].result;
            EXPECT_EQ(r, runs[1].frames[i].result) << "frame " << i;
            EXPECT_NE(r, AACPD_ERROR_MEMALLOC) << "frame " << i;
            if (i >= n && i < 2 * n && r == 0 && runs[0].frames[i].info.frame_samples != 0)
                later_decoded++;
        }
        EXPECT_TRUE(runs[0].pcm == runs[1].pcm);
        if (c.later_refused)
            EXPECT_EQ(later_decoded, 0u);
        else
            EXPECT_GE(later_decoded, n / 2);
    }
}

}  // namespace
