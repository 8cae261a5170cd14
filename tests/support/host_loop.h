// SPDX-License-Identifier: GPL-2.0-or-later
// Whole synthetic streams and the host's decode loop (the shared one of
// aacd_host_loop.h, over the linked library), for the whole-stream and
// hardening tests (allocation failure, careless hosts, threads). Every payload starts
// with its own length (16 bits, big-endian) and the payload core derives
// its samples from the payload's bytes, so a frame cut at the wrong place
// or decoded twice shows in the PCM. Test support only.
#ifndef AACD_TEST_HOST_LOOP_H
#define AACD_TEST_HOST_LOOP_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "aacd_host.h"
#include "aacd_host_loop.h"
#include "host_memory.h"
#include "stream_builder.h"

namespace hostloop {

using build::Bytes;

const uint32_t kFrameSamples = 64;
const uint32_t kChannels = 2;

inline uint32_t payload_sum(const uint8_t *p, uint32_t n)
{
    uint32_t sum = 0x9E3779B9u;
    for (uint32_t i = 0; i < n; ++i)
        sum = sum * 31u + p[i];
    return sum;
}

// Decodes the payload at the front: frame_samples x 2 samples from its sum.
inline int32_t payload_core(CoreConfig *, DecodeInfo *info, int32_t *out, const uint8_t *in,
                            uint32_t length)
{
    info->sample_rate = 44100;
    info->channels = kChannels;
    const uint32_t len = length >= 2 ? (static_cast<uint32_t>(in[0]) << 8 | in[1]) : 0;
    if (len < 2 || len > length) {
        info->frame_samples = 0;
        info->bits_consumed = length * 8;
        return AACD_ERROR_INVALID_HEADER;
    }
    info->frame_samples = kFrameSamples;
    info->bits_consumed = len * 8;
    const uint32_t sum = payload_sum(in, len);
    for (uint32_t i = 0; i < kFrameSamples * kChannels; ++i)
        out[i] = static_cast<int32_t>(sum + i * 40503u);
    return AACD_ERROR_NO_ERROR;
}

struct Stream {
    std::string name;
    uint32_t stream_format = STREAM_FORMAT_AUTO;
    Bytes codec_data;  // announced by size, passed as the first buffer
    Bytes bytes;       // everything after the codec data
    std::vector<Bytes> payloads;
};

// `count` payloads of pseudo-random lengths (40 to 639 bytes).
inline std::vector<Bytes> make_payloads(uint32_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> out;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t len = 40 + rng() % 600;
        Bytes p(len);
        p[0] = static_cast<uint8_t>(len >> 8);
        p[1] = static_cast<uint8_t>(len);
        for (uint32_t i = 2; i < len; ++i)
            p[i] = static_cast<uint8_t>(rng());
        out.push_back(p);
    }
    return out;
}

// Appends s.payloads to s.bytes as a stream of `kind`: "adts" (a header per
// payload), "adif" (one header, then the payloads) or "raw" (the payloads,
// with codec data captured from the first input).
inline void append_frames(Stream &s, const std::string &kind)
{
    if (kind == "adts") {
        for (const Bytes &p : s.payloads) {
            build::Adts h;
            h.frame_length = static_cast<uint32_t>(p.size()) + 7;
            build::append(s.bytes, build::adts_header(h));
            build::append(s.bytes, p);
        }
        return;
    }
    if (kind == "adif") {
        build::append(s.bytes, build::adif_header(96000));
    } else {
        s.stream_format = STREAM_FORMAT_RAW;
        s.codec_data = {0x12, 0x10};
    }
    for (const Bytes &p : s.payloads)
        build::append(s.bytes, p);
}

// "adts", "adif" or "raw", `frames` payloads of pseudo-random lengths.
inline Stream make_stream(const std::string &kind, uint32_t frames, uint32_t seed)
{
    Stream s;
    s.name = kind;
    s.payloads = make_payloads(frames, seed);
    append_frames(s, kind);
    return s;
}

// The PCM of one payload, as the host receives it.
inline Bytes frame_pcm(const Bytes &payload)
{
    const uint32_t sum = payload_sum(payload.data(), static_cast<uint32_t>(payload.size()));
    Bytes pcm;
    for (uint32_t i = 0; i < kFrameSamples * kChannels; ++i) {
        const uint16_t v = static_cast<uint16_t>(sum + i * 40503u);
        pcm.push_back(static_cast<uint8_t>(v));
        pcm.push_back(static_cast<uint8_t>(v >> 8));
    }
    return pcm;
}

// One decode call as the host sees it.
struct Call {
    StatusCode status;
    size_t mallocs_before, mallocs_after;  // host Malloc calls so far
    Bytes pcm;
};

