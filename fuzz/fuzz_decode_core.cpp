// SPDX-License-Identifier: GPL-2.0-or-later
// Whole decode path against the stand-in core, on real-looking input. The
// first 8 bytes configure the host (stream format, framed input, output
// depth, host sample rate and channels, codec data, how the stream is cut,
// whether it passes its own output buffer, a reset part-way); the rest is
// the stream. Seeds are the test fixtures behind such a prefix.
#include <cstring>
#include <vector>

#include "fuzz_host.h"
#include "session.h"

namespace {

// Longer streams add decode calls, not paths: a few frames reach every
// format change the config can ask for.
constexpr size_t kMaxStream = 4096;

struct Config {
    uint8_t format, framed, depth, rate, codec, asc0, asc1, cuts;
};

// Lengths of the host's buffers: a small generator seeded by the config.
struct Cutter {
    uint32_t state, max;
    uint32_t next()
    {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 8) % max;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(Config))
        return 0;
    Config c;
    std::memcpy(&c, data, sizeof c);
    const uint8_t *stream = data + sizeof c;
    const uint32_t length = static_cast<uint32_t>(size - sizeof c < kMaxStream ? size - sizeof c : kMaxStream);

    fuzzhost::begin(0, 1u << 26);
    fuzzsession::Host h;
    if (!fuzzsession::create(h))
        return 0;

    static const uint32_t kFormats[] = {STREAM_FORMAT_AUTO, STREAM_FORMAT_ADTS, STREAM_FORMAT_ADIF,
                                        STREAM_FORMAT_RAW, 9};
    static const uint32_t kRates[] = {44100, 48000, 22050, 8000, 96000, 12345, 0, 88200};
    uint32_t v = kFormats[c.format % 5];
    AACDecSetPara(h.inst, PARAM_STREAM_FORMAT, &v);
    v = c.framed % 3;
    AACDecSetPara(h.inst, PARAM_FRAMED_INPUT, &v);
    v = (c.depth & 3) == 1 ? 24 : (c.depth & 3) == 2 ? 32 : 16;
    AACDecSetPara(h.inst, PARAM_OUTPUT_DEPTH, &v);
    v = 1 + (c.depth >> 2) % 8;
    AACDecSetPara(h.inst, PARAM_CHANNELS, &v);
    v = kRates[c.rate % 8];
    AACDecSetPara(h.inst, PARAM_SAMPLE_RATE, &v);

    uint32_t at = 0;
    // One session in eight lets the library obtain every output buffer:
    // that path costs a host Malloc per call, and once is as good as often.
    const bool supply = (c.cuts & 0xE0) != 0;
    uint8_t asc[2] = {c.asc0, c.asc1};
    uint8_t long_asc[33] = {};
    switch (c.codec % 4) {
    case 1: {  // the host's own AudioSpecificConfig
        CodecData cd{2, {}, asc};
        AACDecSetPara(h.inst, PARAM_CODEC_DATA, &cd);
        break;
    }
    case 2: {  // announced by size: the first two stream bytes are it
        CodecData cd{2, {}, nullptr};
        AACDecSetPara(h.inst, PARAM_CODEC_DATA, &cd);
        const uint32_t n = length < 2 ? length : 2;
        fuzzsession::feed(h, stream, n, 0, supply, 4);
        at = n;
        break;
    }
    case 3: {  // a longer config from the stream's front, channel configuration 0: its PCE describes the channels
        const uint32_t n = length < 2u + (c.asc0 & 31u) ? length : 2u + (c.asc0 & 31u);
        std::memcpy(long_asc, stream, n);
        if (n >= 2)
            long_asc[1] &= 0x87;
        CodecData cd{n, {}, long_asc};
        AACDecSetPara(h.inst, PARAM_CODEC_DATA, &cd);
        at = n;
        break;
    }
    default:
        break;
    }

    Cutter cut{c.cuts, 1u << (c.cuts % 14)};
    const uint32_t reset_at = (c.codec >> 2) == 0 ? 0xFFFFFFFFu : (c.codec >> 2) * 97u;
    bool reset_done = false;
    while (at < length) {
        uint32_t n = cut.next();
        if (n > length - at)
            n = length - at;
        fuzzsession::feed(h, stream + at, n, 0, supply, 64);
        at += n;
        if (!reset_done && at >= reset_at) {
            const StatusCode st = AACDecReset(h.inst);
            FUZZ_CHECK(st == STATUS_OK || st == STATUS_INIT_ERROR);
            reset_done = true;
        }
    }
    fuzzsession::drain(h, supply);
    fuzzsession::destroy(h);
    return 0;
}
