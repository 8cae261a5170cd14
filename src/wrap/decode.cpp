// SPDX-License-Identifier: LGPL-2.1-or-later
// AACDecFrameDecode: one call takes input into the staging buffer and
// decodes at most one frame, calling the core at most once.
#include <string.h>

#include "decode_steps.h"
#include "dec/pcm_pack.h"
#include "dec/stream_detect.h"
#include "output_format.h"
#include "packing_order.h"

namespace {
// The output buffer of one call and who owns it.
struct OutputBuffer {
    uint8_t **slot;          // the host's pcm_buffer
    bool own;                // obtained by this call; returned unless PCM is delivered
    bool draining;           // the call has no input
    StagingMark frame_start; // the front before the frame's header was looked for
};
}

static const uint32_t kMaxFrameChannels = 8;

// A call that delivers no PCM leaves no buffer of ours with the host.
static void release_own_buffer(DecoderInstance *inst, OutputBuffer *out)
{
    if (out->own) {
        aacd_free(inst, *out->slot);
        *out->slot = nullptr;
        out->own = false;
    }
}

// Framed raw input: zero bytes behind a frame are its padding when nothing
// but zeros is staged behind it. Zeros followed by other bytes may be the
// start of the next frame (raw frames often begin with 0x00) and stay.
static void absorb_trailing_zeros(DecoderInstance *inst)
{
    const StagingBuffer *sb = &inst->staging;
    const uint8_t *front = staging_data(sb);
    const uint32_t used = inst->core.decode_info.bits_consumed / 8u;
    if (used >= sb->data_length)
        return;
    for (uint32_t i = used; i < sb->data_length; ++i)
        if (front[i] != 0)
            return;
    inst->core.decode_info.bits_consumed = 8u * sb->data_length;
}

// The 24576-byte buffer holds at most 6144 32-bit samples and the layouts
// at most eight channels.
static bool frame_fits(const DecoderInstance *inst)
{
    const DecodeInfo *info = &inst->core.decode_info;
    const uint64_t bytes = static_cast<uint64_t>(info->frame_samples) * info->channels * 4u;
    return info->channels <= kMaxFrameChannels && bytes <= AACD_OUTPUT_BUFFER_SIZE;
}

static StatusCode fail_frame(DecoderInstance *inst, OutputBuffer *out, int32_t code)
{
    release_own_buffer(inst, out);
    inst->last_error = code;
    const bool nothing_used = inst->consumed_bytes == 0 && inst->core.decode_info.bits_consumed < 8u;
    if (inst->framed_input != 0) {
        // Framed input holds one frame a buffer: a frame that failed takes
        // the rest of its buffer in this call, and the next buffer starts a
        // frame of its own. (A resync byte by byte would cost a call for
        // every byte of the damaged frame.)
        aacd_decode_consume(inst, aacd_decode_rest_of_buffer(inst));
    } else if (out->draining && nothing_used) {
        // Draining, bytes the core cannot use would fail the same way on
        // every later call: they are dropped so that the drain ends.
        aacd_decode_drop_staged(inst);
    } else {
        aacd_decode_consume_core_used(inst);
    }
    return STATUS_STREAM_ERROR;
}

// The usual frame: the format the host was told, in a host layout (taken
// from its tables or set by it) for this channel count. update_output_format
// would change nothing and return STATUS_OK; the check costs a fraction of
// its call.
static bool usual_format(const DecoderInstance *inst)
{
    const DecodeInfo &info = inst->core.decode_info;
    const OutputFormat &format = inst->output_format;
    const uint32_t n = info.channels;
    if (inst->usual_frame_off != 0 || format.layout_from_table == 0 || n == 0 || n > AACD_MAX_LAYOUT ||
        format.channels != n || format.sample_rate != info.sample_rate)
        return false;
    int32_t differ = 0;
    for (uint32_t i = 0; i < n; ++i)
        differ |= format.layout[i] ^ inst->announced_layout[i];
    return differ == 0;
}

