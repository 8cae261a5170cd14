// SPDX-License-Identifier: LGPL-2.1-or-later
// Encoder delays that a stream states only in its first frame: FAAC's
// signature.
#include <stdio.h>
#include <string.h>

#include "aacd_host_loop.h"

namespace {

struct Bits {
    const uint8_t *p;
    size_t bits;
    size_t at;
};

uint32_t get(Bits *b, unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++b->at) {
        if (b->at >= b->bits)
            return v << (n - i - 1);  // past the end: zeros, and the caller sees at > bits
        v = (v << 1) | ((b->p[b->at >> 3] >> (7 - (b->at & 7))) & 1u);
    }
    return v;
}

const uint32_t kIdFill = 6;
const uint32_t kFaacDelay = 1024;  // samples per channel: one frame

}  // namespace

// FAAC writes "libfaac X.Y" in a fill element at the front of its first
// frame, and starts its signal one frame late. The fill element's payload
// begins with a 4-bit extension type (EXT_FILL, 0) and FAAC's 13 further
// zero bits; the text follows. Other decoders (FFmpeg's) drop that frame
// by the same signature.
extern "C" uint32_t aacd_host_faac_delay(const uint8_t *frame, size_t size, int adts)
{
    if (frame == NULL)
        return 0;
    size_t start = 0;
    if (adts) {
        if (size < 7 || !aacd_host_adts_sync(frame, size))
            return 0;
        start = (frame[1] & 1) ? 7 : 9;  // protection_absent 0: a CRC follows the header
        if ((frame[6] & 3) != 0)
            return 0;  // several raw data blocks: not FAAC's shape
    }
    if (size <= start)
        return 0;
    Bits b = {frame + start, (size - start) * 8, 0};
    if (get(&b, 3) != kIdFill)
        return 0;
    uint32_t count = get(&b, 4);
    if (count == 15)
        count += get(&b, 8) - 1;
    size_t payload_bits = static_cast<size_t>(count) * 8;
    if (payload_bits < 4 + 13 + 7 * 8 || b.at + payload_bits > b.bits)
        return 0;
    if (get(&b, 4) != 0)
        return 0;  // not EXT_FILL
    get(&b, 13);
    payload_bits -= 4 + 13;
    char text[256];
    size_t n = 0;
    while (n + 1 < sizeof text && payload_bits >= 8) {
        text[n++] = static_cast<char>(get(&b, 8));
        payload_bits -= 8;
    }
    text[n] = '\0';
    int major = 0, minor = 0;
    return sscanf(text, "libfaac %d.%d", &major, &minor) == 2 ? kFaacDelay : 0;
}
