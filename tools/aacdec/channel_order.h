// SPDX-License-Identifier: GPL-2.0-or-later
// Channel orders. The library names channels with the position codes of
// aacd_host.h (CHANNEL_POS_*); the core
// delivers them in AAC's order (centre first). For WAV the program hands the
// library channel tables that list, for each channel count, the core's codes
// in WAV order (ascending speaker-mask bit), and writes the matching mask.
#ifndef AACDEC_CHANNEL_ORDER_H
#define AACDEC_CHANNEL_ORDER_H

#include <cstdint>
#include <string>

#include "aacd_host.h"

// Channel tables that put the core's channels into WAV order; the record
// points into constant arrays.
ChannelTables wav_channel_tables();

// WAVE_FORMAT_EXTENSIBLE speaker mask for `channels` channels in the order
// that wav_channel_tables() gives; 0 when there is none.
uint32_t wav_channel_mask(uint32_t channels);

// WAV order for a layout the library announced: perm[i] is the index in
// `codes` of the channel that goes i-th into a WAVE_FORMAT_EXTENSIBLE file
// (ascending speaker bit), and *mask the speaker mask. False when a code
// names no speaker (0: the stream gives no positions) or two codes name the
// same one. channels at most 12.
bool wav_order(const int32_t *codes, uint32_t channels, uint8_t *perm, uint32_t *mask);

// "L R C LFE Ls Rs" for a layout of codes ("?" for unknown codes);
// "layout not stated" when every code is 0, as the library leaves mono and
// stereo without channel tables.
std::string layout_text(const int32_t *codes, uint32_t channels);

#endif
