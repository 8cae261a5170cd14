// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lifecycle.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "buf/zero_fill.h"

static const char kNameText[] = "AAC decoder";

// The core's table has room for eight entries; a larger count from the
// core is never followed past the table.
static uint32_t usable_requests(const DecoderInstance *inst)
{
    const uint32_t n = inst->core.mem_request_count;
    return n < AACD_MAX_MEM_REQUESTS ? n : AACD_MAX_MEM_REQUESTS;
}

extern "C" void aacd_free_core_blocks(DecoderInstance *inst)
{
    const uint32_t n = usable_requests(inst);
    for (uint32_t i = 0; i < n; ++i) {
        MemRequest *req = &inst->core.mem_requests[i];
        if (req->base != nullptr) {
            aacd_free(inst, req->base);
            req->base = nullptr;
        }
    }
}

extern "C" DecoderInstance *AACDecCreate(const MemoryOps *ops)
{
    // Without Free nothing obtained could ever be returned.
    if (ops == nullptr || ops->Malloc == nullptr || ops->Free == nullptr)
        return nullptr;
    DecoderInstance *inst = static_cast<DecoderInstance *>(ops->Malloc(sizeof(DecoderInstance)));
    if (inst == nullptr)
        return nullptr;
    memset(inst, 0, sizeof *inst);
    memcpy(&inst->mem_ops, ops, sizeof inst->mem_ops);
    inst->mem_ops_ptr = &inst->mem_ops;

    inst->staging.buffer = static_cast<uint8_t *>(aacd_malloc(inst, AACD_STAGING_CAPACITY));
    if (inst->staging.buffer == nullptr) {
        AACDecDelete(inst);
        return nullptr;
    }
    ResetInnerBuf(&inst->staging, AACD_STAGING_CAPACITY, AACD_STAGING_THRESHOLD);

    inst->output_depth = 16;
    inst->channels = 2;
    inst->sample_rate = 44100;
    inst->aux_setting = 1;
    inst->block_params.sample_rate_index = -1;
    inst->block_params.channel_config = -1;
    inst->codec_name_ptr = inst->name_text;

    // The line is for a person at a terminal: when standard output is a
    // pipe or a file it carries the host's data, which must stay clean.
    // The core is asked either way, so that creation talks to it alike.
    const char *core_version = aacd_decode_versionInfo();
    if (isatty(STDOUT_FILENO) == 1) {
        printf("\x1b[1;33mCODEC: %s.\n\x1b[0m", core_version);
        fflush(stdout);
    }
    memcpy(inst->name_text, kNameText, sizeof kNameText);
    return inst;
}

extern "C" StatusCode AACDecDelete(DecoderInstance *inst)
{
    if (inst == nullptr)
        return STATUS_BAD_PARAMETER;
    if (inst->staging.buffer != nullptr) {
        aacd_free(inst, inst->staging.buffer);
        inst->staging.buffer = nullptr;
    }
    if (inst->held_pcm != nullptr) {
        aacd_free(inst, inst->held_pcm);
        inst->held_pcm = nullptr;
        inst->held = 0;
    }
    if (inst->block_params.pce_list != nullptr) {
        aacd_free(inst, inst->block_params.pce_list);
        inst->block_params.pce_list = nullptr;
    }
    if (inst->codec_data_owned != 0) {
        aacd_free(inst, const_cast<uint8_t *>(inst->codec_data.data));
        inst->codec_data.data = nullptr;
        inst->codec_data_owned = 0;
    }
    aacd_free_core_blocks(inst);
    // The callbacks live inside the record being returned.
    void (*host_free)(void *) = inst->mem_ops.Free;
    if (host_free != nullptr)
        host_free(inst);
    return STATUS_OK;
}

extern "C" StatusCode AACDecReset(DecoderInstance *inst)
{
    if (inst == nullptr)
        return STATUS_BAD_PARAMETER;
    ResetInnerBuf(&inst->staging, AACD_STAGING_CAPACITY, AACD_STAGING_THRESHOLD);
    inst->stream_refused = 0; // the host's next bytes may start a new stream
    // The bytes after a reset come from the host's new position: they are
    // never the rest of a tag that was being skipped before it.
    inst->id3_skipping = 0;
    inst->id3_remaining = 0;
    // A frame kept for the host's channel tables goes with its staged bytes.
    inst->held = 0;
    if (inst->initialized != 1)
        return STATUS_OK;
    const uint32_t n = usable_requests(inst);
    for (uint32_t i = 0; i < n; ++i) {
        const MemRequest *req = &inst->core.mem_requests[i];
        if (req->base != nullptr && req->size > 0)
            aacd_zero_fill(req->base, static_cast<size_t>(req->size));
    }
    const int32_t rc = aacd_decoder_init(&inst->core);
    if (rc != 0) {
        inst->last_error = rc;
        return STATUS_INIT_ERROR;
    }
    return STATUS_OK;
}
