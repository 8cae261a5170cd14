// SPDX-License-Identifier: GPL-2.0-or-later
// The four core functions over FAAD2. See core_state.h for the memory
// design, asc.h for how the decoder is configured, channel_order.h for the
// output order.
#include <neaacdec.h>

#include <cstdio>
#include <cstring>

#include "aacd_core.h"
#include "channel_order.h"
#include "core_state.h"
#include "error_map.h"
#include "faad_hooks.h"
#include "frame_screen.h"
#include "frame_tail.h"
#include "mem_plan.h"
#include "pce_reader.h"
#include "pcm_widen.h"

#define AACD_CORE_API extern "C" __attribute__((visibility("default")))

namespace aacd_core {
namespace {

constexpr uint32_t kOutputBytes = 24576;
// FAAD2 writes its 16-bit samples into a buffer of the core's. It checks
// that buffer's size only when the channel count changes, not when SBR
// first shows up in a later frame and doubles the frame length; so it is
// told half the real size, and even a doubled frame stays inside. Half is
// 6144 samples, as many as the output buffer holds.
constexpr uint32_t kPcmBytes = kOutputBytes;
constexpr uint32_t kPcmBytesTold = kPcmBytes / 2;
// A frame of 1024 samples per channel as the core delivers it (32-bit).
constexpr uint32_t kCoreFrameBytes = 1024 * sizeof(int32_t);
// FAAD2's error for a sample buffer too small for the frame.
constexpr unsigned char kFaadBufferTooSmall = 27;
// FAAD2's errors for a frame that disagrees with what it recorded from
// earlier frames: a channel element other than the one at that place in the
// first frame (21); SBR switched on by an earlier frame for elements that
// have none (23, 25).
bool faad_state_error(unsigned char error)
{
    return error == 21 || error == 23 || error == 25;
}
// FAAD2 (2.10) writes one channel position per channel of the last program
// configuration it read, and it reads the ones inside frames too, which it
// is to ignore: one naming more than the record's 64 positions (up to 93:
// fifteen channel pairs front, side and back, three LFE) runs past the
// record into its caller's stack. The record is given room behind it for
// those positions; a frame that reaches that room is failed, as later
// FAAD2 releases refuse it (their error 22).
struct FrameInfoRoom {
    NeAACDecFrameInfo fi;
    unsigned char spill[64];
};
constexpr unsigned char kFaadProgramConfig = 22;

// Starts a FAAD2 call on `room`: the record cleared, the room behind it too.
NeAACDecFrameInfo &clear_frame_info(FrameInfoRoom *room)
{
    std::memset(room, 0, sizeof(*room));
    return room->fi;
}

// True when FAAD2 wrote channel positions past the record.
bool positions_spilled(const FrameInfoRoom &room)
{
    // Eight words rather than 64 bytes: this runs on every frame.
    uint64_t words[sizeof room.spill / sizeof(uint64_t)];
    static_assert(sizeof words == sizeof room.spill, "the spill room is a whole number of words");
    std::memcpy(words, room.spill, sizeof words);
    return ((words[0] | words[1]) | (words[2] | words[3]) | (words[4] | words[5]) | (words[6] | words[7])) != 0;
}

// FAAD2 failures in a row after which the decoder is set up afresh.
constexpr uint32_t kFailuresBeforeFresh = 32;
constexpr uintptr_t kStateAlign = 16;
constexpr int32_t kStateRequest = static_cast<int32_t>(sizeof(CoreState) + kStateAlign);

void *align_up(void *p)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void *>((v + kStateAlign - 1) & ~(kStateAlign - 1));
}

// True when the current frame came with an ADTS header, whose payload length
// is then known. Raw frames (also after a switch from ADTS) carry the raw
// stream parameters: no fullness, no rate mode, no CRC.
bool raw_signature(const BlockParams *p)
{
    return p->protection_absent == 1 && p->crc == 0 && p->buffer_fullness == 0 && p->stream_flag == 0 &&
           p->bitrate == 0;
}

bool adts_frame(const CoreConfig *config)
{
    const BlockParams *p = config->block_params;
    if (config->adts_header_flag == 0 || p == nullptr || p->pce_count != 0)
        return false;
    return !raw_signature(p) && p->payload_length > 0;
}

// True when the current frame is an ADTS header (with or without its CRC)
// and nothing behind it: the staged bytes that follow belong to the next
// frame, so none of them is used.
bool empty_adts_payload(const CoreConfig *config)
{
    const BlockParams *p = config->block_params;
    return config->adts_header_flag != 0 && p != nullptr && !raw_signature(p) && p->payload_length == 0;
}

// Bits to report for a failed frame: never more than `length` bytes, at least
// one byte so that no caller loops on the same input, and the whole ADTS
// payload when its length is known.
uint32_t failure_bits(const CoreConfig *config, uint32_t length, uint32_t faad_used)
{
    if (length == 0)
        return 0;
    uint32_t used = faad_used;
    if (adts_frame(config))
        used = static_cast<uint32_t>(config->block_params->payload_length);
    if (used == 0)
        used = 1;
    if (used > length)
        used = length;
    return used * 8;
}

void discard_decoder(CoreState *s)
{
    s->decoder = nullptr;
    s->pcm = nullptr;
    s->tailed = nullptr;
    s->failures_in_row = 0;
    std::memset(&s->asc, 0, sizeof(s->asc));
    s->inband_pce = 0;
    s->pce_layout = PceLayout{};
    s->frames_out = 0;
    s->arena = arena_format(s->arena_base, s->arena_size);
}

bool same_asc(const Asc &a, const Asc &b)
{
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

// Replaces the decoder (if any) by a new one set up with `wanted`, on an
// empty arena.
int32_t open_decoder(CoreState *s, const Asc &wanted)
{
    const Asc asc = wanted;  // `wanted` may be s->asc, which discarding clears
    if (s->decoder != nullptr)
        NeAACDecClose(s->decoder);
    discard_decoder(s);  // a new decoder starts on an empty arena
    s->pcm = static_cast<int16_t *>(arena_alloc(s->arena, kPcmBytes));
    s->tailed = static_cast<uint8_t *>(arena_alloc(s->arena, kTailedBufferBytes));
    s->tailed_unknown = kTailedBufferBytes;
    if (s->pcm == nullptr || s->tailed == nullptr)
        return AACPD_ERROR_MEMALLOC;

    arena_seal(s->arena);  // FAAD2 runs from here on: headers and free space closed
    NeAACDecHandle h = NeAACDecOpen();
    if (h == nullptr)
        return AACPD_ERROR_MEMALLOC;
    NeAACDecConfigurationPtr c = NeAACDecGetCurrentConfiguration(h);
    c->defObjectType = LC;
    c->outputFormat = FAAD_FMT_16BIT;
    c->downMatrix = 0;
    c->dontUpSampleImplicitSBR = 1;  // plain LC keeps its rate; real SBR still upsamples
    NeAACDecSetConfiguration(h, c);
    unsigned long rate = 0;
    unsigned char channels = 0;
    // NeAACDecInit2 returns a plain char, unsigned on AArch64: read it signed.
    signed char init = static_cast<signed char>(
        NeAACDecInit2(h, const_cast<uint8_t *>(asc.bytes), asc.length, &rate, &channels));
    if (init < 0) {
        NeAACDecClose(h);
        discard_decoder(s);
        return AACD_ERROR_INIT;
    }
    s->decoder = h;
    s->asc = asc;
    return 0;
}

ParamsKey params_key(const BlockParams *p)
{
    ParamsKey k{};
    if (p != nullptr) {
        k.sample_rate_index = p->sample_rate_index;
        k.channel_config = p->channel_config;
        k.pce_count = p->pce_count;
        k.pce_list = p->pce_list;
        k.valid = 1;
    }
    return k;
}

bool same_key(const ParamsKey &a, const ParamsKey &b)
{
    return a.valid != 0 && b.valid != 0 && a.sample_rate_index == b.sample_rate_index &&
           a.channel_config == b.channel_config && a.pce_count == b.pce_count && a.pce_list == b.pce_list;
}

// Sets FAAD2 up for the parameters in BlockParams, unless it already is.
// *opened tells whether a decoder was set up (FAAD2 ran).
int32_t configure(CoreState *s, const CoreConfig *config, const uint8_t *input, uint32_t length,
                  bool *opened)
{
    *opened = false;
    const BlockParams *params = config->block_params;
    PceRecord inband;
    const bool config0 = params != nullptr && params->pce_count == 0 && params->channel_config == 0;
    const bool has_inband = config0 && pce_read_leading(input, length, &inband);
    // A later frame of a stream whose PCE came in an earlier one.
    const bool earlier_pce = config0 && !has_inband && s->inband_pce != 0 &&
                             s->inband_sf_index == params->sample_rate_index;
    if (earlier_pce && s->decoder != nullptr)
        return 0;
    // The parameters the decoder was set up from: nothing to build or
    // compare (the usual case, every frame of a stream).
    const ParamsKey key = params_key(params);
    if (!config0 && s->decoder != nullptr && same_key(key, s->params_key))
        return 0;
    if (has_inband)
        s->inband = inband;
    const PceRecord *pce = (has_inband || earlier_pce) ? &s->inband : nullptr;
    Asc lc;
    int32_t r = asc_build(params, pce, &lc);
    if (r != 0)
        return r;
    if (!same_asc(lc, s->stream_key)) {
        // Another stream: what the last one showed of itself no longer holds.
        s->stream_key = lc;
        s->sbr_at_core_rate = 0;
        s->mono_as_stereo = 0;
        s->lc_delivered = 0;
    }
    // The channels come in the order the PCE lists them; where it has a
    // standard reading, their positions are stated with every frame.
    const PceRecord *layout_pce = pce;
    if (params->pce_count > 0 && params->pce_list != nullptr)
        layout_pce = &params->pce_list[0];
    PceLayout layout{};
    if (layout_pce != nullptr)
        pce_layout(*layout_pce, &layout);
    Asc asc = lc;
    if (s->sbr_at_core_rate != 0 && (r = asc_build_sbr_at_core_rate(params, pce, &asc)) != 0)
        return r;
    if (s->decoder != nullptr && same_asc(asc, s->asc)) {
        s->params_key = key;
        s->pce_layout = layout;
        return 0;
    }
    *opened = true;
    r = open_decoder(s, asc);
    if (r != 0)
        return r;
    s->pce_layout = layout;
    s->inband_pce = pce != nullptr ? 1 : 0;
    s->inband_sf_index = params->sample_rate_index;
    s->params_key = key;
    return 0;
}

// The channel map for FAAD2's reported layout, rebuilt only when the layout
// differs from the last frame's.
const MapCache &cached_channel_map(MapCache *c, const uint8_t *positions, uint32_t channels,
                                   uint32_t declared_channels, bool mono_as_stereo)
{
    if (channels > kMaxFaadChannels)
        channels = kMaxFaadChannels;
    if (c->valid != 0 && c->channels == channels && c->declared_channels == declared_channels &&
        c->mono_as_stereo == (mono_as_stereo ? 1u : 0u)) {
        // A few bytes, on every frame: a loop costs less than a call to memcmp.
        uint32_t differ = 0;
        for (uint32_t i = 0; i < channels; ++i)
            differ |= static_cast<uint32_t>(c->positions[i] ^ positions[i]);
        if (differ == 0)
            return *c;
    }
    channel_map(positions, channels, declared_channels, mono_as_stereo, c->map, &c->out_channels);
    bool identity = c->out_channels == channels;
    for (uint32_t j = 0; j < c->out_channels && identity; ++j)
        identity = c->map[j] == j;
    std::memcpy(c->positions, positions, channels);
    c->channels = channels;
    c->declared_channels = declared_channels;
    c->mono_as_stereo = mono_as_stereo ? 1 : 0;
    c->identity = identity ? 1 : 0;
    c->valid = 1;
    return *c;
}

// Samples per channel of FAAD2's first frame after opening. FAAD2 computes
// that frame in full (the first half-window, overlapped with silence, as
// every decoder does) but reports no samples for it; its length is the
// frame length of the configuration: 1024, or 2048 when SBR doubles the rate.
uint32_t first_frame_samples(const NeAACDecFrameInfo &fi)
{
    const bool doubled = fi.sbr == SBR_UPSAMPLED || fi.sbr == NO_SBR_UPSAMPLED;
    return doubled ? 2048 : 1024;
}

// A new decoder for the configuration the current one has, a PCE from an
// earlier frame included.
int32_t reopen_decoder(CoreState *s)
{
    const uint32_t inband_pce = s->inband_pce;
    const int32_t inband_sf_index = s->inband_sf_index;
    const PceLayout layout = s->pce_layout;
    int32_t r = open_decoder(s, s->asc);
    if (r == 0) {
        s->inband_pce = inband_pce;
        s->inband_sf_index = inband_sf_index;
        s->pce_layout = layout;
    }
    return r;
}

// Sets the stream up again with SBR at the core's rate, for the rest of the
// stream, when a frame with SBR at twice the rate does not fit. 0 when the
// frame is to be decoded again; the core error code when no decoder could
// be set up; -1 when the stream already runs so (nothing smaller exists).
int32_t sbr_at_core_rate(CoreState *s, const CoreConfig *config, const uint8_t *input, uint32_t length)
{
    if (s->sbr_at_core_rate != 0)
        return -1;
    s->sbr_at_core_rate = 1;
    NeAACDecClose(s->decoder);
    s->decoder = nullptr;
    bool opened = false;
    return configure(s, config, input, length, &opened);
}

// What one step of a frame's decoding decided: decode the frame again (the
// decoder was set up anew), return `result`, or go on to deliver the frame.
enum class Next { kAgain, kReturn, kDeliver };
struct Step {
    Next next;
    int32_t result;
};
constexpr Step kDecodeAgain{Next::kAgain, 0};
constexpr Step kDeliverFrame{Next::kDeliver, 0};
constexpr Step return_with(int32_t result)
{
    return Step{Next::kReturn, result};
}

// The bytes FAAD2 is given. An ADTS frame's payload length is known: FAAD2
// sees that frame only, so a damaged frame cannot be read on into the next.
// `adts` tells whether the frame is one (adts_frame).
uint32_t faad_frame_bytes(const CoreConfig *config, uint32_t length, bool adts)
{
    if (!adts)
        return length;
    const uint32_t payload = static_cast<uint32_t>(config->block_params->payload_length);
    return payload < length ? payload : length;
}

// One FAAD2 call on the frame, followed by one-bits (frame_tail.h). Returns
// FAAD2's sample pointer; `*used` is what it read of the frame. A frame
// finished only past its end is failed (error 14, nothing used).
void *faad_decode(CoreState *s, FrameInfoRoom *room, const uint8_t *input, uint32_t frame_bytes,
                  uint32_t *used)
{
    NeAACDecFrameInfo &fi = clear_frame_info(room);
    // FAAD2 does not write its input; the parameter is only not const.
    uint8_t *faad_input = const_cast<uint8_t *>(input);
    uint32_t faad_bytes = frame_bytes;
    if (copy_with_tail(s->tailed, &s->tailed_unknown, input, frame_bytes)) {
        faad_input = s->tailed;
        faad_bytes = frame_bytes + kTailBytes;
    }
    void *samples = s->pcm;
    void *pcm = NeAACDecDecode2(s->decoder, &fi, faad_input, faad_bytes, &samples, kPcmBytesTold);
    if (fi.error == 0 && fi.bytesconsumed > frame_bytes) {
        // Finished only past the end of the input: without the tail FAAD2
        // would have failed it, and cleared its state.
        FrameInfoRoom reset;
        NeAACDecDecode2(s->decoder, &clear_frame_info(&reset), const_cast<uint8_t *>(kFailingFrame),
                        sizeof kFailingFrame, &samples, kPcmBytesTold);
        fi.error = 14;
        fi.bytesconsumed = 0;
    }
    *used = fi.bytesconsumed > frame_bytes ? frame_bytes : static_cast<uint32_t>(fi.bytesconsumed);
    return pcm;
}

// True when a frame refused for disagreeing with FAAD2's record of earlier
// frames is tried once more on a fresh decoder. FAAD2 records the element
// layout of the first frame it reads, and whether any frame carried SBR,
// and refuses any frame that disagrees. That record guards against garbage,
// but when the frame it came from was damaged (an SBR element made of
// garbage in an LC stream, say) every later frame is refused. The frame once
// more on a fresh decoder tells the two apart; the decoder starts afresh
// either way, as FAAD2 itself does after an error (it drops its filter bank
// and SBR state). Garbage fails so at every frame, hence tries only at the
// 1st, 2nd, 4th, 8th... failure of a run. Raw frames after a damaged one are
// cut where FAAD2 stopped reading, so the rest of a damaged stretch arrives
// as frames too: a fresh decoder would record it, and a decoder that has
// delivered frames is tried afresh only for the first failure after them.
// Other errors are the frame's own and cost no second decode.
bool retry_on_fresh_decoder(const CoreState *s, unsigned char error, bool screened)
{
    const uint32_t run = s->failed_since_output + 1;  // this failure's place in the run
    const bool first_only = screened && s->frames_out != 0;
    return faad_state_error(error) && (first_only ? run == 1 : (run & (run - 1)) == 0);
}

// What follows FAAD2's call: a new decoder and another try, the frame's
// failure, or its delivery.
Step after_faad(CoreState *s, const CoreConfig *config, DecodeInfo *info, const uint8_t *input,
                uint32_t length, const FrameInfoRoom &room, uint32_t used, bool screened, bool *retried)
{
    const NeAACDecFrameInfo &fi = room.fi;
    if (positions_spilled(room)) {
        // The decoder keeps that configuration for every later frame: a
        // new one is set up with the stream's own.
        info->bits_consumed = failure_bits(config, length, used);
        if (reopen_decoder(s) != 0)
            discard_decoder(s);
        return return_with(error_from_faad(kFaadProgramConfig));
    }
    if (fi.error == kFaadBufferTooSmall && fi.channels * kCoreFrameBytes <= kOutputBytes) {
        // A frame that SBR at twice the rate makes too big for FAAD2's
        // buffer (SBR from the first frame, four or more channels).
        const int32_t r = sbr_at_core_rate(s, config, input, length);
        if (r == 0)
            return kDecodeAgain;
        if (r > 0) {
            info->bits_consumed = failure_bits(config, length, used);
            return return_with(r);
        }
    }
    if (!*retried && retry_on_fresh_decoder(s, fi.error, screened)) {
        *retried = true;
        const int32_t r = reopen_decoder(s);
        if (r == 0)
            return kDecodeAgain;
        info->bits_consumed = failure_bits(config, length, used);
        return return_with(r);
    }
    if (fi.error != 0) {
        info->bits_consumed = failure_bits(config, length, used);
        // Every failed frame makes FAAD2 clear the filterbank state of each
        // channel it ever decoded, and garbage keeps adding channels; after a
        // long run of failures a fresh decoder makes that cheap again. (Not
        // for a PCE that came inside an earlier frame: it would be lost.)
        s->failed_since_output++;
        if (++s->failures_in_row >= kFailuresBeforeFresh && s->inband_pce == 0)
            discard_decoder(s);
        return return_with(error_from_faad(fi.error));
    }
    return kDeliverFrame;
}

// Writes one frame of FAAD2's 16-bit samples as the core's 32-bit output,
// `out_channels` a sample in the order of `map`.
void write_samples(const int16_t *in, int32_t *output, uint32_t frame_samples, uint32_t channels,
                   uint32_t out_channels, const uint8_t *map, bool identity)
{
    if (identity) {
        // The usual case: FAAD2's order is already AAC's; one widening pass.
        pcm_widen(in, output, frame_samples * channels);
    } else if (out_channels == 1 && channels == 2 && map[0] == 0) {
        // A mono stream, which FAAD2 decodes as two equal channels.
        pcm_widen_first_of_pairs(in, output, frame_samples);
    } else {
        for (uint32_t i = 0; i < frame_samples; ++i)
            for (uint32_t j = 0; j < out_channels; ++j)
                output[i * out_channels + j] = in[i * channels + map[j]];
    }
}

// Samples per channel of a frame FAAD2 decoded, its silent first one
// included.
uint32_t frame_sample_count(const CoreState *s, const NeAACDecFrameInfo &fi)
{
    const uint32_t channels = fi.channels;
    if (channels == 0)
        return 0;
    const uint32_t frame_samples = static_cast<uint32_t>(fi.samples / channels);
    if (frame_samples == 0 && s->frames_out == 0)
        return first_frame_samples(fi);
    return frame_samples;
}

// A frame FAAD2 decoded: its samples in the core's order and format, and
// what DecodeInfo says of them, unless the stream has to be set up again
// for it first.
Step deliver(CoreState *s, const CoreConfig *config, DecodeInfo *info, int32_t *output, const uint8_t *input,
             uint32_t length, const NeAACDecFrameInfo &fi, const void *pcm)
{
    const uint32_t channels = fi.channels;
    const uint32_t frame_samples = frame_sample_count(s, fi);
    if (frame_samples != 0 && pcm == nullptr)
        return return_with(AACD_ERROR_INVALID_HEADER);
    if (fi.sbr == SBR_UPSAMPLED && s->lc_delivered != 0) {
        // SBR turning up in a stream that has delivered frames without
        // it (a stream that switches to SBR, or damage that reads as an
        // SBR element) runs at the core's rate: the format stays.
        const int32_t r = sbr_at_core_rate(s, config, input, length);
        if (r == 0)
            return kDecodeAgain;
        if (r > 0)
            return return_with(r);
    }
    // A mono core with SBR comes out in stereo from its first frame, as
    // parametric stereo may begin at any frame; a stream that began as
    // plain mono stays mono.
    const bool stereo_allowed = s->lc_delivered == 0;
    if (s->asc.channels == 1 && fi.sbr != NO_SBR && stereo_allowed)
        s->mono_as_stereo = 1;
    const MapCache &cm = cached_channel_map(&s->map_cache, fi.channel_position, channels, s->asc.channels,
                                            s->mono_as_stereo != 0 || (fi.ps != 0 && stereo_allowed));
    // FAAD2 names the channels of a PCE by their count in each group,
    // not by the elements, and delivers them in the PCE's own order:
    // that order is kept, and the positions come from the PCE.
    const PceLayout &pl = s->pce_layout;
    const bool pce_order = pl.channels != 0 && pl.channels == channels;
    const uint32_t out_channels = pce_order ? channels : cm.out_channels;
    if (static_cast<uint64_t>(frame_samples) * out_channels * sizeof(int32_t) > kOutputBytes) {
        // SBR at twice the rate, from a later frame on, with four or
        // more channels: the output cannot hold the frame.
        const int32_t r = fi.sbr == SBR_UPSAMPLED ? sbr_at_core_rate(s, config, input, length) : -1;
        if (r == 0)
            return kDecodeAgain;
        return return_with(r > 0 ? r : AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT);
    }
    write_samples(static_cast<const int16_t *>(pcm), output, frame_samples, channels, out_channels, cm.map,
                  pce_order || cm.identity != 0);
    s->frames_out++;
    if (fi.sbr == NO_SBR)
        s->lc_delivered = 1;
    info->sample_rate = static_cast<uint32_t>(fi.samplerate);
    info->channels = out_channels;
    info->frame_samples = frame_samples;
    if (pce_order && out_channels <= kMaxLayoutChannels) {
        info->layout_stated = AACD_CORE_LAYOUT_STATED;
        std::memcpy(info->layout, pl.codes, sizeof info->layout);
    }
    return return_with(AACD_ERROR_NO_ERROR);
}

// Configures if needed and decodes one frame. Runs inside a CallContext:
// FAAD2 may jump out of it when the arena is exhausted.
int32_t decode(CoreState *s, const CoreConfig *config, DecodeInfo *info, int32_t *output,
               const uint8_t *input, uint32_t length, bool *faad_ran)
{
    if (empty_adts_payload(config)) {
        // Nothing to decode and nothing used: the header was the frame.
        *faad_ran = false;
        info->bits_consumed = 0;
        return AACD_ERROR_END_BLOCK;
    }
    bool opened = false;
    const int32_t r = configure(s, config, input, length, &opened);
    if (r != 0) {
        info->bits_consumed = failure_bits(config, length, 0);
        return r;
    }
    const bool adts = adts_frame(config);
    const uint32_t frame_bytes = faad_frame_bytes(config, length, adts);
    // Input that cannot start a frame fails here, before FAAD2 spends a
    // filterbank pass on each element it can parse out of it. Not an ADTS
    // frame: FAAD2 sees its payload only, so garbage there costs little,
    // and FAAD2 recovers frames of a damaged stream that the screen would
    // refuse (a header whose channel configuration was hit, say).
    const bool screened = !adts;
    if (const uint8_t refused = screened ? screen_frame(input, frame_bytes, frame_layout(s->asc)) : 0) {
        *faad_ran = opened;
        info->bits_consumed = failure_bits(config, length, 0);
        return error_from_faad(refused);
    }
    bool retried = false;
    for (;;) {
        arena_seal(s->arena);
        FrameInfoRoom room;
        uint32_t used = 0;
        const void *pcm = faad_decode(s, &room, input, frame_bytes, &used);
        Step step = after_faad(s, config, info, input, length, room, used, screened, &retried);
        if (step.next == Next::kDeliver) {
            s->failures_in_row = 0;
            s->failed_since_output = 0;
            if (used == 0 && length > 0)
                used = 1;
            info->bits_consumed = used * 8;
            step = deliver(s, config, info, output, input, length, room.fi, pcm);
        }
        if (step.next == Next::kReturn)
            return step.result;
    }
}

}  // namespace

CoreState *core_state(const CoreConfig *config)
{
    if (config == nullptr || config->mem_request_count < kMemRequests)
        return nullptr;
    const MemRequest &m = config->mem_requests[0];
    if (m.base == nullptr || m.size < kStateRequest)
        return nullptr;
    CoreState *s = static_cast<CoreState *>(align_up(m.base));
    if (s->magic != kStateMagic || s->arena == nullptr)
        return nullptr;
    return s;
}

}  // namespace aacd_core

