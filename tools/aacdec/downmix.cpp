// SPDX-License-Identifier: GPL-2.0-or-later
#include "downmix.h"

#include <cmath>

#include "aacd_host.h"
#include "channel_order.h"

namespace {

constexpr float kMinus3dB = 0.70710678f;

DownmixGains gains_of(int32_t code)
{
    switch (code) {
    case CHANNEL_POS_FRONT_LEFT:
    case CHANNEL_POS_FRONT_LEFT_OF_CENTER: return {1.0f, 0.0f}; // the 4-channel set's main pair has these codes
    case CHANNEL_POS_FRONT_RIGHT:
    case CHANNEL_POS_FRONT_RIGHT_OF_CENTER: return {0.0f, 1.0f};
    case CHANNEL_POS_FRONT_MONO:
    case CHANNEL_POS_FRONT_CENTER:
    case CHANNEL_POS_REAR_CENTER: return {kMinus3dB, kMinus3dB};
    case CHANNEL_POS_REAR_LEFT:
    case CHANNEL_POS_SIDE_LEFT: return {kMinus3dB, 0.0f};
    case CHANNEL_POS_REAR_RIGHT:
    case CHANNEL_POS_SIDE_RIGHT: return {0.0f, kMinus3dB};
    case CHANNEL_POS_LFE:
    default: return {0.0f, 0.0f};
    }
}

} // namespace

bool downmix_gains(const int32_t *codes, uint32_t channels, DownmixGains *gains)
{
    if (channels < 3 || channels > 6)
        return false;
    bool stated = false;
    for (uint32_t i = 0; i < channels; ++i)
        stated = stated || codes[i] != 0;
    // No codes: a program config element whose channels have no standard
    // reading, delivered in the order it lists them. They are folded the
    // way FFmpeg folds a layout it cannot name: as the count's usual layout
    // in WAV order (L R C, then Cs; Ls Rs; LFE Ls Rs).
    static const int32_t kUnnamed[7][6] = {
        {}, {}, {},
        {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER},
        {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_REAR_CENTER},
        {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT},
        {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_LFE, CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT},
    };
    for (uint32_t i = 0; i < channels; ++i)
        gains[i] = gains_of(stated ? codes[i] : kUnnamed[channels][i]);
    return true;
}

void downmix_stereo(const int16_t *in, size_t frames, uint32_t channels, const DownmixGains *gains, int16_t *out)
{
    for (size_t f = 0; f < frames; ++f, in += channels, out += 2) {
        float l = 0, r = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            l += gains[c].left * in[c];
            r += gains[c].right * in[c];
        }
        l = std::nearbyint(l);
        r = std::nearbyint(r);
        out[0] = static_cast<int16_t>(l > 32767.0f ? 32767 : l < -32768.0f ? -32768 : l);
        out[1] = static_cast<int16_t>(r > 32767.0f ? 32767 : r < -32768.0f ? -32768 : r);
    }
}
