// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bit_reader.h"

// The one step that touches memory: bytes past the range read as zero.
// `next` keeps counting past `end` (the position stays exact), so it is
// compared and advanced as an address: a pointer beyond one-past-the-end
// may not be formed or compared in C++.
static inline uint32_t load_byte(BitReader *br)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(br->next);
    const uint32_t byte = at < reinterpret_cast<uintptr_t>(br->end) ? *br->next : 0u;
    br->next = reinterpret_cast<const uint8_t *>(at + 1);
    return byte;
}

static inline void refill(BitReader *br)
{
    while (br->bit_pos >= 0) {
        br->cache |= load_byte(br) << br->bit_pos;
        br->bit_pos -= 8;
    }
}

extern "C" void bs_readinit(BitReader *br, const uint8_t *start, int32_t length)
{
    // A null or negative range is read as empty: all zero bits.
    if (start == nullptr || length < 0)
        length = 0;
    br->next = start;
    br->end = start + length;
    br->spare[0] = 0;
    br->spare[1] = 0;
    br->cache = 0;
    br->bit_pos = 24;
    refill(br);
}

extern "C" uint32_t bs_look_bits(const BitReader *br)
{
    return br->cache;
}

extern "C" uint32_t bs_read_bits(BitReader *br, int32_t *bits_read, int32_t n)
{
    if (n <= 0)
        return 0;
    // Counted before the test: a refused read still adds n.
    *bits_read += n;
    if (24 - br->bit_pos < n)
        return 0;
    // n is 1..32 here; a 32-bit shift by 32 is undefined, so split it.
    const uint32_t value = n == 32 ? br->cache : br->cache >> (32 - n);
    br->cache = n == 32 ? 0u : br->cache << n;
    br->bit_pos += n;
    refill(br);
    return value;
}

extern "C" int32_t bs_byte_align(BitReader *br, int32_t *bits_read)
{
    const int32_t k = (24 - br->bit_pos) & 7;
    *bits_read += k;
    br->cache <<= k;
    br->bit_pos += k;
    return k;
}
