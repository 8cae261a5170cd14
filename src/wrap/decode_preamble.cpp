// SPDX-License-Identifier: LGPL-2.1-or-later
// The decode preamble: what a decode call does before its stream is set
// up. Unlike core set-up (core_setup.h) and stream detection
// (dec/stream_detect.h), it is the part that waits: leading ID3v2 tags are
// passed over by moving the front (their contents are never read), enough
// bytes are awaited, then core set-up runs.
#include "dec/id3v2.h"
#include "decode_steps.h"
#include "core_setup.h"

// STATUS_OK when the front holds no tag (or the tag test is off) and
// initialisation may follow; otherwise the status that ends the call.
static StatusCode skip_tags(DecoderInstance *inst, int draining)
{
    StagingBuffer *sb = &inst->staging;
    for (;;) {
        if (inst->skip_id3_check != 0)
            return STATUS_OK;
        if (inst->id3_skipping == 0) {
            if (!id3_tag_starts(staging_data(sb), sb->data_length))
                return STATUS_OK;
            if (sb->data_length < AACD_ID3_HEADER_SIZE) {
                // The size is not all staged yet. While draining it never
                // will be, and the bytes are left for the stream itself.
                return draining ? STATUS_OK : STATUS_NEED_MORE_DATA;
            }
            inst->id3_remaining = id3_tag_length(staging_data(sb));
            inst->id3_skipping = 1;
        }
        if (sb->data_length < inst->id3_remaining) {
            inst->id3_remaining -= sb->data_length;
            aacd_decode_consume(inst, sb->data_length);
            return STATUS_NEED_MORE_DATA;
        }
        aacd_decode_consume(inst, inst->id3_remaining);
        inst->id3_remaining = 0;
        inst->id3_skipping = 0;
        // Unframed input goes on only from a full staging buffer, so that
        // every cut of the input meets initialisation with the same bytes.
        if (inst->framed_input == 0 && sb->data_length < sb->threshold)
            return STATUS_NEED_MORE_DATA;
    }
}

// Staged bytes an automatic detection needs before it may look. With
// codec data it reads four at most (the ADIF identifier, or the start of
// an ADTS header at the front). Without, it searches for a sync pattern
// and drops the bytes that hold none, which a few bytes never do fairly.
static const uint32_t kDetectionBytesWithCodecData = 4;
static const uint32_t kDetectionBytes = 5;

// A kind the host configured (ADTS, raw, or a format without a kind) is
// taken without looking at the bytes. An automatic detection, or an ADIF
// header, waits for enough staged bytes, except while draining, when no
// more will come and what is staged is judged as it is.
static bool detection_waits(const DecoderInstance *inst, int draining)
{
    if (draining != 0)
        return false;
    const uint32_t staged = inst->staging.data_length;
    if (inst->stream_format == STREAM_FORMAT_ADIF)
        return staged < kDetectionBytes;
    if (inst->stream_format != STREAM_FORMAT_AUTO)
        return false;
    return staged < (inst->codec_data.size != 0 ? kDetectionBytesWithCodecData : kDetectionBytes);
}

extern "C" StatusCode aacd_decode_preamble(DecoderInstance *inst, int draining)
{
    if (inst->stream_refused != 0) {
        aacd_decode_drop_staged(inst);
        return STATUS_BAD_PARAMETER;
    }
    StatusCode st = skip_tags(inst, draining);
    if (st != STATUS_OK)
        return st;
    if (detection_waits(inst, draining))
        return STATUS_NEED_MORE_DATA;
    st = initAACDec(inst);
    if (st == STATUS_SETUP_ERROR || st == STATUS_INIT_ERROR) {
        // The core would refuse the same way on the next call: the staged
        // bytes go (counted) so that the host's loop moves on, and the
        // next call tries the set-up again on the bytes it stages.
        aacd_decode_drop_staged(inst);
    } else if (st == STATUS_BAD_PARAMETER) {
        // A refused ADIF header. It comes once, at the start, so every byte
        // behind it belongs to a stream that cannot be decoded: this call
        // and the later ones take them (counted) and report the refusal,
        // and the host's loop moves on to the end of its input.
        inst->stream_refused = 1;
        aacd_decode_drop_staged(inst);
    }
    return st;
}