struct Run {
    std::vector<Call> calls;
    std::vector<Bytes> frames;  // PCM of each call that delivered some
    bool ended = false;         // the drain reached STATUS_END_OF_STREAM, and the
                                // loop found nothing wrong on the way (fault empty)
    bool offsets_ok = true;     // every offset stayed within its buffer
    // The shared loop's verdict on the library: empty when every call kept
    // the progress rule (checked after each call, strict) and every answer
    // was one a host can use; otherwise what went wrong first.
    std::string fault;
    uint64_t failed_frames = 0;
};

// The library linked into the tests, as the loop's operations.
inline const AacdHostOps *linked_ops()
{
    static const AacdHostOps ops = {AACDecVersionInfo, AACDecCreate, AACDecDelete, AACDecReset,
                                    AACDecSetPara,     AACDecGetPara, AACDecFrameDecode, AACDecLastErr};
    return &ops;
}

// The host's loop, the shared one (aacd_host_loop.h) in strict mode: the
// codec data first when there is some, then buffers of `chunk` bytes, then
// the drain. A refusal for want of memory is answered as a host does: the
// Malloc works again, so the same buffer goes on from its offset. Any other
// stop of the loop is recorded in Run::fault. `host_buffer`: the host passes
// its own output buffer; otherwise the loop returns the library's through
// the host_memory callbacks of the calling thread, which the instance uses.
inline Run run_stream(DecoderInstance *inst, const Stream &s, size_t chunk, bool host_buffer)
{
    Run r;
    std::vector<Bytes> buffers;
    if (!s.codec_data.empty())
        buffers.push_back(s.codec_data);
    for (size_t at = 0; at < s.bytes.size(); at += chunk)
        buffers.emplace_back(s.bytes.begin() + static_cast<long>(at),
                             s.bytes.begin() + static_cast<long>(std::min(at + chunk, s.bytes.size())));
    Bytes own(AACD_OUTPUT_BUFFER_SIZE);
    AacdHostLoop loop;
    aacd_host_loop_init(&loop, linked_ops(), inst, host_buffer ? own.data() : nullptr,
                        hostmem::ops()->Free);
    loop.strict = 1;
    loop.capture_size = static_cast<uint32_t>(s.codec_data.size());
    struct Hooks {
        Run *run;
        size_t mallocs;  // host Malloc calls before the next decode call
        Bytes pcm;       // of the call in progress
    } hooks{&r, hostmem::mallocs().size(), {}};
    loop.callbacks.user = &hooks;
    loop.callbacks.pcm = [](void *u, const uint8_t *pcm, uint32_t bytes, const OutputFormat *) {
        Hooks *h = static_cast<Hooks *>(u);
        h->pcm.assign(pcm, pcm + bytes);
        h->run->frames.push_back(h->pcm);
        return 0;
    };
    loop.callbacks.call = [](void *u, const AacdHostCall *c) {
        Hooks *h = static_cast<Hooks *>(u);
        Call k{c->status, h->mallocs, hostmem::mallocs().size(), {}};
        k.pcm.swap(h->pcm);
        h->mallocs = k.mallocs_after;
        if (!c->draining && c->offset_after > c->length)
            h->run->offsets_ok = false;
        h->run->calls.push_back(k);
    };
    auto note = [&](AacdHostResult res) {
        if (res == AACD_HOST_LIBRARY_FAULT)
            r.offsets_ok = false;
        if (r.fault.empty())
            r.fault = std::string(aacd_host_result_name(res)) + ": " + loop.detail;
    };
    // A refusal for want of memory leaves the frame staged: the host tries
    // again (a bounded number of times, for hosts whose memory stays short).
    const int kRetries = 8;
    for (const Bytes &b : buffers) {
        uint32_t off = 0;
        AacdHostResult res = AACD_HOST_OK;
        for (int retry = 0; retry <= kRetries; ++retry) {
            res = aacd_host_loop_feed_from(&loop, b.data(), static_cast<uint32_t>(b.size()), &off);
            if (!(res == AACD_HOST_SETUP && loop.last_status == STATUS_NO_MEMORY))
                break;
        }
        if (res != AACD_HOST_OK) {
            note(res);
            break;
        }
    }
    AacdHostResult res = AACD_HOST_OK;
    for (int retry = 0; retry <= kRetries; ++retry) {
        res = aacd_host_loop_drain(&loop);
        if (!(res == AACD_HOST_SETUP && loop.last_status == STATUS_NO_MEMORY))
            break;
    }
    if (res != AACD_HOST_OK)
        note(res);
    r.ended = res == AACD_HOST_OK && r.fault.empty();
    r.failed_frames = loop.failed_frames;
    return r;
}

inline void set_stream_params(DecoderInstance *inst, const Stream &s)
{
    uint32_t format = s.stream_format;
    AACDecSetPara(inst, PARAM_STREAM_FORMAT, &format);
    if (!s.codec_data.empty()) {
        CodecData cd{static_cast<uint32_t>(s.codec_data.size()), {}, nullptr};
        AACDecSetPara(inst, PARAM_CODEC_DATA, &cd);
    }
}

}  // namespace hostloop

#endif
