// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The decoder instance: one record per decoder, obtained in one block from
 * the host's Malloc. Its address is the host's handle and, unchanged, the
 * core's CoreConfig. The library's own fields follow the core's region.
 *
 * The record sits between the layers. src/buf and the parsers and packing
 * of src/dec work on the records it is made of (staging buffer, bit
 * reader, BlockParams, sample buffers) and never see it; stream detection
 * in src/dec takes it whole; src/wrap, which drives the stream through
 * the core and the host's memory, works on it throughout.
 *
 * Ownership: the record owns staging.buffer, every mem_requests[i].base,
 * block_params.pce_list, held_pcm and, while codec_data_owned is 1,
 * codec_data.data.
 * Each owned block is recorded in exactly one pointer field, set to null
 * when the block is returned.
 */
#ifndef AACD_INSTANCE_H
#define AACD_INSTANCE_H

#include <stddef.h>
#include <stdint.h>

#include "aacd_core.h"
#include "aacd_host.h"
#include "buf/staging_buffer.h"
#include "dec/adts.h"
#include "dec/bit_reader.h"

#define AACD_NAME_TEXT_SIZE 256
#define AACD_MAX_LAYOUT 12
#define AACD_MAX_BUFFER_STARTS 4
#define AACD_MAX_PACK_MAP 8       /* AACD_MAX_REORDER_CHANNELS */

struct DecoderInstance {
    CoreConfig core;              /* must stay first: the core's view of the instance */
    MemoryOps mem_ops;            /* the host's callbacks, copied at creation */
    MemoryOps *mem_ops_ptr;       /* always &mem_ops */
    uint32_t sample_rate;         /* Hz; host parameter, then the decoded stream's */
    uint32_t channels;            /* host parameter, then the decoded stream's */
    uint32_t framed_input;        /* input buffers hold whole frames */
    uint32_t output_depth;        /* 16, 24 or 32 */
    uint32_t aux_setting;         /* stored only */
    CodecData codec_data;         /* AudioSpecificConfig for raw frames */
    OutputFormat output_format;   /* what the host was told about the PCM */
    const char *codec_name_ptr;   /* always name_text */
    uint32_t bitrate;             /* from an ADIF header */
    StagingBuffer staging;
    uint32_t initialized;         /* stream initialisation succeeded; never cleared */
    uint32_t is_adts;             /* at most one of the three kinds is set */
    uint32_t is_adif;
    uint32_t is_raw;
    BitReader bit_reader;
    int32_t bits_read;            /* bits taken by the reader since last zeroed */
    BlockParams block_params;     /* the stream parameters the core reads */
    uint32_t adts_profile_unsupported;
    int32_t last_error;           /* core code of the last failure that ended an operation */
    int32_t announced_layout[AACD_MAX_LAYOUT];
    char name_text[AACD_NAME_TEXT_SIZE];
    uint32_t consumed_bytes;      /* input bytes the last decode call consumed */
    uint32_t stream_format;       /* STREAM_FORMAT_* as set by the host */
    ChannelTables channel_tables; /* the host's layouts, pointed to, not copied */
    uint32_t id3_skipping;        /* an ID3v2 tag is being skipped */
    uint32_t id3_remaining;       /* bytes of it still to skip */
    uint32_t skip_id3_check;      /* do not look for a leading ID3v2 tag */
    uint32_t codec_data_owned;    /* codec_data.data is a block of ours */
    uint32_t stream_refused;      /* its header was refused: its bytes are dropped
                                     until a reset or a new stream format */
    uint32_t adts_confirmed;      /* an ADTS frame decoded or a whole header refused
                                     for its profile: a lost sync is searched
                                     for again, never taken for raw frames */
    uint64_t staged_total;        /* input bytes ever staged: with data_length, the
                                     stream position of the staged front */
    uint64_t buffer_starts[AACD_MAX_BUFFER_STARTS]; /* framed input: stream positions
                                     where host buffers still staged begin, oldest first */
    uint32_t buffer_start_count;
    /* The last position map packing used, kept for the frames after it:
     * valid for pack_map_channels channels (0: none), the host layout
     * codes in pack_map_layout and the core's order in pack_map_core. */
    uint32_t pack_map[AACD_MAX_PACK_MAP];
    int32_t pack_map_layout[AACD_MAX_PACK_MAP];
    int32_t pack_map_core[AACD_MAX_PACK_MAP];  /* the core's order it was built against */
    uint32_t pack_map_channels;
    uint8_t *held_pcm;            /* AACD_OUTPUT_BUFFER_SIZE bytes for a decoded frame
                                     the host's channel tables fall short of; obtained
                                     the first time tables short of eight channels
                                     meet a frame, kept until deletion */
    uint32_t held;                /* held_pcm holds such a frame, still staged */
    uint32_t held_lead;           /* its staged bytes ahead of the core's (an ADTS
                                     header and what the search passed over) */
    DecodeInfo held_info;         /* what the core reported for it */
    /* The usual frame: the last ADTS header read at the front, as a key
     * for the next one (src/dec/adts.h). usual_frame_off 1 sends every
     * frame down the general path (a switch for tests that compare the
     * two). */
    AdtsUsualKey usual_adts;
    uint32_t usual_frame_off;
};

static_assert(offsetof(DecoderInstance, core) == 0, "CoreConfig must open the instance");

/* Host memory through the instance's copy of the callbacks (creation
 * refuses a host without Malloc or Free). */
static inline void *aacd_malloc(DecoderInstance *inst, uint64_t size)
{
    return inst->mem_ops.Malloc != NULL ? inst->mem_ops.Malloc(size) : NULL;
}

static inline void aacd_free(DecoderInstance *inst, void *block)
{
    if (block != NULL && inst->mem_ops.Free != NULL)
        inst->mem_ops.Free(block);
}

#endif /* AACD_INSTANCE_H */
