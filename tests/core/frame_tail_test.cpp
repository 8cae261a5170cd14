// SPDX-License-Identifier: GPL-2.0-or-later
// The copy FAAD2 reads: each frame's bytes, then at least kTailBytes of
// one-bits, whatever the lengths of the frames copied into the buffer before.
#include <gtest/gtest.h>

#include <vector>

#include "frame_tail.h"

namespace {

TEST(FrameTail, EveryFrameIsFollowedByOneBitsWhateverCameBefore)
{
    // Junk where a reused arena block would hold the last decoder's data.
    std::vector<uint8_t> buffer(aacd_core::kTailedBufferBytes, 0x5A);
    uint32_t unknown = aacd_core::kTailedBufferBytes;
    // Longer and shorter than the last, equal, empty, the longest allowed.
    const uint32_t lengths[] = {371, 200, 200, 900, 1, 0, aacd_core::kTailedFrameMax, 371};
    for (uint32_t length : lengths) {
        std::vector<uint8_t> frame(length);
        for (uint32_t i = 0; i < length; ++i)
            frame[i] = static_cast<uint8_t>(i * 7 + length);  // no 0xFF run to hide a missing tail
        ASSERT_TRUE(aacd_core::copy_with_tail(buffer.data(), &unknown, frame.data(), length));
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(buffer[i], frame[i]) << "length " << length << " byte " << i;
        for (uint32_t i = length; i < length + aacd_core::kTailBytes; ++i)
            ASSERT_EQ(buffer[i], 0xFF) << "length " << length << " tail byte " << i - length;
    }
}

TEST(FrameTail, TooLongAFrameIsRefusedWithNothingWritten)
{
    std::vector<uint8_t> buffer(aacd_core::kTailedBufferBytes, 0x5A);
    uint32_t unknown = aacd_core::kTailedBufferBytes;
    std::vector<uint8_t> frame(aacd_core::kTailedFrameMax + 1, 0x11);
    EXPECT_FALSE(aacd_core::copy_with_tail(buffer.data(), &unknown, frame.data(), aacd_core::kTailedFrameMax + 1));
    EXPECT_EQ(unknown, aacd_core::kTailedBufferBytes);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0x5A);
}

}  // namespace
