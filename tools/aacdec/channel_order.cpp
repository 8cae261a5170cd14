// SPDX-License-Identifier: GPL-2.0-or-later
#include "channel_order.h"

#include <cstring>

#include "aacd_host_loop.h"

namespace {

// Speaker bits: FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40,
// FRC 0x80, BC 0x100.
const uint32_t kMasks[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0, 0xFF};

} // namespace

ChannelTables wav_channel_tables()
{
    ChannelTables t;
    memset(&t, 0, sizeof t);
    // 9 lets a (rare) 9-channel stream pass the tables' reach test with a
    // null entry; the library then keeps the core's order for it.
    t.count = 9;
    // WAV order is speaker order: ascending mask bit. 7 channels have no
    // layout (a null entry).
    for (uint32_t n = 1; n <= 8; ++n)
        t.layouts[n] = aacd_host_speaker_order_layout(n);
    return t;
}

uint32_t wav_channel_mask(uint32_t channels)
{
    return channels < 9 ? kMasks[channels] : 0;
}

bool wav_order(const int32_t *codes, uint32_t channels, uint8_t *perm, uint32_t *mask)
{
    if (channels > 12)
        return false;
    bool main_pair = false, wide_pair = false;
    for (uint32_t i = 0; i < channels; ++i) {
        main_pair = main_pair || codes[i] == CHANNEL_POS_FRONT_LEFT || codes[i] == CHANNEL_POS_FRONT_RIGHT;
        wide_pair = wide_pair || codes[i] == CHANNEL_POS_SIDE_LEFT || codes[i] == CHANNEL_POS_SIDE_RIGHT;
    }
    // A layout without a FRONT_LEFT / FRONT_RIGHT pair takes its outermost
    // pair as the main one: the side pair of the 8-channel set, else the
    // pair beside the centre (the 4-channel set), as the tables above do.
    uint32_t bit[12];
    uint32_t all = 0;
    for (uint32_t i = 0; i < channels; ++i) {
        uint32_t b = 0;
        switch (codes[i]) {
        case CHANNEL_POS_FRONT_LEFT: b = 0x1; break;
        case CHANNEL_POS_FRONT_RIGHT: b = 0x2; break;
        case CHANNEL_POS_FRONT_CENTER: b = 0x4; break;
        case CHANNEL_POS_LFE: b = 0x8; break;
        case CHANNEL_POS_REAR_LEFT: b = 0x10; break;
        case CHANNEL_POS_REAR_RIGHT: b = 0x20; break;
        case CHANNEL_POS_FRONT_LEFT_OF_CENTER: b = (main_pair || wide_pair) ? 0x40 : 0x1; break;
        case CHANNEL_POS_FRONT_RIGHT_OF_CENTER: b = (main_pair || wide_pair) ? 0x80 : 0x2; break;
        case CHANNEL_POS_REAR_CENTER: b = 0x100; break;
        case CHANNEL_POS_SIDE_LEFT: b = main_pair ? 0x200 : 0x1; break;
        case CHANNEL_POS_SIDE_RIGHT: b = main_pair ? 0x400 : 0x2; break;
        default: return false;
        }
        if ((all & b) != 0)
            return false;
        all |= b;
        bit[i] = b;
    }
    uint32_t n = 0;
    for (uint32_t b = 1; b <= 0x400; b <<= 1)
        for (uint32_t i = 0; i < channels; ++i)
            if (bit[i] == b)
                perm[n++] = static_cast<uint8_t>(i);
    *mask = all;
    return true;
}

std::string layout_text(const int32_t *codes, uint32_t channels)
{
    bool stated = false;
    for (uint32_t i = 0; i < channels && i < 12; ++i)
        stated = stated || codes[i] != 0;
    if (!stated)
        return "layout not stated";
    static const char *const names[] = {"M", "L", "R", "Cs", "Ls", "Rs", "LFE", "C", "Lc", "Rc", "Lside", "Rside"};
    std::string s;
    for (uint32_t i = 0; i < channels && i < 12; ++i) {
        if (i)
            s += ' ';
        int32_t c = codes[i];
        s += (c >= 0 && c < 12) ? names[c] : "?";
    }
    return s;
}