// A decoded frame, or a core error tolerated in an ADTS stream.
static StatusCode complete_frame(DecoderInstance *inst, OutputBuffer *out, StatusCode result,
                                 uint32_t *pcm_bytes)
{
    const DecodeInfo *info = &inst->core.decode_info;
    if (info->frame_samples != 0 && info->channels != 0) {
        void *pcm = *out->slot;
        const uint32_t *order = aacd_instance_packing_order(inst, info->channels);
        sample_32_to_16(static_cast<const int32_t *>(pcm), static_cast<int16_t *>(pcm), info->frame_samples,
                        info->channels, order);
    }
    inst->sample_rate = info->sample_rate;
    inst->channels = info->channels;
    aacd_decode_consume_core_used(inst);
    // The bytes actually packed: 16-bit samples whatever output_depth says.
    *pcm_bytes = info->frame_samples * info->channels * 2u;
    if (*pcm_bytes == 0)
        release_own_buffer(inst, out);
    return result;
}

// Channel tables short of the most channels a frame may have can refuse a
// frame only the core can count: the room to keep such a frame in must be
// there before the core moves on.
static bool hold_room_ready(DecoderInstance *inst)
{
    const uint32_t count = inst->channel_tables.count;
    if (count == 0 || count >= kMaxFrameChannels || inst->held_pcm != nullptr)
        return true;
    inst->held_pcm = static_cast<uint8_t *>(aacd_malloc(inst, AACD_OUTPUT_BUFFER_SIZE));
    return inst->held_pcm != nullptr;
}

// The core has decoded the frame, the host's tables refuse it: its samples
// and what the core said are kept, and its bytes stay staged and
// uncounted, so that the call changes nothing the host sees and the core
// never meets the frame again.
static StatusCode hold_frame(DecoderInstance *inst, OutputBuffer *out)
{
    const DecodeInfo *info = &inst->core.decode_info;
    memcpy(inst->held_pcm, *out->slot, static_cast<size_t>(info->frame_samples) * info->channels * 4u);
    inst->held_info = *info;
    inst->held_lead = out->frame_start.data_length - inst->staging.data_length;
    inst->held = 1;
    release_own_buffer(inst, out);
    aacd_decode_give_back(inst, &out->frame_start);
    return STATUS_STREAM_ERROR;
}

static bool obtain_output_buffer(DecoderInstance *inst, OutputBuffer *out)
{
    if (*out->slot != nullptr)
        return true;
    uint8_t *block = static_cast<uint8_t *>(aacd_malloc(inst, AACD_OUTPUT_BUFFER_SIZE));
    if (block == nullptr)
        return false;
    memset(block, 0, AACD_OUTPUT_BUFFER_SIZE);
    *out->slot = block;
    out->own = true;
    return true;
}

// A kept frame once the tables reach it (or again a refusal): delivered
// as the call that decoded it would have, without the core.
static StatusCode deliver_held_frame(DecoderInstance *inst, OutputBuffer *out, uint32_t *pcm_bytes)
{
    const DecodeInfo *info = &inst->held_info;
    if (aacd_channel_tables_reach(inst, info->channels) == 0)
        return STATUS_STREAM_ERROR;
    if (!obtain_output_buffer(inst, out))
        return STATUS_NO_MEMORY;
    memcpy(*out->slot, inst->held_pcm, static_cast<size_t>(info->frame_samples) * info->channels * 4u);
    inst->core.decode_info = *info;
    inst->held = 0;
    aacd_decode_consume(inst, inst->held_lead);
    return complete_frame(inst, out, update_output_format(inst), pcm_bytes);
}

