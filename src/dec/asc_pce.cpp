// SPDX-License-Identifier: LGPL-2.1-or-later
#include "asc_pce.h"

#include <string.h>

#include "adif.h"
#include "bit_reader.h"

static const uint32_t kAotEscape = 31;
static const uint32_t kAotSbr = 5;
static const uint32_t kAotPs = 29;
static const uint32_t kRateEscape = 15;

static uint32_t read_aot(BitReader *r, int32_t *bits)
{
    const uint32_t aot = bs_read_bits(r, bits, 5);
    return aot == kAotEscape ? 32 + bs_read_bits(r, bits, 6) : aot;
}

static void skip_rate(BitReader *r, int32_t *bits)
{
    if (bs_read_bits(r, bits, 4) == kRateEscape)
        (void)bs_read_bits(r, bits, 24);
}

// Object types whose configuration is a GASpecificConfig.
static bool general_audio(uint32_t aot)
{
    switch (aot) {
    case 1: case 2: case 3: case 4: case 6: case 7:
    case 17: case 19: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

extern "C" int32_t aacd_asc_read_pce(const uint8_t *asc, uint32_t size, PceRecord *record)
{
    if (asc == nullptr || size < 2 || size > 0x7FFFFFFFu)
        return 0;
    BitReader r;
    int32_t bits = 0;
    bs_readinit(&r, asc, static_cast<int32_t>(size));
    uint32_t aot = read_aot(&r, &bits);
    skip_rate(&r, &bits);
    if (bs_read_bits(&r, &bits, 4) != 0)
        return 0;  // a channel configuration: no element follows
    if (aot == kAotSbr || aot == kAotPs) {
        skip_rate(&r, &bits);  // the extension's (output) rate
        aot = read_aot(&r, &bits);
    }
    if (!general_audio(aot))
        return 0;
    (void)bs_read_bits(&r, &bits, 1);       // frameLengthFlag
    if (bs_read_bits(&r, &bits, 1) != 0)    // dependsOnCoreCoder
        (void)bs_read_bits(&r, &bits, 14);  // coreCoderDelay
    (void)bs_read_bits(&r, &bits, 1);       // extensionFlag
    PceRecord pce;
    memset(&pce, 0, sizeof pce);
    // The element's byte alignment counts from the config's first byte,
    // where the reader started.
    if (get_prog_config(&r, &bits, &pce) != 0 || static_cast<uint32_t>(bits) > 8u * size)
        return -1;
    memcpy(record, &pce, sizeof pce);
    return 1;
}
