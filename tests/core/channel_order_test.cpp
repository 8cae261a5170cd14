// SPDX-License-Identifier: GPL-2.0-or-later
// From FAAD2's channel positions to the order the core delivers. Streams
// cover the common layouts; this covers what no fixture can: parametric
// stereo, and positions FAAD2 gives in another order.
#include <gtest/gtest.h>

#include <neaacdec.h>

#include <vector>

#include "aacd_host.h"
#include "channel_order.h"

using namespace aacd_core;

namespace {

// Checks two steps that settle channel order: channel_map, which turns FAAD2's position list into
// source indices per output place, and pce_layout, which gives position codes for the elements a
// PCE lists. Each test runs a table of cases and labels failures with the case's description. For
// channel_map the number of indices written matters as much as their order, since duplicated mono
// must shrink to one channel. For pce_layout an empty code list stands for a layout that must be
// left unplaced.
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
    // Grouping is stable: L, R, C, LFE, SL, SR keeps its front channels at 0, 1, 2 without moving
    // the centre, then takes the sides at 4 and 5, and the LFE at 3 comes last. An L/R pair
    // collapses to index 0 only when one channel was declared and mono_as_stereo is false; the
    // same pair with the flag set, or with two declared, keeps both.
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
        // Building the vector from n entries makes a wrong count fail as well as a wrong index.
        EXPECT_EQ(std::vector<uint8_t>(map, map + n), c.expected) << c.what;
    }
}

// A PCE as lists of elements: 'S' a single, 'P' a pair element.
PceRecord pce_of(const char *front, const char *side, const char *back, int lfe)
{
    PceRecord p{};
    auto fill = [](ElementList &l, const char *kinds) {
        for (const char *k = kinds; *k; ++k) {
            l.flag[l.count] = *k == 'P' ? 1 : 0;
            // Tags restart at 0 in each list, so elements of different lists can share a tag.
            l.tag[l.count] = l.count;
            ++l.count;
        }
    };
    fill(p.front_elements, front);
    fill(p.side_elements, side);
    fill(p.back_elements, back);
    p.lfe_elements.count = lfe;
    return p;
}

TEST(PceLayout, PositionsInTheListedOrderOrNoneWithoutAStandardReading)
{
    const int32_t C = CHANNEL_POS_FRONT_CENTER, L = CHANNEL_POS_FRONT_LEFT, R = CHANNEL_POS_FRONT_RIGHT,
                  Lc = CHANNEL_POS_FRONT_LEFT_OF_CENTER, Rc = CHANNEL_POS_FRONT_RIGHT_OF_CENTER,
                  SL = CHANNEL_POS_SIDE_LEFT, SR = CHANNEL_POS_SIDE_RIGHT, BL = CHANNEL_POS_REAR_LEFT,
                  BR = CHANNEL_POS_REAR_RIGHT, BC = CHANNEL_POS_REAR_CENTER, LFE = CHANNEL_POS_LFE;
    // The string order is the order of elements in the PCE, and it decides the outcome: "SP" in
    // front gives C, L, R, while "PS" is not placed. With "SPP" the first pair becomes the inner
    // Lc and Rc and the second becomes L and R. Two back pairs with no side pair are read as side,
    // then rear.
    const struct {
        const char *what;
        PceRecord pce;
        uint32_t channels;
        std::vector<int32_t> codes;  // empty: not placed
    } cases[] = {
        {"5.1, centre first", pce_of("SP", "", "P", 1), 6, {C, L, R, BL, BR, LFE}},
        {"5.1 with side surrounds", pce_of("SP", "P", "", 1), 6, {C, L, R, SL, SR, LFE}},
        {"6.0: back centre last", pce_of("SP", "P", "S", 0), 6, {C, L, R, SL, SR, BC}},
        {"quad", pce_of("P", "", "P", 0), 4, {L, R, BL, BR}},
        {"2.1", pce_of("P", "", "", 1), 3, {L, R, LFE}},
        {"a pair of two single elements", pce_of("SSS", "", "", 0), 3, {C, L, R}},
        {"two front pairs: inner, then outer", pce_of("SPP", "", "", 0), 5, {C, Lc, Rc, L, R}},
        {"two back pairs without a side pair", pce_of("P", "", "PP", 0), 6, {L, R, SL, SR, BL, BR}},
        {"front pair before the centre (ffmpeg 5.1)", pce_of("PS", "P", "", 0), 5, {}},
        {"a single side channel", pce_of("PS", "S", "P", 0), 6, {}},
        {"back centre before the back pair", pce_of("P", "", "SP", 0), 5, {}},
        {"three front pairs", pce_of("PPP", "", "", 0), 6, {}},
        {"two LFEs", pce_of("P", "", "", 2), 4, {}},
        {"more channels than a layout holds", pce_of("PPP", "PP", "PP", 1), 15, {}},
    };
    for (const auto &c : cases) {
        PceLayout out;
        pce_layout(c.pce, &out);
        // The channel count is expected even for an unplaced layout: seven pairs and one LFE still
        // report 15.
        EXPECT_EQ(out.channels, c.channels) << c.what;
        EXPECT_EQ(out.placed, c.codes.empty() ? 0u : 1u) << c.what;
        // Limits the read to what codes can hold, because the reported count may be larger, as in
        // the 15-channel case.
        const uint32_t n = out.channels < kMaxLayoutChannels ? out.channels : kMaxLayoutChannels;
        const std::vector<int32_t> got(out.codes, out.codes + n);
        // An unplaced layout must also leave its codes at zero, so a partial placement fails here.
        EXPECT_EQ(got, c.codes.empty() ? std::vector<int32_t>(n, 0) : c.codes) << c.what;
    }
}

}  // namespace
