// A core that decodes nothing, so a benchmark sees the library's own cost:
// each call "decodes" a fixed stereo frame of 1024 samples and consumes the
// ADTS payload (or, for raw frames, everything it was handed).
#include <string.h>

#include "aacd_core.h"

namespace {
int32_t g_frame[1024 * 2];
const bool g_frame_ready = [] {
    for (int i = 0; i < 2048; ++i)
        g_frame[i] = (i * 37) % 65536 - 32768;
    return true;
}();
uint32_t g_aux;
}  // namespace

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
    if (config->adts_header_flag && bp->payload_length >= 0 && static_cast<uint32_t>(bp->payload_length) < length)
        used = static_cast<uint32_t>(bp->payload_length);
    memcpy(output, g_frame, sizeof g_frame);
    info->sample_rate = 44100;
    info->channels = 2;
    info->frame_samples = 1024;
    info->bits_consumed = used * 8;
    return g_frame_ready ? 0 : 31;
}
