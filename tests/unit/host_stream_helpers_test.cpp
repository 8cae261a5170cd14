// SPDX-License-Identifier: GPL-2.0-or-later
// What the host side shares between aacdec and the element: its reading of
// ADTS headers (to split and sniff streams) and the speaker-order channel
// tables both hand the library.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "aacd_host_loop.h"

namespace {

// Each header goes to both functions, so the rows also pin down where the two differ: sync can be
// found in as little as two bytes, while a length needs all seven.
TEST(HostAdts, SyncAndFrameLengthAcrossHeaderShapes)
{
    // The array always holds seven bytes, but only n of them are offered to the functions, which
    // is how the short-input rows are made. A length of 0 means that none can be given.
    struct Case {
        const char *what;
        uint8_t bytes[7];
        size_t n;
        int sync;
        uint32_t length;
    };
    // 0x0173 = 371: frame_length bits 13..11 in byte 3, 10..3 in byte 4,
    // 2..0 in the top of byte 5.
    const Case cases[] = {
        {"MPEG-4, no CRC", {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 1, 371},
        {"MPEG-2 with CRC", {0xFF, 0xF8, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 1, 371},
        {"longest length", {0xFF, 0xF1, 0x50, 0x83, 0xFF, 0xE0, 0x00}, 7, 1, 8191},
        {"layer 1", {0xFF, 0xF3, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 0, 0},
        {"layer 2", {0xFF, 0xF5, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 0, 0},
        {"sync word short a bit", {0xFF, 0xE1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 0, 0},
        {"no 0xFF", {0xFE, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, 7, 0, 0},
        {"six bytes: sync, no length", {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0}, 6, 1, 0},
        {"two bytes", {0xFF, 0xF1, 0, 0, 0, 0, 0}, 2, 1, 0},
        {"one byte", {0xFF, 0, 0, 0, 0, 0, 0}, 1, 0, 0},
    };
    // The longest length shows every length bit in use: 0x83 gives 3 << 11 = 6144, 0xFF gives 255
    // << 3 = 2040 and 0xE0 gives 7, together 8191.
    for (const Case &c : cases) {
        // Any nonzero return counts as sync, so both sides are reduced to true or false before
        // they are compared.
        EXPECT_EQ(aacd_host_adts_sync(c.bytes, c.n) != 0, c.sync != 0) << c.what;
        // Rows without sync must give 0 even though their length bits would still read as 371.
        EXPECT_EQ(aacd_host_adts_frame_length(c.bytes, c.n), c.length) << c.what;
    }
    // A null pointer is refused even when the size beside it claims a full header.
    EXPECT_EQ(aacd_host_adts_sync(nullptr, 7), 0);
}

}  // namespace

namespace {

// Speaker rank, as WAV's mask bits and GStreamer's positions order them,
// with the outermost front pair of a layout that has no FRONT_LEFT /
// FRONT_RIGHT taken as front left and right.
int speaker_rank(int32_t code, bool main_pair, bool side_pair)
{
    // Ranks 0 and 1 go to just one pair: the main pair if present, else the side pair, else the
    // pair beside the centre. An unknown code ranks -1, below every speaker, so it fails the
    // rising-order check anywhere but in first place.
    switch (code) {
    case CHANNEL_POS_FRONT_LEFT: return 0;
    case CHANNEL_POS_FRONT_RIGHT: return 1;
    case CHANNEL_POS_FRONT_CENTER: return 2;
    case CHANNEL_POS_LFE: return 3;
    case CHANNEL_POS_REAR_LEFT: return 4;
    case CHANNEL_POS_REAR_RIGHT: return 5;
    case CHANNEL_POS_FRONT_LEFT_OF_CENTER: return main_pair || side_pair ? 6 : 0;
    case CHANNEL_POS_FRONT_RIGHT_OF_CENTER: return main_pair || side_pair ? 7 : 1;
    case CHANNEL_POS_REAR_CENTER: return 8;
    case CHANNEL_POS_SIDE_LEFT: return main_pair ? 9 : 0;
    case CHANNEL_POS_SIDE_RIGHT: return main_pair ? 10 : 1;
    default: return -1;
    }
}

TEST(HostSpeakerOrder, EachLayoutIsTheCoresChannelsInSpeakerOrder)
{
    const int32_t c1[] = CHANNEL_LAYOUT_CORE_1, c2[] = CHANNEL_LAYOUT_CORE_2, c3[] = CHANNEL_LAYOUT_CORE_3,
                  c4[] = CHANNEL_LAYOUT_CORE_4, c5[] = CHANNEL_LAYOUT_CORE_5, c6[] = CHANNEL_LAYOUT_CORE_6,
                  c8[] = CHANNEL_LAYOUT_CORE_8;
    // Indexed by channel count. The null entries, 0 and 7, are counts for which no layout may be
    // returned.
    const int32_t *core[9] = {nullptr, c1, c2, c3, c4, c5, c6, nullptr, c8};
    for (uint32_t n = 0; n <= 10; ++n) {
        const int32_t *layout = aacd_host_speaker_order_layout(n);
        // The range test comes first because n runs to 10 and core has only nine entries.
        if (n > 8 || core[n] == nullptr) {
            EXPECT_EQ(layout, nullptr) << n;
            continue;
        }
        ASSERT_NE(layout, nullptr) << n;
        std::vector<int32_t> got(layout, layout + n), want(core[n], core[n] + n);
        // The pairs are looked up in the core's own list, not in the layout under test, so a wrong
        // layout cannot shift the ranks it is judged by.
        bool main_pair = false, side_pair = false;
        for (int32_t c : want) {
            main_pair = main_pair || c == CHANNEL_POS_FRONT_LEFT || c == CHANNEL_POS_FRONT_RIGHT;
            side_pair = side_pair || c == CHANNEL_POS_SIDE_LEFT || c == CHANNEL_POS_SIDE_RIGHT;
        }
        // The comparison is strict, so a repeated speaker fails as well as a misplaced one.
        for (uint32_t i = 1; i < n; ++i)
            EXPECT_LT(speaker_rank(got[i - 1], main_pair, side_pair), speaker_rank(got[i], main_pair, side_pair))
                << n << " channels, position " << i;
        // Sorting discards the order, so it has to follow the rank check. What is left to compare
        // is whether both lists hold the same codes, equally often.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << n << " channels: not the core's channels";
    }
}

}  // namespace

namespace {

TEST(HostSpeakers, CodesNameSpeakersWithTheOutermostFrontPairAsLeftAndRight)
{
    // The values 0 to 10 are the same numbers speaker_rank gives when a main pair is present.
    enum : uint8_t { FL, FR, FC, LFE, BL, BR, FLC, FRC, BC, SL, SR };
    struct Case {
        const char *what;
        std::vector<int32_t> codes;
        bool ok;
        std::vector<uint8_t> speakers;
    };
    // Expected speakers stand in the order of the input codes, not in speaker order: entry i names
    // the speaker of code i.
    const Case cases[] = {
        {"5.1 in the core's order", CHANNEL_LAYOUT_CORE_6, true, {FC, FL, FR, BL, BR, LFE}},
        {"4 channels: the pair beside the centre is the front pair", CHANNEL_LAYOUT_CORE_4, true,
         {FC, FL, FR, BC}},
        {"8 channels: the side pair is the front pair, the inner pair beside the centre",
         CHANNEL_LAYOUT_CORE_8, true, {FC, FLC, FRC, FL, FR, BL, BR, LFE}},
        {"a main pair keeps the side pair at the sides",
         {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_SIDE_LEFT, CHANNEL_POS_SIDE_RIGHT}, true,
         {FL, FR, SL, SR}},
        {"no position stated", {0, 0}, false, {}},
        {"an unknown code", {CHANNEL_POS_FRONT_LEFT, 12}, false, {}},
        {"a speaker named twice", {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_LEFT}, false,
         {}},
    };
    for (const Case &c : cases) {
        // One output byte per input code is all the room the function gets.
        std::vector<uint8_t> got(c.codes.size());
        const int ok = aacd_host_speakers(c.codes.data(), static_cast<uint32_t>(c.codes.size()), got.data());
        EXPECT_EQ(ok != 0, c.ok) << c.what;
        // After a refusal only the return value is checked; what the output array then holds is
        // left open.
        if (c.ok) {
            EXPECT_EQ(got, c.speakers) << c.what;
        }
    }
}

}  // namespace
