// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The leading ID3v2 tag of a stream, as far as skipping it goes: the
 * identifier and the length from the 10-byte tag header. Shared by the
 * library's decode driver and by aacdec's framer and input sniffer, so
 * that the tool cuts its input where the library skips. Header-only: the
 * tool loads the library at run time and links nothing of it.
 */
#ifndef AACD_ID3V2_H
#define AACD_ID3V2_H

#include <stddef.h>
#include <stdint.h>

#define AACD_ID3_HEADER_SIZE 10u

/* 1 when the n bytes at p begin with the identifier "ID3", else 0. */
static inline int id3_tag_starts(const uint8_t *p, size_t n)
{
    return n >= 3 && p[0] == 'I' && p[1] == 'D' && p[2] == '3';
}

/* Length of the whole tag, its header included, from the 10 header bytes
 * at p: the size bytes 6..9, seven bits per byte, most significant first,
 * plus the header. Each byte is taken whole, not masked to seven bits, so
 * a malformed size still gives one definite length. At most
 * 255 * (2^21 + 2^14 + 2^7 + 1) + 10, well inside 32 bits. */
static inline uint32_t id3_tag_length(const uint8_t *p)
{
    return (((uint32_t)p[6] << 21) | ((uint32_t)p[7] << 14) | ((uint32_t)p[8] << 7) | (uint32_t)p[9]) +
           AACD_ID3_HEADER_SIZE;
}

#endif /* AACD_ID3V2_H */
