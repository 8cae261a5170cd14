// SPDX-License-Identifier: GPL-2.0-or-later
// channel_order.h - from FAAD2's output channels to what the core delivers.
#ifndef AACD_CORE_CHANNEL_ORDER_H
#define AACD_CORE_CHANNEL_ORDER_H

#include <cstdint>

#include "aacd_core.h"

namespace aacd_core {

constexpr uint32_t kMaxFaadChannels = 64;

// Fills map[0..*out_channels) with the FAAD2 channel index to deliver at each
// output position, in AAC's own order: front (centre first, as FAAD2 puts
// it), side, back, LFE; channels FAAD2 cannot place come last. The order
// within each group is FAAD2's, which follows the bitstream's elements.
// `positions` are NeAACDecFrameInfo.channel_position codes.
//
// A stream configured for one channel comes out of FAAD2 as two channels (it
// keeps mono in stereo in case parametric stereo shows up). With
// `mono_as_stereo` both are delivered: the stream carries SBR, so PS can
// begin at any frame, and the channel count must not change when it does.
// Without it (plain AAC) only the first is delivered, so mono stays mono.
void channel_map(const uint8_t *positions, uint32_t channels, uint32_t declared_channels,
                 bool mono_as_stereo, uint8_t *map, uint32_t *out_channels);

// The channels of a layout that a program config element gives, as FAAD2
// delivers them: the element's channels in the order it lists them (front,
// side, back, LFE; a pair element gives two), which for an element read
// the standard way (front centre first, pairs from the centre outwards,
// back centre last) is AAC's own order.
constexpr uint32_t kMaxLayoutChannels = 12;
struct PceLayout {
    uint32_t channels;                    // channels the element declares; 0: no element
    int32_t codes[kMaxLayoutChannels];    // CHANNEL_POS_* per channel, all 0 when not placed
    uint32_t placed;                      // 1 when codes name each channel's position
};

// Positions follow the element's lists: front centre (a lone front single
// element listed first), then the front pairs (one pair L/R; two pairs:
// inner Lc/Rc, outer L/R), a side pair (side L/R), a back pair (rear
// L/R), a back centre (a single element listed last), one LFE. A pair may
// also be two single elements. When no side pair is listed, the first of
// two back pairs is the side pair. An arrangement without that reading (a
// front pair listed before the centre, a single side channel, more pairs
// or LFEs than named positions, more than kMaxLayoutChannels channels)
// is not placed: FFmpeg then delivers the channels in the listed order
// without positions, and so does the core.
void pce_layout(const PceRecord &pce, PceLayout *out);

}  // namespace aacd_core

#endif
