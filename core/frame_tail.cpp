// SPDX-License-Identifier: GPL-2.0-or-later
#include "frame_tail.h"

#include <cstring>

namespace aacd_core {

const uint8_t kFailingFrame[1] = {0x40};  // id 010: coupling channel element

bool copy_with_tail(uint8_t *buffer, uint32_t *unknown, const uint8_t *frame, uint32_t length)
{
    if (length > kTailedFrameMax)
        return false;
    if (length != 0)  // an empty frame may come without bytes (null)
        std::memcpy(buffer, frame, length);
    const uint32_t dirty = *unknown < kTailedBufferBytes ? *unknown : kTailedBufferBytes;
    if (dirty > length)
        std::memset(buffer + length, 0xFF, dirty - length);
    *unknown = length;
    return true;
}

}  // namespace aacd_core
