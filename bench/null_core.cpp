// SPDX-License-Identifier: GPL-2.0-or-later
#include "null_core.h"

#include <string.h>

#include "aacd_core.h"

namespace {

// Implements the core's C entry points without any codec work: one pseudo-random frame is built
// during static initialisation, and each decode call copies it out with fixed stream parameters,
// so the cost of a call does not depend on what the input bytes hold.
struct Frame {
    int32_t s[bench::kNullFrameSamples * bench::kNullChannels];
};

Frame make_frame()
{
    Frame f;
    uint32_t x = 12345;
    for (int32_t &v : f.s) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same samples in
        // every run.
        x = x * 1664525u + 1013904223u;
        v = static_cast<int32_t>(x);
    }
    return f;
}

const Frame g_frame = make_frame();
uint32_t g_aux;  // the aux word the core designates; the wrapper writes 0 into it

}  // namespace

const int32_t *bench::null_core_frame() { return g_frame.s; }

extern "C" const char *aacd_decode_versionInfo(void) { return "null core (benchmark)"; }

extern "C" int32_t aacd_query_dec_mem(CoreConfig *config)
{
    config->mem_request_count = 1;
    config->mem_requests[0].size = 256;
    return 0;
}

extern "C" int32_t aacd_decoder_init(CoreConfig *config)
{
    config->aux_word_ptr = &g_aux;
    return 0;
}

extern "C" int32_t aacd_decode_frame(CoreConfig *config, DecodeInfo *info, int32_t *output,
                                     const uint8_t *, uint32_t length)
{
    const BlockParams *bp = config->block_params;
    uint32_t used = length;
    // With the header flag set, length 400 and payload_length 300 give used = 300, reported below
    // as 2400 bits; a negative payload_length, or one not below length, consumes all 400 bytes.
    if (config->adts_header_flag && bp->payload_length >= 0 &&
        static_cast<uint32_t>(bp->payload_length) < length)
        used = static_cast<uint32_t>(bp->payload_length);
    // output needs room for 2048 samples of 4 bytes, 8192 bytes in all.
    memcpy(output, g_frame.s, sizeof g_frame.s);
    info->sample_rate = 44100;
    info->channels = bench::kNullChannels;
    info->frame_samples = bench::kNullFrameSamples;
    info->bits_consumed = used * 8;
    return 0;
}
