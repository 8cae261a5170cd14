// SPDX-License-Identifier: GPL-2.0-or-later
// From FAAD2's channel positions to the order the core delivers. Streams
// cover the common layouts; this covers what no fixture can: parametric
// stereo, and positions FAAD2 gives in another order.
#include <gtest/gtest.h>

#include <neaacdec.h>

#include <vector>

#include "channel_order.h"

using namespace core;

namespace {

struct Case {
    const char *what;
    std::vector<uint8_t> positions;
    uint32_t declared;
    bool mono_as_stereo;
    std::vector<uint8_t> expected;  // FAAD2 channel index per output position
};

TEST(ChannelMap, GroupsFrontSideBackLfeAndDeDuplicatesMono)
{
    const uint8_t C = FRONT_CHANNEL_CENTER, L = FRONT_CHANNEL_LEFT, R = FRONT_CHANNEL_RIGHT,
                  SL = SIDE_CHANNEL_LEFT, SR = SIDE_CHANNEL_RIGHT, BL = BACK_CHANNEL_LEFT,
                  BR = BACK_CHANNEL_RIGHT, BC = BACK_CHANNEL_CENTER, LFE = LFE_CHANNEL,
                  UNK = UNKNOWN_CHANNEL;
    const Case cases[] = {
        {"5.1 as FAAD2 gives it", {C, L, R, BL, BR, LFE}, 6, false, {0, 1, 2, 3, 4, 5}},
        {"LFE and side out of place", {L, R, C, LFE, SL, SR}, 6, false, {0, 1, 2, 4, 5, 3}},
        {"back before side", {C, L, R, BC, SL, SR}, 6, false, {0, 1, 2, 4, 5, 3}},
        {"unknown positions last", {UNK, L, R}, 3, false, {1, 2, 0}},
        {"mono upmixed by FAAD2", {L, R}, 1, false, {0}},
        {"mono core with SBR or parametric stereo", {L, R}, 1, true, {0, 1}},
        {"real stereo", {L, R}, 2, false, {0, 1}},
        {"mono", {C}, 1, false, {0}},
    };
    for (const Case &c : cases) {
        uint8_t map[kMaxFaadChannels] = {0};
        uint32_t n = 0;
        channel_map(c.positions.data(), static_cast<uint32_t>(c.positions.size()), c.declared, c.mono_as_stereo, map, &n);
        EXPECT_EQ(std::vector<uint8_t>(map, map + n), c.expected) << c.what;
    }
}

}  // namespace
