// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Input staging buffer: the contiguous run of input bytes taken from the
 * host's buffers and not yet consumed, at most `threshold` of them.
 *
 * Every reader consumes through aacd_staging_consume, which moves read_offset
 * and data_length together and never past the staged bytes.
 */
#ifndef AACD_STAGING_BUFFER_H
#define AACD_STAGING_BUFFER_H

#include <stdint.h>

#include "aacd_host.h"

#define AACD_STAGING_CAPACITY  18432u
#define AACD_STAGING_THRESHOLD 4608u

typedef struct StagingBuffer {
    uint8_t *buffer;       /* capacity bytes, owned by the instance */
    uint32_t data_length;  /* staged bytes not yet consumed */
    uint32_t read_offset;  /* index of the first staged byte */
    uint32_t capacity;
    uint32_t threshold;
} StagingBuffer;

#ifdef __cplusplus
extern "C" {
#endif

/* Tops the staged bytes up from input[*input_offset..input_length) and
 * advances *input_offset by what was taken (only when input is not null).
 * Returns STATUS_END_OF_STREAM for null input with nothing staged,
 * STATUS_NEED_MORE_DATA for unframed input that, all taken, stages fewer
 * than `threshold` bytes, or for framed input that leaves nothing staged,
 * else STATUS_OK. An offset beyond input_length is
 * taken as "nothing left" (no byte outside the caller's buffer is read). */
StatusCode InputBufHandle(StagingBuffer *staging, const uint8_t *input, uint32_t input_length,
                          uint32_t *input_offset, int32_t framed);

/* Drops every staged byte, sets the sizes and zero-fills `capacity` bytes.
 * STATUS_SETUP_ERROR when the record has no buffer. */
StatusCode ResetInnerBuf(StagingBuffer *staging, uint32_t capacity, uint32_t threshold);

/* Consumes n staged bytes (clamped to what is staged); returns how many. */
uint32_t aacd_staging_consume(StagingBuffer *staging, uint32_t n);

/* First staged byte. */
static inline const uint8_t *staging_data(const StagingBuffer *staging)
{
    return staging->buffer + staging->read_offset;
}

#ifdef __cplusplus
}
#endif

#endif /* AACD_STAGING_BUFFER_H */
