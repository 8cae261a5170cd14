// SPDX-License-Identifier: GPL-2.0-or-later
// mem_plan.h - how large a block the core asks for, per stream.
//
// The wrapper zero-fills every block the core requests when the stream
// starts. It leaves pieces that already read as zero unwritten, so memory
// fresh from the kernel costs nothing until FAAD2 uses it, but a host whose
// allocator recycles memory pays for every requested byte. The arena is
// therefore sized for the stream when the memory query can see what the
// stream is: a BlockParams with a channel configuration of 1 to 6 (raw
// frames the host declared: their codec data, or its rate and channels, fix
// it). Anything else - no BlockParams yet, a configuration still
// undetermined (ADTS and ADIF headers are read only after the blocks are
// obtained), a PCE, 7.1 - gets the worst case.
//
// Each sized request is the arena's high-water mark measured over the
// fixtures for that channel configuration with SBR (and, for one channel,
// parametric stereo) - implicit SBR may show up in any AAC stream, so an LC
// configuration is sized for it too - plus a quarter, rounded up to 4 KiB.
// Raw frames with other channel elements than the configuration's are
// refused before FAAD2 sets anything up for them (frame_screen.h). Should a
// stream need more after all, FAAD2 exhausts the arena: that frame fails
// with AACPD_ERROR_MEMALLOC and the next starts on a fresh decoder.
#ifndef AACD_CORE_MEM_PLAN_H
#define AACD_CORE_MEM_PLAN_H

#include <cstdint>

#include "aacd_core.h"

namespace aacd_core {

// Worst case: 5.1 with SBR uses about 400 KB; 7.1 and PCE layouts reach the
// output limit before the arena's.
constexpr int32_t kArenaWorstCase = 512 * 1024;

// Bytes of arena to request for the stream `params` describes (null: not
// known yet). Never less than kArenaSmallest.
int32_t arena_request(const BlockParams *params);

// The smallest request arena_request() makes; aacd_decoder_init refuses an
// arena block below it.
int32_t arena_smallest();

}  // namespace aacd_core

#endif
