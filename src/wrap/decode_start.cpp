// Start of a stream: leading ID3v2 tags are passed over by moving the
// front (their contents are never read), then stream initialisation runs.
#include <string.h>

#include "decode_steps.h"
#include "stream_setup.h"

static const uint32_t kTagHeaderSize = 10;

// Tag length from the size bytes 6..9, seven bits per byte, most
// significant first; each byte is taken whole (not masked). Cannot
// overflow: 255 << 21 plus the rest stays below 2^30.
static uint32_t id3_tag_length(const DecoderInstance *inst)
{
    const uint8_t *header = staging_data(&inst->staging);
    return ((static_cast<uint32_t>(header[6]) << 21) | (static_cast<uint32_t>(header[7]) << 14) |
            (static_cast<uint32_t>(header[8]) << 7) | header[9]) +
           kTagHeaderSize;
}

// STATUS_OK when the front holds no tag (or the tag test is off) and
// initialisation may follow; otherwise the status that ends the call.
static StatusCode skip_tags(DecoderInstance *inst, int draining)
{
    StagingBuffer *sb = &inst->staging;
    for (;;) {
        if (inst->skip_id3_check != 0)
            return STATUS_OK;
        if (inst->id3_skipping == 0) {
            if (sb->data_length < 3 || memcmp(staging_data(sb), "ID3", 3) != 0)
                return STATUS_OK;
            if (sb->data_length < kTagHeaderSize) {
                // The size is not all staged yet. While draining it never
                // will be, and the bytes are left for the stream itself.
                return draining ? STATUS_OK : STATUS_NEED_MORE_DATA;
            }
            inst->id3_remaining = id3_tag_length(inst);
            inst->id3_skipping = 1;
        }
        if (sb->data_length < inst->id3_remaining) {
            inst->id3_remaining -= sb->data_length;
            decode_consume(inst, sb->data_length);
            return STATUS_NEED_MORE_DATA;
        }
        decode_consume(inst, inst->id3_remaining);
        inst->id3_remaining = 0;
        inst->id3_skipping = 0;
        // Unframed input goes on only from a full staging buffer, so that
        // every cut of the input meets initialisation with the same bytes.
        if (inst->framed_input == 0 && sb->data_length < sb->threshold)
            return STATUS_NEED_MORE_DATA;
    }
}

extern "C" StatusCode decode_stream_start(DecoderInstance *inst, int draining)
{
    const StatusCode st = skip_tags(inst, draining);
    if (st != STATUS_OK)
        return st;
    return initAACDec(inst);
}
