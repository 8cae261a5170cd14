// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Most-significant-bit-first reader over staged input bytes, used by the
 * transport header parsers. The window `cache` holds 24 - bit_pos valid
 * bits, the first in the top bit; bytes past `end` read as zero and are
 * never loaded from memory. Every read and align adds to the counter the
 * caller passes (the instance's `bits_read`, which sits beside the reader
 * in the instance record); callers zero it before a parse to learn its
 * length.
 */
#ifndef AACD_BIT_READER_H
#define AACD_BIT_READER_H

#include <stdint.h>

typedef struct BitReader {
    int32_t bit_pos;        /* 24 - valid bits in cache; -8 .. 0 between calls */
    uint32_t cache;         /* window, first bit at the top, zeros below */
    const uint8_t *next;    /* next byte to load */
    const uint8_t *end;     /* one past the range */
    uint32_t spare[2];      /* zeroed by bs_readinit, never read */
} BitReader;

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the reader on [start, start + length) and loads four bytes (zeros
 * past the range; a null start or negative length is an empty range).
 * Overwrites the whole reader; no counter is touched. */
void bs_readinit(BitReader *reader, const uint8_t *start, int32_t length);
/* The whole 32-bit window; consumes nothing. Right after bs_readinit it
 * holds the first four bytes of the range. */
uint32_t bs_look_bits(const BitReader *reader);
/* The next n bits, right-aligned; 0 (and nothing consumed) when the window
 * holds fewer than n bits. *bits_read grows by n in both cases. After init,
 * a read or an align at least 24 bits are held, so reads of up to 24 bits
 * always succeed. n <= 0 returns 0 and changes nothing. */
uint32_t bs_read_bits(BitReader *reader, int32_t *bits_read, int32_t n);
/* Skips to the next byte boundary; returns the bits skipped (0..7), which
 * are added to *bits_read. Loads nothing, so 24 or 32 bits are then held. */
int32_t bs_byte_align(BitReader *reader, int32_t *bits_read);

#ifdef __cplusplus
}
#endif

#endif /* AACD_BIT_READER_H */
