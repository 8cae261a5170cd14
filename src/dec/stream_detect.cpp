// SPDX-License-Identifier: LGPL-2.1-or-later
// The decision ADIF / ADTS / raw on the first staged bytes.
#include "stream_detect.h"

#include "adif.h"
#include "adts.h"
#include "instance.h"

// samplingFrequencyIndex 0..12 of ISO/IEC 14496-3.
static const uint32_t kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};
static const int32_t kUnmatchedRateIndex = 13;
static const uint32_t kAdifId = 0x41444946u; // "ADIF"

extern "C" int32_t get_samplerate_channel(DecoderInstance *inst, CoreConfig *config)
{
    BlockParams *bp = config->block_params;
    if (bp == nullptr)
        bp = &inst->block_params;
    if (bp->sample_rate_index != -1 && bp->channel_config != -1)
        return 0;
    int32_t index = kUnmatchedRateIndex;
    for (int32_t i = 0; i < 13; ++i) {
        if (kSampleRates[i] == inst->sample_rate) {
            index = i;
            break;
        }
    }
    bp->sample_rate_index = index;
    bp->channel_config = static_cast<int32_t>(inst->channels);
    return 0;
}

extern "C" void aacd_stream_set_raw(DecoderInstance *inst)
{
    inst->is_adts = 0;
    inst->is_raw = 1;
    get_samplerate_channel(inst, &inst->core);
    BlockParams *bp = &inst->block_params;
    // Raw frames carry no PCE of their own; one from the codec data stays.
    bp->pce_count = (bp->pce_list != nullptr && inst->is_adif == 0) ? 1 : 0;
    bp->stream_flag = 0;
    bp->bitrate = 0;
    bp->buffer_fullness = 0;
    bp->protection_absent = 1;
    bp->crc = 0;
    // The core designates the word at initialisation; never write through null.
    if (inst->core.aux_word_ptr != nullptr)
        *inst->core.aux_word_ptr = 0;
}

// The header is consumed from the staged bytes and counted like every
// other byte taken off them.
static StatusCode take_adif_header(DecoderInstance *inst)
{
    const int32_t rc =
        get_adif_header(&inst->bit_reader, &inst->bits_read, &inst->mem_ops, &inst->block_params);
    if (rc == AACD_ADIF_NO_MEMORY)
        return STATUS_NO_MEMORY;
    if (rc < 0)
        return STATUS_BAD_PARAMETER;
    inst->is_adif = 1;
    inst->consumed_bytes += aacd_staging_consume(&inst->staging, static_cast<uint32_t>(inst->bits_read) / 8u);
    inst->bitrate = static_cast<uint32_t>(inst->block_params.bitrate);
    return STATUS_OK;
}

// An ADTS header at the front: sync word, layer 0 and a sampling index
// that a header may carry.
static bool adts_header_at_front(const StagingBuffer *sb)
{
    if (sb->data_length < 3)
        return false;
    const uint8_t *p = staging_data(sb);
    return adts_sync_at(p) && adts_sampling_index(p) <= 11;
}

extern "C" StatusCode aacd_detect_stream(DecoderInstance *inst)
{
    StagingBuffer *sb = &inst->staging;
    bs_readinit(&inst->bit_reader, staging_data(sb), static_cast<int32_t>(sb->data_length));
    switch (inst->stream_format) {
    case STREAM_FORMAT_ADTS:
        inst->is_adts = 1;
        return STATUS_OK;
    case STREAM_FORMAT_ADIF:
        return take_adif_header(inst);
    case STREAM_FORMAT_RAW:
        aacd_stream_set_raw(inst);
        return STATUS_OK;
    case STREAM_FORMAT_AUTO:
        break;
    default:
        return STATUS_OK; // an unknown format: the core is set up, no kind chosen
    }
    if (bs_look_bits(&inst->bit_reader) == kAdifId)
        return take_adif_header(inst);
    // Codec data describes raw frames: their payload may hold a false sync
    // word anywhere, so only a header right at the front makes the stream
    // ADTS, and nothing is searched for or dropped.
    if (inst->codec_data.size != 0) {
        if (adts_header_at_front(sb))
            inst->is_adts = 1;
        else
            aacd_stream_set_raw(inst);
        return STATUS_OK;
    }
    if (seek_sync(sb, &inst->consumed_bytes) == 0) {
        bs_readinit(&inst->bit_reader, staging_data(sb), static_cast<int32_t>(sb->data_length));
        inst->is_adts = 1;
    } else {
        aacd_stream_set_raw(inst);
    }
    return STATUS_OK;
}

// Channels of a channel configuration (7 is 7.1); 0 for 0 (a PCE decides).
static uint32_t configuration_channels(int32_t config)
{
    static const uint8_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    return config >= 1 && config <= 7 ? kChannels[config] : 0u;
}

static uint32_t list_channels(const ElementList &list, bool pairs)
{
    uint32_t n = 0;
    for (int32_t i = 0; i < list.count && i < AACD_MAX_ELEMENTS; ++i)
        n += pairs && list.flag[i] != 0 ? 2u : 1u;
    return n;
}

extern "C" uint32_t aacd_stream_stated_channels(const DecoderInstance *inst)
{
    const BlockParams &bp = inst->block_params;
    const bool codec_data = inst->codec_data.data != nullptr && inst->codec_data.size > 1;
    if (inst->is_adts == 1 || (inst->is_raw == 1 && codec_data))
        return configuration_channels(bp.channel_config);
    if (inst->is_adif == 1 && bp.pce_count > 0 && bp.pce_list != nullptr) {
        const PceRecord &p = bp.pce_list[0];
        return list_channels(p.front_elements, true) + list_channels(p.side_elements, true) +
               list_channels(p.back_elements, true) + list_channels(p.lfe_elements, false);
    }
    return 0;
}
