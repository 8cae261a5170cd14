// SPDX-License-Identifier: LGPL-2.1-or-later
// Core set-up: codec data, the core's memory and initialisation, then
// stream detection on the first staged bytes.
#include "core_setup.h"

#include <string.h>

#include "buf/zero_fill.h"
#include "dec/asc_pce.h"
#include "dec/stream_detect.h"
#include "lifecycle.h"

// A failed attempt gives its core blocks back so that retries never
// accumulate memory; the next attempt asks the core anew.
static StatusCode fail_init(DecoderInstance *inst, StatusCode status)
{
    aacd_free_core_blocks(inst);
    return status;
}

static StatusCode obtain_core_blocks(DecoderInstance *inst)
{
    CoreConfig *core = &inst->core;
    if (core->mem_request_count > AACD_MAX_MEM_REQUESTS) {
        // The table has eight entries; a larger count cannot be served.
        core->mem_request_count = 0;
        return STATUS_SETUP_ERROR;
    }
    for (uint32_t i = 0; i < core->mem_request_count; ++i) {
        MemRequest *req = &core->mem_requests[i];
        if (req->size == 0) {
            req->base = nullptr;
            continue;
        }
        if (req->size < 0) {
            // A negative size would become a huge unsigned request.
            req->base = nullptr;
            return fail_init(inst, STATUS_SETUP_ERROR);
        }
        req->base = aacd_malloc(inst, static_cast<uint64_t>(req->size));
        if (req->base == nullptr)
            return fail_init(inst, STATUS_NO_MEMORY);
        aacd_zero_fill(req->base, static_cast<size_t>(req->size));
    }
    return STATUS_OK;
}

// Channel configuration 0: the channels are described by a program config
// element inside the codec data, which the core reads as it reads an ADIF
// header's (one record, owned through block_params.pce_list). Without a
// readable element the core refuses the configuration, as before.
static void take_codec_data_pce(DecoderInstance *inst)
{
    const CodecData *cd = &inst->codec_data;
    BlockParams *bp = &inst->block_params;
    if (bp->channel_config != 0)
        return;
    PceRecord *record = static_cast<PceRecord *>(aacd_malloc(inst, sizeof(PceRecord)));
    if (record == nullptr)
        return;
    memset(record, 0, sizeof *record);
    if (aacd_asc_read_pce(cd->data, cd->size, record) != 1) {
        aacd_free(inst, record);
        return;
    }
    if (bp->pce_list != nullptr)
        aacd_free(inst, bp->pce_list);
    bp->pce_list = record;
    bp->pce_count = 1;
}

// What the core is shown of the stream when it states its memory needs,
// or null. Raw frames that the host declared keep one configuration for the
// whole stream: the one their codec data states, or else the one the host's
// rate and channels give, which detection writes further on in this call
// (worked out here on `scratch`, so nothing of the instance changes early).
// The core then sizes its blocks for that stream. Any other stream may still turn out to be ADTS or
// ADIF, whose headers (read only after the blocks are obtained) decide the
// configuration, so the core is asked without one and plans for the worst.
static BlockParams *fixed_configuration(DecoderInstance *inst, BlockParams *scratch)
{
    if (inst->stream_format != STREAM_FORMAT_RAW)
        return nullptr;
    const CodecData *cd = &inst->codec_data;
    if (cd->data != nullptr && cd->size > 1)
        return &inst->block_params;
    *scratch = inst->block_params;
    inst->core.block_params = scratch;
    get_samplerate_channel(inst, &inst->core);
    return scratch;
}

extern "C" StatusCode initAACDec(DecoderInstance *inst)
{
    const CodecData *cd = &inst->codec_data;
    if (cd->data != nullptr && cd->size > 1) {
        const uint32_t b0 = cd->data[0];
        const uint32_t b1 = cd->data[1];
        inst->block_params.sample_rate_index = static_cast<int32_t>(((b0 << 1) | (b1 >> 7)) & 0xFu);
        inst->block_params.channel_config = static_cast<int32_t>((b1 >> 3) & 0xFu);
        take_codec_data_pce(inst);
    }

    CoreConfig *core = &inst->core;
    BlockParams described;
    core->block_params = fixed_configuration(inst, &described);
    int32_t rc = aacd_query_dec_mem(core);
    core->block_params = nullptr;  // `described` ends with this call
    if (rc != 0) {
        inst->last_error = rc;
        return STATUS_SETUP_ERROR;
    }
    const StatusCode st = obtain_core_blocks(inst);
    if (st != STATUS_OK)
        return st;

    core->output_bits = static_cast<uint8_t>(inst->output_depth & 0xFFu);
    core->block_params = &inst->block_params;
    rc = aacd_decoder_init(core);
    if (rc != 0) {
        inst->last_error = rc;
        return fail_init(inst, STATUS_INIT_ERROR);
    }

    inst->bits_read = 0;
    // The driver calls with enough bytes staged for the detection to look
    // at, or with what a drain has left; a configured kind needs none.
    const StatusCode detected = aacd_detect_stream(inst);
    if (detected != STATUS_OK)
        return fail_init(inst, detected);
    inst->initialized = 1;
    return STATUS_OK;
}