using namespace aacd_core;

AACD_CORE_API const char *aacd_decode_versionInfo(void)
{
    struct Text {
        char text[96];
        Text()
        {
            char *id = nullptr;
            char *copyright = nullptr;
            NeAACDecGetVersion(&id, &copyright);
            std::snprintf(text, sizeof(text), "AAC LC, HE-AAC v1/v2 stand-in core 1.1 (FAAD2 %s)",
                          id != nullptr ? id : "unknown");
        }
    };
    static const Text version;
    return version.text;
}

AACD_CORE_API int32_t aacd_query_dec_mem(CoreConfig *config)
{
    if (config == nullptr)
        return AACPD_ERROR_INVALID_PARAMETERS;
    config->mem_request_count = kMemRequests;
    config->mem_requests[0].size = kStateRequest;
    config->mem_requests[1].size = arena_request(config->block_params);
    return AACD_ERROR_NO_ERROR;
}

AACD_CORE_API int32_t aacd_decoder_init(CoreConfig *config)
{
    if (config == nullptr)
        return AACPD_ERROR_INVALID_PARAMETERS;
    if (config->mem_request_count < kMemRequests)
        return AACD_ERROR_INIT;
    const MemRequest &state_block = config->mem_requests[0];
    const MemRequest &arena_block = config->mem_requests[1];
    if (state_block.base == nullptr || state_block.size < kStateRequest ||
        arena_block.base == nullptr || arena_block.size < arena_smallest())
        return AACPD_ERROR_MEMALLOC;
    // Whatever the blocks held (a decoder from before a reset included) is
    // dropped: nothing in them refers to memory outside them.
    CoreState *s = static_cast<CoreState *>(align_up(state_block.base));
    std::memset(s, 0, sizeof(*s));
    s->arena_base = arena_block.base;
    s->arena_size = static_cast<size_t>(arena_block.size);
    s->arena = arena_format(s->arena_base, s->arena_size);
    if (s->arena == nullptr)
        return AACPD_ERROR_MEMALLOC;
    s->magic = kStateMagic;
    config->aux_word_ptr = &s->aux_word;
    return AACD_ERROR_NO_ERROR;
}

