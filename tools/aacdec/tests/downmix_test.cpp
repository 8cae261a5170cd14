// SPDX-License-Identifier: GPL-2.0-or-later
// The stereo downmix: which channel goes where with which gain, by
// position code and, when no codes are stated, as the count's usual layout
// in WAV order (FFmpeg's reading of a layout it cannot name); clipping at
// full scale.
#include <gtest/gtest.h>

#include <vector>

#include "channel_order.h"
#include "downmix.h"

namespace {

// Checks the stereo downmix one frame at a time: this helper derives a gain per channel from the
// position codes, applies the gains to a single frame and returns the left and right samples. The
// tests compare those with hand-worked values, or ask for the gains alone to see which channel
// counts are refused. The gain array has six entries, so a caller may pass at most six codes, and
// as many samples as codes.
std::vector<int16_t> mix(const std::vector<int32_t> &codes, const std::vector<int16_t> &frame)
{
    DownmixGains g[6];
    EXPECT_TRUE(downmix_gains(codes.data(), static_cast<uint32_t>(codes.size()), g));
    std::vector<int16_t> out(2);
    downmix_stereo(frame.data(), 1, static_cast<uint32_t>(codes.size()), g, out.data());
    return out;
}

TEST(Downmix, EachChannelLandsWithItsGain)
{
    const std::vector<int32_t> wav51 = {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER,
                                        CHANNEL_POS_LFE,        CHANNEL_POS_REAR_LEFT,   CHANNEL_POS_REAR_RIGHT};
    // All-zero codes select the layout by channel count, so these cases must give the same results
    // as the coded ones above them.
    const std::vector<int32_t> none6(6, 0); // not stated: L R C LFE Ls Rs
    struct Case {
        const char *what;
        std::vector<int32_t> codes;
        std::vector<int16_t> in;
        // Expected values come from a -3 dB gain of about 0.7071: for L R C of 1000, 2000, 3000,
        // the centre adds 2121 to each side, giving 3121 and 4121. In the clipping case the left
        // sum is about 79100 and must stop at 32767 rather than wrap.
        int16_t left, right;
    } cases[] = {
        {"L alone", wav51, {10000, 0, 0, 0, 0, 0}, 10000, 0},
        {"R alone", wav51, {0, 10000, 0, 0, 0, 0}, 0, 10000},
        {"C at -3 dB in both", wav51, {0, 0, 10000, 0, 0, 0}, 7071, 7071},
        {"LFE left out", wav51, {0, 0, 0, 30000, 0, 0}, 0, 0},
        {"Ls into L at -3 dB", wav51, {0, 0, 0, 0, 10000, 0}, 7071, 0},
        {"Rs into R at -3 dB", wav51, {0, 0, 0, 0, 0, -10000}, 0, -7071},
        {"WAV order without codes: L first", none6, {10000, 0, 0, 0, 0, 0}, 10000, 0},
        {"WAV order without codes: C third", none6, {0, 0, 10000, 0, 0, 0}, 7071, 7071},
        {"WAV order without codes: LFE fourth", none6, {0, 0, 0, 30000, 0, 0}, 0, 0},
        {"WAV order without codes: Rs last", none6, {0, 0, 0, 0, 0, 10000}, 0, 7071},
        {"3 channels L R C", {0, 0, 0}, {1000, 2000, 3000}, 3121, 4121},
        {"4 channels: rear centre in both", {0, 0, 0, 0}, {0, 0, 0, 10000}, 7071, 7071},
        {"4 channels with the main pair's codes",
         {CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER, CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_REAR_CENTER},
         {1000, -1000, 0, 0}, 1000, -1000},
        {"clipped at full scale", wav51, {32767, -32768, 32767, 0, 32767, -32768}, 32767, -32768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> out = mix(c.codes, c.in);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST(Downmix, OnlyThreeToSixChannels)
{
    // Zero codes are accepted for 3, 4 and 6 channels in the test above, so a refusal here can
    // only come from the count.
    const int32_t codes[8] = {};
    // Sized for the largest count tried, 8.
    DownmixGains g[8];
    for (uint32_t n : {1u, 2u, 7u, 8u})
        EXPECT_FALSE(downmix_gains(codes, n, g)) << n;
}

} // namespace
