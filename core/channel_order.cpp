// SPDX-License-Identifier: GPL-2.0-or-later
#include "channel_order.h"

#include <neaacdec.h>

namespace core {
namespace {

uint32_t group_of(uint8_t position)
{
    switch (position) {
    case FRONT_CHANNEL_CENTER:
    case FRONT_CHANNEL_LEFT:
    case FRONT_CHANNEL_RIGHT:
        return 0;
    case SIDE_CHANNEL_LEFT:
    case SIDE_CHANNEL_RIGHT:
        return 1;
    case BACK_CHANNEL_LEFT:
    case BACK_CHANNEL_RIGHT:
    case BACK_CHANNEL_CENTER:
        return 2;
    case LFE_CHANNEL:
        return 3;
    default:
        return 4;
    }
}

}  // namespace

void channel_map(const uint8_t *positions, uint32_t channels, uint32_t declared_channels,
                 bool mono_as_stereo, uint8_t *map, uint32_t *out_channels)
{
    if (channels > kMaxFaadChannels)
        channels = kMaxFaadChannels;
    if (declared_channels == 1 && channels == 2 && !mono_as_stereo) {
        map[0] = 0;
        *out_channels = 1;
        return;
    }
    uint32_t n = 0;
    for (uint32_t group = 0; group <= 4; ++group)
        for (uint32_t i = 0; i < channels; ++i)
            if (group_of(positions[i]) == group)
                map[n++] = static_cast<uint8_t>(i);
    *out_channels = n;
}

}  // namespace core
