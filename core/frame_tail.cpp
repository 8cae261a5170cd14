#include "frame_tail.h"

#include <cstring>

namespace core {

const uint8_t kFailingFrame[1] = {0x40};  // id 010: coupling channel element

bool copy_with_tail(uint8_t *buffer, const uint8_t *frame, uint32_t length)
{
    if (length > kTailedFrameMax)
        return false;
    std::memcpy(buffer, frame, length);
    std::memset(buffer + length, 0xFF, kTailBytes);
    return true;
}

}  // namespace core
