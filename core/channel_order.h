// SPDX-License-Identifier: GPL-2.0-or-later
// channel_order.h - from FAAD2's output channels to what the core delivers.
#ifndef AACD_CORE_CHANNEL_ORDER_H
#define AACD_CORE_CHANNEL_ORDER_H

#include <cstdint>

namespace core {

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

}  // namespace core

#endif
