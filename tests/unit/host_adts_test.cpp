// SPDX-License-Identifier: GPL-2.0-or-later
// The host side's reading of ADTS headers, which aacdec's framer and feed
// and the element rely on to split and sniff streams.
#include <gtest/gtest.h>

#include "aacd_host_loop.h"

namespace {

TEST(HostAdts, SyncAndFrameLengthAcrossHeaderShapes)
{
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
    for (const Case &c : cases) {
        EXPECT_EQ(aacd_host_adts_sync(c.bytes, c.n) != 0, c.sync != 0) << c.what;
        EXPECT_EQ(aacd_host_adts_frame_length(c.bytes, c.n), c.length) << c.what;
    }
    EXPECT_EQ(aacd_host_adts_sync(nullptr, 7), 0);
}

}  // namespace
