// SPDX-License-Identifier: LGPL-2.1-or-later
// ADTS framing of one decode call: the header search, the checks on the
// header found, its consumption, and the switch of an auto-detected stream
// to raw frames when no header can be found.
#include "decode_steps.h"
#include "dec/adts.h"
#include "dec/bit_reader.h"
#include "dec/stream_detect.h"

static const int32_t kMaxPayload = 4608;
// Bytes kept at the end of a full staging buffer in which no header was found.
static const uint32_t kKeptAfterFailedSearch = 8;

// Bytes of the header just read: 7, or 9 with a CRC.
static uint32_t header_size(const DecoderInstance *inst)
{
    return inst->block_params.protection_absent != 0 ? 7u : 9u;
}

// Draining: the staged bytes can never become a whole frame. They are
// dropped, so that a host draining until the end of the stream gets there.
static StatusCode drop_remainder(DecoderInstance *inst)
{
    aacd_decode_drop_staged(inst);
    return STATUS_END_OF_STREAM;
}

// A header that has been read; 0 to go on to the core.
static StatusCode take_header(DecoderInstance *inst, int draining)
{
    StagingBuffer *sb = &inst->staging;
    const BlockParams *bp = &inst->block_params;
    const uint32_t header_end = static_cast<uint32_t>(inst->bits_read) / 8u;

    if (header_end > sb->data_length) {
        // The header's last fields lie past the staged bytes (they were
        // read as zeros): the frame has not arrived yet. Keep the header
        // at the front and drop only what the search passed over.
        if (draining)
            return drop_remainder(inst);
        const uint32_t h = header_size(inst);
        aacd_decode_consume(inst, header_end > h ? header_end - h : 0);
        return STATUS_NEED_MORE_DATA;
    }
    aacd_decode_consume(inst, header_end);
    if (sb->data_length < static_cast<uint32_t>(bp->payload_length)) {
        if (draining)
            return drop_remainder(inst);
        // Give the header back: it is still in place in front of the payload.
        const uint32_t h = header_size(inst);
        sb->read_offset -= h;
        sb->data_length += h;
        inst->consumed_bytes -= h;
        return STATUS_NEED_MORE_DATA;
    }
    return STATUS_OK;
}

// The payload length test; also applies right after a switch to raw
// frames, to the value left by the last accepted header. A header with an
// impossible length is no header: the bytes the search passed over and
// its first byte are dropped (counted), and the next search starts right
// behind that byte, since a real header may begin inside the false one.
static StatusCode check_payload_length(DecoderInstance *inst, uint32_t header_start)
{
    const int32_t len = inst->block_params.payload_length;
    if (len < 0 || len > kMaxPayload) {
        aacd_decode_consume(inst, header_start + 1u);
        return STATUS_BAD_PARAMETER;
    }
    return STATUS_OK;
}

extern "C" StatusCode aacd_decode_adts_frame(DecoderInstance *inst, int draining)
{
    StagingBuffer *sb = &inst->staging;
    // A header right at the front (every frame of a clean stream) is read
    // from the bytes; the bit reader is started only for the search. The
    // usual one has the fixed fields of the last: only its own are read.
    const uint8_t *front = staging_data(sb);
    uint32_t at_front = inst->usual_frame_off == 0
                            ? aacd_adts_usual_header_at(&inst->usual_adts, front, sb->data_length,
                                                   &inst->adts_profile_unsupported, &inst->block_params)
                            : 0;
    if (at_front == 0) {
        at_front = aacd_adts_header_at(front, sb->data_length, &inst->adts_profile_unsupported, &inst->block_params);
        if (at_front != 0)
            aacd_adts_usual_keep(&inst->usual_adts, front);
    }
    inst->bits_read = static_cast<int32_t>(8 * at_front);
    if (at_front == 0)
        bs_readinit(&inst->bit_reader, staging_data(sb), static_cast<int32_t>(sb->data_length));
    if (at_front == 0 && get_adts_header(&inst->bit_reader, &inst->bits_read, sb->data_length,
                                         &inst->adts_profile_unsupported, &inst->block_params) != 0) {
        // A stream known to be ADTS, configured or confirmed by a decoded
        // frame, resynchronises on a later header. Only an unconfirmed
        // detection may have been a false sync inside raw frames.
        if (inst->stream_format == STREAM_FORMAT_ADTS || inst->adts_confirmed != 0) {
            // While draining no later input can bring a header, nor with
            // framed input, where each buffer starts a frame of its own:
            // the bytes are dropped (still an error).
            if (draining || inst->framed_input != 0)
                aacd_decode_drop_staged(inst);
            // A full staging buffer without a header takes no more input:
            // left in place, the same bytes would fail again on every call.
            // They are dropped but for the last few, where a header cut by
            // the end of the staged bytes may begin.
            else if (sb->data_length >= sb->threshold)
                aacd_decode_consume(inst, sb->data_length - kKeptAfterFailedSearch);
            return STATUS_STREAM_ERROR;
        }
        aacd_stream_set_raw(inst);
        return check_payload_length(inst, 0);
    }

    const uint32_t header_end = static_cast<uint32_t>(inst->bits_read) / 8u;
    const uint32_t h = header_size(inst);
    const StatusCode st = check_payload_length(inst, header_end > h ? header_end - h : 0);
    if (st != STATUS_OK)
        return st;

    if (inst->adts_profile_unsupported != 0) {
        // A whole header of a profile the core does not decode: the stream
        // is ADTS all the same, so its payload is searched for the next
        // header and never taken for raw frames.
        inst->adts_confirmed = 1;
        aacd_decode_consume(inst, header_end);
        return STATUS_UNSUPPORTED_PROFILE;
    }
    inst->core.adts_header_flag = 1;
    return take_header(inst, draining);
}
