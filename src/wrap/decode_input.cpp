// SPDX-License-Identifier: LGPL-2.1-or-later
// Consumption of staged bytes and the one-time capture of codec data
// announced by size alone.
#include <string.h>

#include "decode_steps.h"

extern "C" StagingMark aacd_decode_mark(const DecoderInstance *inst)
{
    return StagingMark{inst->staging.read_offset, inst->staging.data_length, inst->consumed_bytes};
}

extern "C" void aacd_decode_give_back(DecoderInstance *inst, const StagingMark *mark)
{
    inst->staging.read_offset = mark->read_offset;
    inst->staging.data_length = mark->data_length;
    inst->consumed_bytes = mark->consumed_bytes;
}

extern "C" void aacd_decode_consume(DecoderInstance *inst, uint32_t n)
{
    inst->consumed_bytes += aacd_staging_consume(&inst->staging, n);
}

extern "C" void aacd_decode_drop_staged(DecoderInstance *inst)
{
    aacd_decode_consume(inst, inst->staging.data_length);
}

extern "C" void aacd_decode_consume_core_used(DecoderInstance *inst)
{
    // A frame, decoded or not, makes progress: a core that reports no byte
    // used would otherwise meet the same bytes on every later call. An ADTS
    // frame's header, consumed before the core was called, is that
    // progress, and nothing more is taken: behind an empty payload (a CRC
    // header of frame length 9) the next byte is the next header's first.
    // Any other frame takes at least one byte.
    const uint32_t used = inst->core.decode_info.bits_consumed / 8u;
    aacd_decode_consume(inst, used != 0 || inst->is_adts == 1 ? used : 1u);
}

static uint64_t staged_front(const DecoderInstance *inst)
{
    return inst->staged_total - inst->staging.data_length;
}

extern "C" void aacd_decode_note_staged(DecoderInstance *inst, int new_buffer, uint32_t taken)
{
    if (taken == 0)
        return;
    const uint64_t start = inst->staged_total;
    inst->staged_total += taken;
    // Starts the front has reached (or a reset passed) are forgotten.
    const uint64_t front = staged_front(inst);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < inst->buffer_start_count; ++i)
        if (inst->buffer_starts[i] > front)
            inst->buffer_starts[kept++] = inst->buffer_starts[i];
    inst->buffer_start_count = kept;
    if (new_buffer && inst->framed_input != 0 && start > front && kept < AACD_MAX_BUFFER_STARTS)
        inst->buffer_starts[inst->buffer_start_count++] = start;
}

extern "C" uint32_t aacd_decode_rest_of_buffer(const DecoderInstance *inst)
{
    const uint64_t front = staged_front(inst);
    for (uint32_t i = 0; i < inst->buffer_start_count; ++i) {
        const uint64_t start = inst->buffer_starts[i];
        if (start > front && start - front < inst->staging.data_length)
            return static_cast<uint32_t>(start - front);
    }
    return inst->staging.data_length;
}

extern "C" int aacd_decode_wants_codec_data(const DecoderInstance *inst)
{
    return inst->codec_data.data == nullptr && inst->codec_data.size != 0 &&
           inst->codec_data_owned == 0;
}

extern "C" StatusCode aacd_decode_capture_codec_data(DecoderInstance *inst, const uint8_t *input,
                                                uint32_t input_length, uint32_t *input_offset)
{
    const uint32_t size = inst->codec_data.size;
    // The bytes are taken from the start of the host's buffer.
    if (input == nullptr || input_length < size)
        return STATUS_BAD_PARAMETER;
    uint8_t *copy = static_cast<uint8_t *>(aacd_malloc(inst, size));
    if (copy == nullptr)
        return STATUS_NO_MEMORY;
    memcpy(copy, input, size);
    inst->codec_data.data = copy;
    inst->codec_data_owned = 1;
    // The size is added to the offset, which never passes the buffer's end
    // (a host normally captures at offset 0, where the two agree).
    const uint32_t left = input_length - *input_offset;
    *input_offset += size < left ? size : left;
    return STATUS_OK;
}
