#include "bit_reader.h"

#include "../wrap/instance.h"

// The one step that touches memory: bytes past the range read as zero.
static inline uint32_t load_byte(BitReader *br)
{
    const uint32_t byte = br->next < br->end ? *br->next : 0u;
    ++br->next;
    return byte;
}

static inline void refill(BitReader *br)
{
    while (br->bit_pos >= 0) {
        br->cache |= load_byte(br) << br->bit_pos;
        br->bit_pos -= 8;
    }
}

extern "C" void bs_readinit(DecoderInstance *inst, const uint8_t *start, int32_t length)
{
    BitReader *br = &inst->bit_reader;
    br->next = start;
    br->end = start + (length > 0 ? length : 0);
    br->spare[0] = 0;
    br->spare[1] = 0;
    br->cache = 0;
    br->bit_pos = 24;
    refill(br);
}

extern "C" uint32_t bs_look_bits(DecoderInstance *inst, int32_t n)
{
    (void)n;
    return inst->bit_reader.cache;
}

extern "C" uint32_t bs_read_bits(DecoderInstance *inst, int32_t n)
{
    BitReader *br = &inst->bit_reader;
    inst->bits_read += n;
    if (n <= 0 || 24 - br->bit_pos < n)
        return 0;
    // n is 1..32 here; a 32-bit shift by 32 is undefined, so split it.
    const uint32_t value = n == 32 ? br->cache : br->cache >> (32 - n);
    br->cache = n == 32 ? 0u : br->cache << n;
    br->bit_pos += n;
    refill(br);
    return value;
}

extern "C" int32_t bs_byte_align(DecoderInstance *inst)
{
    BitReader *br = &inst->bit_reader;
    const int32_t k = (24 - br->bit_pos) & 7;
    inst->bits_read += k;
    br->cache <<= k;
    br->bit_pos += k;
    return k;
}