AACD_CORE_API int32_t aacd_decode_frame(CoreConfig *config, DecodeInfo *info, int32_t *output,
                                        const uint8_t *input, uint32_t length)
{
    if (info == nullptr)
        return AACPD_ERROR_INVALID_PARAMETERS;
    info->frame_samples = 0;
    info->bits_consumed = 0;
    info->layout_stated = 0;
    if (input == nullptr)
        length = 0;
    CoreState *s = core_state(config);
    if (s == nullptr) {
        info->bits_consumed = length != 0 ? 8 : 0;
        return AACD_ERROR_INIT;
    }
    if (output == nullptr || length == 0) {
        info->bits_consumed = failure_bits(config, length, 0);
        return length == 0 ? AACD_ERROR_END_BLOCK : AACPD_ERROR_INVALID_PARAMETERS;
    }
    CallContext ctx;
    ctx.arena = s->arena;
    hooks_enter(&ctx);
    if (setjmp(ctx.on_exhausted) != 0) {
        // FAAD2 ran out of arena (or met a damaged one) mid-call: its state
        // is unusable, and all of it lives in the arena, so dropping the
        // arena loses nothing else.
        arena_unseal(s->arena);
        hooks_leave(&ctx);
        discard_decoder(s);
        info->frame_samples = 0;
        info->bits_consumed = failure_bits(config, length, 0);
        return AACPD_ERROR_MEMALLOC;
    }
    // Only FAAD2 can damage the arena; a call that never entered it (the
    // frame was screened out) skips the check of the headers. The check
    // compares them with the copy the last full walk took, and walks again
    // only when they differ (FAAD2 allocated or freed, or something wrote
    // over one).
    bool faad_ran = true;
    int32_t r = decode(s, config, info, output, input, length, &faad_ran);
    arena_unseal(s->arena);
    hooks_leave(&ctx);
    if (faad_ran && !arena_intact_snapshot(s->arena, &s->arena_snapshot)) {
        // Something wrote over the arena's bookkeeping: nothing the decoder
        // holds can be trusted, so the frame fails and the next one starts
        // on a fresh decoder.
        discard_decoder(s);
        info->frame_samples = 0;
        info->bits_consumed = failure_bits(config, length, 0);
        return AACPD_ERROR_MEMALLOC;
    }
    return r;
}
