/*
 * ADIF header with its program configuration elements, read into one
 * PceRecord array obtained through the host's Malloc and owned through
 * BlockParams.pce_list.
 */
#ifndef AACD_ADIF_H
#define AACD_ADIF_H

#include "aacd_core.h"

struct DecoderInstance;

#ifdef __cplusplus
extern "C" {
#endif

/* Result of get_adif_header when the PceRecord array could not be obtained. */
#define AACD_ADIF_NO_MEMORY (-2)

/* Reads the ADIF header at the reader (bits_read zeroed by the caller).
 * 1 when read: the reader stands byte-aligned past it, bits_read / 8 is its
 * length. -1 when refused, AACD_ADIF_NO_MEMORY when Malloc failed; nothing
 * is kept on failure. */
int32_t get_adif_header(struct DecoderInstance *inst, BlockParams *params);

/* Reads one program_config_element into record. 0, or -1 when refused. */
int32_t get_prog_config(struct DecoderInstance *inst, PceRecord *record);

/* Reads list->count entries: a 1-bit flag and a 4-bit tag each when
 * with_flag is non-zero, else a 4-bit tag with the flag 0. */
void get_ele_list(struct DecoderInstance *inst, ElementList *list, int32_t with_flag);

#ifdef __cplusplus
}
#endif

#endif /* AACD_ADIF_H */
