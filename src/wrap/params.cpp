// SPDX-License-Identifier: LGPL-2.1-or-later
// AACDecSetPara / AACDecGetPara: plain stores and fetches of instance
// fields; the pipeline reads them when it next needs them.
#include <string.h>

#include "instance.h"

// Ids whose set ignores the value (and so accepts a null value pointer).
static bool set_ignores_value(uint32_t id)
{
    switch (id) {
    case PARAM_SAMPLE_RATE: case PARAM_CHANNELS: case PARAM_FRAMED_INPUT:
    case PARAM_OUTPUT_DEPTH: case PARAM_CODEC_DATA: case PARAM_AUX_SETTING:
    case PARAM_STREAM_FORMAT: case PARAM_CHANNEL_TABLES: case PARAM_OUTPUT_FORMAT:
        return false;
    default:
        return true;
    }
}

static uint32_t read_u32(const void *value)
{
    uint32_t v;
    memcpy(&v, value, sizeof v);
    return v;
}

static void write_u32(void *value, uint32_t v)
{
    memcpy(value, &v, sizeof v);
}

// A new codec data record replaces a captured copy, which is then ours to return.
static void drop_owned_codec_data(DecoderInstance *inst)
{
    if (inst->codec_data_owned != 0) {
        aacd_free(inst, const_cast<uint8_t *>(inst->codec_data.data));
        inst->codec_data.data = nullptr;
        inst->codec_data_owned = 0;
    }
}

extern "C" StatusCode AACDecSetPara(DecoderInstance *inst, uint32_t id, void *value)
{
    if (inst == nullptr)
        return STATUS_BAD_PARAMETER;
    if (set_ignores_value(id))
        return STATUS_OK;
    if (value == nullptr)
        return STATUS_BAD_PARAMETER;

    switch (id) {
    case PARAM_SAMPLE_RATE:
        inst->sample_rate = read_u32(value);
        break;
    case PARAM_CHANNELS: {
        const uint32_t n = read_u32(value);
        if (n == 0 || n == 7 || n > 8)
            return STATUS_BAD_PARAMETER;
        inst->channels = n;
        break;
    }
    case PARAM_FRAMED_INPUT:
        inst->framed_input = read_u32(value);
        break;
    case PARAM_OUTPUT_DEPTH: {
        const uint32_t depth = read_u32(value);
        if (depth != 16 && depth != 24 && depth != 32)
            return STATUS_BAD_PARAMETER;
        inst->output_depth = depth;
        break;
    }
    case PARAM_CODEC_DATA:
        drop_owned_codec_data(inst);
        memcpy(&inst->codec_data, value, sizeof inst->codec_data);
        break;
    case PARAM_AUX_SETTING:
        inst->aux_setting = read_u32(value);
        break;
    case PARAM_STREAM_FORMAT:
        inst->stream_format = read_u32(value);
        inst->stream_refused = 0; // the host names what its bytes are: try again
        // ADTS and ADIF streams start with their own header: no tag test.
        if (inst->stream_format == STREAM_FORMAT_ADTS || inst->stream_format == STREAM_FORMAT_ADIF)
            inst->skip_id3_check = 1;
        break;
    case PARAM_CHANNEL_TABLES:
        memcpy(&inst->channel_tables, value, sizeof inst->channel_tables);
        break;
    case PARAM_OUTPUT_FORMAT:
        memcpy(&inst->output_format, value, sizeof inst->output_format);
        break;
    default:
        break;
    }
    return STATUS_OK;
}

extern "C" StatusCode AACDecGetPara(DecoderInstance *inst, uint32_t id, void *value)
{
    if (inst == nullptr || value == nullptr)
        return STATUS_BAD_PARAMETER;
    switch (id) {
    case PARAM_SAMPLE_RATE: write_u32(value, inst->sample_rate); break;
    case PARAM_CHANNELS: write_u32(value, inst->channels); break;
    case PARAM_BITRATE: write_u32(value, inst->bitrate); break;
    case PARAM_CODEC_NAME: {
        // The address of the field that points to the name: two indirections.
        const char *const *field = &inst->codec_name_ptr;
        memcpy(value, &field, sizeof field);
        break;
    }
    case PARAM_OUTPUT_FORMAT: memcpy(value, &inst->output_format, sizeof inst->output_format); break;
    case PARAM_CONSUMED_BYTES: write_u32(value, inst->consumed_bytes); break;
    case PARAM_OUTPUT_BUFFER_SIZE: write_u32(value, AACD_OUTPUT_BUFFER_SIZE); break;
    default: write_u32(value, inst->output_depth); break;
    }
    return STATUS_OK;
}
