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
    // The speaker numbers are the mask's bit numbers.
    uint8_t speaker[12];
    if (!aacd_host_speakers(codes, channels, speaker))
        return false;
    uint32_t all = 0;
    for (uint32_t i = 0; i < channels; ++i)
        all |= 1u << speaker[i];
    uint32_t n = 0;
    for (uint32_t s = AACD_HOST_SPEAKER_FRONT_LEFT; s <= AACD_HOST_SPEAKER_SIDE_RIGHT; ++s)
        for (uint32_t i = 0; i < channels; ++i)
            if (speaker[i] == s)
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
