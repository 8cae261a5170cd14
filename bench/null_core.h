// SPDX-License-Identifier: GPL-2.0-or-later
// A core that decodes nothing (null_core.cpp), so a benchmark sees the
// library's own cost. Each decode call writes a fixed stereo frame of 1024
// samples and consumes the ADTS payload (raw input: everything handed over).
#ifndef AACD_BENCH_NULL_CORE_H
#define AACD_BENCH_NULL_CORE_H

#include <cstdint>

namespace bench {

constexpr uint32_t kNullFrameSamples = 1024;
constexpr uint32_t kNullChannels = 2;

// The 2048 interleaved 32-bit samples every decode call writes. They use
// all 32 bits, so packing must really keep the low 16 of each.
const int32_t *null_core_frame();

}  // namespace bench

#endif
