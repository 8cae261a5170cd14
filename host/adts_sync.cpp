// SPDX-License-Identifier: LGPL-2.1-or-later
// The ADTS sync word and frame length as hosts read them (aacdec's framer
// and feed, the element's refusal reasons, the encoder-delay probe).
#include "aacd_host_loop.h"

extern "C" int aacd_host_adts_sync(const uint8_t *p, size_t n)
{
    return p != nullptr && n >= 2 && p[0] == 0xFF && (p[1] & 0xF6) == 0xF0;
}

extern "C" uint32_t aacd_host_adts_frame_length(const uint8_t *p, size_t n)
{
    if (n < 7 || !aacd_host_adts_sync(p, n))
        return 0;
    return (static_cast<uint32_t>(p[3] & 3u) << 11) | (static_cast<uint32_t>(p[4]) << 3) | (p[5] >> 5);
}
