// SPDX-License-Identifier: GPL-2.0-or-later
#include "mem_plan.h"

namespace aacd_core {
namespace {

constexpr int32_t round_up_4k(int32_t n) { return (n + 4095) & ~4095; }
// The measured high-water mark plus a quarter.
constexpr int32_t sized(int32_t high_water) { return round_up_4k(high_water + high_water / 4); }

// High-water marks of the arena (FAAD2's allocations, the core's sample
// buffer and frame copy, block headers), by channel configuration, for the
// most demanding fixture of each: 1 HE-AAC v2 (he2_44100: 176,528 bytes;
// HE-AAC v1 mono 129,552, LC mono 56,176), 2 HE-AAC v1 stereo
// (he1_stereo_48000: 157,488; LC 64,400), 3 and 4 HE-AAC (he30_48000:
// 239,088; he40_48000: 300,208), 5 and 6 HE-AAC 5.1 (he51_48000: 399,504).
constexpr int32_t kSized[7] = {
    kArenaWorstCase,  // 0: a PCE decides
    sized(176528), sized(157488), sized(239088), sized(300208), sized(399504), sized(399504),
};

}  // namespace

int32_t arena_request(const BlockParams *params)
{
    if (params == nullptr || params->channel_config < 1 || params->channel_config > 6)
        return kArenaWorstCase;
    return kSized[params->channel_config];
}

int32_t arena_smallest()
{
    int32_t smallest = kArenaWorstCase;
    for (int32_t size : kSized)
        smallest = size < smallest ? size : smallest;
    return smallest;
}

}  // namespace aacd_core
