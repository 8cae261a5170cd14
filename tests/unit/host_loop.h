// Whole synthetic streams and the host's decode loop, for the whole-stream
// and hardening tests (allocation failure, careless hosts, threads). Every payload starts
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

// "adts", "adif" or "raw" (raw frames with codec data captured from the
// first input), `frames` payloads of pseudo-random lengths.
inline Stream make_stream(const std::string &kind, uint32_t frames, uint32_t seed)
{
    Stream s;
    s.name = kind;
    std::mt19937 rng(seed);
    for (uint32_t k = 0; k < frames; ++k) {
        const uint32_t len = 40 + rng() % 600;
        Bytes p(len);
        p[0] = static_cast<uint8_t>(len >> 8);
        p[1] = static_cast<uint8_t>(len);
        for (uint32_t i = 2; i < len; ++i)
            p[i] = static_cast<uint8_t>(rng());
        s.payloads.push_back(p);
    }
    if (kind == "adts") {
        for (const Bytes &p : s.payloads) {
            build::Adts h;
            h.frame_length = static_cast<uint32_t>(p.size()) + 7;
            build::append(s.bytes, build::adts_header(h));
            build::append(s.bytes, p);
        }
        return s;
    }
    if (kind == "adif") {
        build::append(s.bytes, build::adif_header(96000));
    } else {
        s.stream_format = STREAM_FORMAT_RAW;
        s.codec_data = {0x12, 0x10};
    }
    for (const Bytes &p : s.payloads)
        build::append(s.bytes, p);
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
    bool ended = false;         // the drain reached STATUS_END_OF_STREAM
    bool offsets_ok = true;     // every offset stayed within its buffer
};

// The host's loop: the codec data first when there is some, then buffers
// of `chunk` bytes, each called from offset 0 until it is all taken and the
// call asks for more, then calls without input until the end. `host_buffer`:
// the host passes its own output buffer; otherwise it takes over (and
// frees) the buffers the library hands it. The instance's memory is the
// host_memory callbacks of the calling thread.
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
    auto one = [&](const Bytes *in, uint32_t *off) {
        uint8_t *pcm = host_buffer ? own.data() : nullptr;
        uint32_t n = 0;
        Call c{};
        c.mallocs_before = hostmem::mallocs().size();
        const uint32_t len = in ? static_cast<uint32_t>(in->size()) : 0;
        c.status = AACDecFrameDecode(inst, in ? in->data() : nullptr, len, off, &pcm, &n);
        c.mallocs_after = hostmem::mallocs().size();
        if (in != nullptr && *off > len)
            r.offsets_ok = false;
        if (n != 0 && pcm != nullptr) {
            c.pcm.assign(pcm, pcm + n);
            r.frames.push_back(c.pcm);
        }
        if (!host_buffer && pcm != nullptr)
            hostmem::ops()->Free(pcm);
        r.calls.push_back(c);
        return c.status;
    };
    for (const Bytes &b : buffers) {
        uint32_t off = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            const StatusCode st = one(&b, &off);
            if (off >= b.size() && st == STATUS_NEED_MORE_DATA)
                break;
        }
    }
    uint32_t off = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        if (one(nullptr, &off) == STATUS_END_OF_STREAM) {
            r.ended = true;
            break;
        }
    }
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
