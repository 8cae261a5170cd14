/*
 * ADTS transport: the sync search over the staged bytes and the header
 * reader that fills BlockParams for the core before each frame.
 */
#ifndef AACD_ADTS_H
#define AACD_ADTS_H

#include "aacd_core.h"

struct DecoderInstance;

#ifdef __cplusplus
extern "C" {
#endif

/* Moves the front of the staging buffer to the first ADTS sync pattern.
 * 0 when one was found, -1 when none. Does not use the bit reader. */
int32_t seek_sync(struct DecoderInstance *inst);

/* Searches from the reader (started by the caller on the staged bytes,
 * bits_read zeroed) for the next acceptable ADTS header and writes it into
 * params. 0 on success: bits_read / 8 is the byte count from the front to
 * the end of the header, skipped bytes included. -1 when none was found
 * within the limits. Keeps inst->adts_profile_unsupported. */
int32_t get_adts_header(struct DecoderInstance *inst, BlockParams *params);

#ifdef __cplusplus
}
#endif

#endif /* AACD_ADTS_H */
