// SPDX-License-Identifier: LGPL-2.1-or-later
#include "staging_buffer.h"
#include "zero_fill.h"

#include <string.h>

extern "C" StatusCode InputBufHandle(StagingBuffer *staging, const uint8_t *input,
                                     uint32_t input_length, uint32_t *input_offset,
                                     int32_t framed)
{
    if (input == nullptr)
        return staging->data_length == 0 ? STATUS_END_OF_STREAM : STATUS_OK;

    StatusCode result = STATUS_OK;
    const uint32_t offset = *input_offset;
    // An offset past the end is a caller fault; treat it as nothing left
    // rather than as a huge unsigned count of bytes to read.
    const uint32_t available = offset < input_length ? input_length - offset : 0;
    const uint32_t room = staging->threshold - staging->data_length;

    // Framed input is worked on as it stands, unless nothing at all is
    // staged: there is then no frame to work on either.
    if (staging->data_length + available < staging->threshold &&
        (framed == 0 || staging->data_length + available == 0))
        result = STATUS_NEED_MORE_DATA;

    // Keep room for a whole threshold behind read_offset; moves at most
    // `threshold` bytes and only after capacity - threshold were consumed.
    if (staging->read_offset != 0 && staging->capacity - staging->read_offset < staging->threshold) {
        memmove(staging->buffer, staging->buffer + staging->read_offset, staging->data_length);
        staging->read_offset = 0;
    }

    const uint32_t n = available < room ? available : room;
    if (n != 0) {
        memcpy(staging->buffer + staging->read_offset + staging->data_length, input + offset, n);
        staging->data_length += n;
        *input_offset = offset + n;
    }
    return result;
}

extern "C" StatusCode ResetInnerBuf(StagingBuffer *staging, uint32_t capacity, uint32_t threshold)
{
    staging->read_offset = 0;
    staging->data_length = 0;
    staging->capacity = capacity;
    staging->threshold = threshold;
    if (staging->buffer == nullptr)
        return STATUS_SETUP_ERROR;
    aacd_zero_fill(staging->buffer, capacity);
    return STATUS_OK;
}

extern "C" uint32_t aacd_staging_consume(StagingBuffer *staging, uint32_t n)
{
    if (n > staging->data_length)
        n = staging->data_length;
    staging->read_offset += n;
    staging->data_length -= n;
    return n;
}