static StatusCode decode_staged_frame(DecoderInstance *inst, OutputBuffer *out,
                                      uint32_t *pcm_bytes)
{
    // Refusals for the host's setup change nothing, the core included: the
    // frame, header included, stays staged and uncounted for the next call.
    const uint32_t stated = aacd_stream_stated_channels(inst);
    if (stated != 0 && aacd_channel_tables_reach(inst, stated) == 0) {
        aacd_decode_give_back(inst, &out->frame_start);
        return STATUS_STREAM_ERROR;
    }
    if (!hold_room_ready(inst) || !obtain_output_buffer(inst, out)) {
        aacd_decode_give_back(inst, &out->frame_start);
        return STATUS_NO_MEMORY;
    }

    const StagingBuffer *sb = &inst->staging;
    DecodeInfo *info = &inst->core.decode_info;
    const int32_t r = aacd_decode_frame(&inst->core, info, reinterpret_cast<int32_t *>(*out->slot),
                                        staging_data(sb), sb->data_length);
    if (inst->framed_input == 1 && inst->is_raw == 1)
        absorb_trailing_zeros(inst);

    const bool decoded = r == AACD_ERROR_NO_ERROR || r == AACD_ERROR_EOF;
    if (decoded && inst->is_adts == 1)
        inst->adts_confirmed = 1;
    const bool tolerated = !decoded && inst->is_adts == 1 && r != AACD_ERROR_INIT;
    if (!decoded && !tolerated)
        return fail_frame(inst, out, r);
    if (!frame_fits(inst))
        return fail_frame(inst, out, AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT);
    if (tolerated) {
        // Not reported: the stream goes on at the rate it had.
        info->sample_rate = inst->sample_rate;
        return complete_frame(inst, out, STATUS_OK, pcm_bytes);
    }

    if (aacd_channel_tables_reach(inst, info->channels) == 0)
        return hold_frame(inst, out);
    return complete_frame(inst, out, usual_format(inst) ? STATUS_OK : update_output_format(inst), pcm_bytes);
}

extern "C" StatusCode AACDecFrameDecode(DecoderInstance *inst, const uint8_t *input,
                                        uint32_t input_length, uint32_t *input_offset,
                                        uint8_t **pcm_buffer, uint32_t *pcm_bytes)
{
    if (inst == nullptr || input_offset == nullptr || pcm_buffer == nullptr || pcm_bytes == nullptr)
        return STATUS_BAD_PARAMETER;
    *pcm_bytes = 0;
    if (input != nullptr && *input_offset > input_length)
        return STATUS_BAD_PARAMETER;
    const bool draining = input == nullptr;
    OutputBuffer out = {pcm_buffer, false, draining, StagingMark{}};
    inst->consumed_bytes = 0;
    if (inst->stream_format == STREAM_FORMAT_ADIF)
        inst->framed_input = 0;

    if (aacd_decode_wants_codec_data(inst)) {
        if (input == nullptr) {
            // Draining: no input will bring the codec data. An empty drain
            // is the end of the stream; staged bytes cannot be decoded
            // before the capture and are dropped, so the drain ends.
            if (inst->staging.data_length == 0)
                return STATUS_END_OF_STREAM;
            aacd_decode_drop_staged(inst);
            return STATUS_BAD_PARAMETER;
        }
        return aacd_decode_capture_codec_data(inst, input, input_length, input_offset);
    }

    const uint32_t offset_in = *input_offset;
    StatusCode st = InputBufHandle(&inst->staging, input, input_length, input_offset,
                                   static_cast<int32_t>(inst->framed_input));
    if (input != nullptr)
        aacd_decode_note_staged(inst, offset_in == 0, *input_offset - offset_in);
    if (st != STATUS_OK)
        return st;

    if (inst->held != 0)
        return deliver_held_frame(inst, &out, pcm_bytes);
    if (inst->initialized == 0) {
        st = aacd_decode_preamble(inst, draining);
        if (st != STATUS_OK)
            return st;
    }
    out.frame_start = aacd_decode_mark(inst);
    if (inst->is_adts == 1) {
        st = aacd_decode_adts_frame(inst, draining);
        if (st != STATUS_OK)
            return st;
    }
    return decode_staged_frame(inst, &out, pcm_bytes);
}
