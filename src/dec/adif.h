// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * ADIF header with its program configuration elements, read into one
 * PceRecord array obtained through the host's Malloc and owned through
 * BlockParams.pce_list (returned by the instance's delete).
 *
 * Accepted configurations: profile 1 (AAC LC), sampling index 0..11, and
 * the element counts of AACD_ADIF_MAX_*_ELEMENTS (aacd_host.h: 3 front,
 * 2 side, 2 back, 1 LFE, no coupling channel elements). Fields past the
 * staged bytes read as zero bits, and an element read from zeros is
 * refused at its profile.
 */
#ifndef AACD_ADIF_H
#define AACD_ADIF_H

#include "aacd_core.h"
#include "aacd_host.h"
#include "bit_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result of get_adif_header when the PceRecord array could not be obtained
 * (negative like every refusal; stream set-up reports STATUS_NO_MEMORY). */
#define AACD_ADIF_NO_MEMORY (-2)

/* Reads the ADIF header at the reader, which stands on the header's first
 * byte (bits_read zeroed by the caller). Memory comes from mem_ops, whose
 * Malloc and Free are both set.
 * 1 when read: the reader stands byte-aligned past it, bits_read / 8 is its
 * length, and params holds pce_count (1..16), pce_list (the array, cleared
 * before it was filled; an array already there is returned through Free
 * first), stream_flag (bitstream_type), bitrate and protection_absent 0;
 * its other fields are untouched.
 * -1 when refused (no "ADIF" at the start, or an element refused by
 * get_prog_config), AACD_ADIF_NO_MEMORY when Malloc failed: params is then
 * unchanged and no memory is kept. Nothing is obtained before the four
 * identifier bytes have matched. */
int32_t get_adif_header(BitReader *reader, int32_t *bits_read, const MemoryOps *mem_ops,
                        BlockParams *params);

/* Reads one program_config_element into record. 0, or -1 when a field is
 * outside the limits above: reading stops at that field, the fields before
 * it (and the refused one) are stored. Comment bytes are skipped and
 * record->comment is 0. */
int32_t get_prog_config(BitReader *reader, int32_t *bits_read, PceRecord *record);

/* Reads list->count entries (clamped to 0..16): a 1-bit flag and a 4-bit tag
 * each when with_flag is non-zero, else a 4-bit tag with the flag 0. */
void get_ele_list(BitReader *reader, int32_t *bits_read, ElementList *list, int32_t with_flag);

#ifdef __cplusplus
}
#endif

#endif /* AACD_ADIF_H */
