// SPDX-License-Identifier: GPL-2.0-or-later
// FAAC's signature (aacd_host_faac_delay) and the loop's skip_samples: the
// delay is found only in the fill element FAAC writes first, and dropped
// from the front of the PCM across frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aacd_host_loop.h"

namespace {

struct Writer {
    std::vector<uint8_t> bytes;
    size_t bit = 0;
    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i, ++bit) {
            if ((bit & 7) == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((v >> i) & 1u) << (7 - (bit & 7)));
        }
    }
};

// A frame as FAAC starts one: [ADTS header] FIL(count escaped) EXT type,
// 13 zero bits, text with its NUL, padding; then a single channel element
// id and END, as if audio followed.
std::vector<uint8_t> frame(const char *text, int header, uint32_t ext_type = 0, uint32_t first_id = 6)
{
    Writer w;
    for (int i = 0; i < header; ++i)
        w.put(0, 8);
    const int n = static_cast<int>(strlen(text)) + 1;
    const int count = n + 3;
    w.put(first_id, 3);
    w.put(15, 4);
    w.put(static_cast<uint32_t>(count - 14), 8);
    w.put(ext_type, 4);
    w.put(0, 13);
    for (int i = 0; i < n; ++i)
        w.put(static_cast<uint8_t>(text[i]), 8);
    w.put(0, 7);
    w.put(0, 3);  // ID_SCE
    w.put(7, 3);  // ID_END
    std::vector<uint8_t> f = w.bytes;
    if (header > 0) {
        const size_t len = f.size();
        f[0] = 0xFF;
        f[1] = header == 7 ? 0xF1 : 0xF0;  // protection_absent 1 / 0 (CRC)
        f[2] = 0x50;
        f[3] = static_cast<uint8_t>(0x40 | (len >> 11));
        f[4] = static_cast<uint8_t>(len >> 3);
        f[5] = static_cast<uint8_t>(((len & 7) << 5) | 0x1F);
        f[6] = 0xFC;  // one raw data block
    }
    return f;
}

TEST(FaacDelay, FoundOnlyInFaacsFillElement)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> frame;
        int adts;
        uint32_t delay;
    } cases[] = {
        {"ADTS", frame("libfaac 1.30", 7), 1, 1024},
        {"ADTS with CRC", frame("libfaac 1.28", 9), 1, 1024},
        {"raw data block", frame("libfaac 1.29.9.2", 0), 0, 1024},
        {"another encoder's name", frame("Lavc59.37.100", 7), 1, 0},
        {"no version after the name", frame("libfaac", 7), 1, 0},
        {"an extension type other than fill", frame("libfaac 1.30", 7, 1), 1, 0},
        {"a data stream element first", frame("libfaac 1.30", 7, 0, 4), 1, 0},
        {"told raw, given ADTS", frame("libfaac 1.30", 7), 0, 0},
        {"told ADTS, given raw", frame("libfaac 1.30", 0), 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(aacd_host_faac_delay(c.frame.data(), c.frame.size(), c.adts), c.delay) << c.what;
    // Cut anywhere inside the fill element: not found, nothing read past the end.
    const std::vector<uint8_t> f = frame("libfaac 1.30", 7);
    for (size_t n = 0; n + 1 < f.size() - 1; ++n) {
        std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<long>(n));
        EXPECT_EQ(aacd_host_faac_delay(cut.data(), cut.size(), 1), 0u) << n << " bytes";
    }
    EXPECT_EQ(aacd_host_faac_delay(nullptr, 10, 1), 0u);
}

// A library that delivers one frame of `samples` stereo samples per call,
// each sample the running frame number.
struct Lib {
    uint32_t frames = 0;
    uint32_t samples = 1024;
    uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    std::vector<int16_t> got;
};

Lib *g_lib = nullptr;

StatusCode lib_decode(DecoderInstance *, const uint8_t *input, uint32_t length, uint32_t *offset, uint8_t **pcm,
                      uint32_t *bytes)
{
    if (input == nullptr)
        return STATUS_END_OF_STREAM;
    *offset = length;
    int16_t *s = reinterpret_cast<int16_t *>(*pcm);
    for (uint32_t i = 0; i < 2 * g_lib->samples; ++i)
        s[i] = static_cast<int16_t>(g_lib->frames * 10000 + i / 2);
    ++g_lib->frames;
    *bytes = 4 * g_lib->samples;
    return STATUS_OK;
}

StatusCode lib_get(DecoderInstance *, uint32_t id, void *value)
{
    if (id == PARAM_CONSUMED_BYTES)
        *static_cast<uint32_t *>(value) = 1;
    if (id == PARAM_OUTPUT_FORMAT) {
        OutputFormat f{};
        f.sample_rate = 44100;
        f.channels = 2;
        memcpy(value, &f, sizeof f);
    }
    return STATUS_OK;
}

int take(void *, const uint8_t *pcm, uint32_t bytes, const OutputFormat *)
{
    const int16_t *s = reinterpret_cast<const int16_t *>(pcm);
    g_lib->got.insert(g_lib->got.end(), s, s + bytes / 2);
    return 0;
}

TEST(SkipSamples, DropsTheDelayFromTheFrontAcrossFrames)
{
    struct Case {
        uint32_t skip;
        uint32_t samples;  // per frame
    } cases[] = {{0, 1024}, {1024, 1024}, {1500, 1024}, {2048, 1024}, {100, 960}};
    for (const Case &c : cases) {
        Lib lib;
        lib.samples = c.samples;
        g_lib = &lib;
        AacdHostOps ops{};
        ops.decode = lib_decode;
        ops.get_para = lib_get;
        AacdHostLoop loop;
        aacd_host_loop_init(&loop, &ops, reinterpret_cast<DecoderInstance *>(&lib), lib.pcm, nullptr);
        loop.callbacks.pcm = take;
        loop.skip_samples = c.skip;
        const uint8_t in[4] = {1, 2, 3, 4};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(aacd_host_loop_feed(&loop, in, sizeof in), AACD_HOST_OK);
        const uint32_t total = 3 * c.samples;
        ASSERT_EQ(lib.got.size(), 2u * (total - c.skip)) << "skip " << c.skip;
        EXPECT_EQ(loop.skipped_samples, c.skip);
        EXPECT_EQ(loop.skip_samples, 0u);
        EXPECT_EQ(loop.frames, 3u);  // every frame decoded counts, whoever keeps its PCM
        // The first sample kept is sample `skip` of the stream, both channels.
        const int16_t first = static_cast<int16_t>((c.skip / c.samples) * 10000 + c.skip % c.samples);
        EXPECT_EQ(lib.got[0], first) << "skip " << c.skip;
        EXPECT_EQ(lib.got[1], first) << "skip " << c.skip;
        g_lib = nullptr;
    }
}

}  // namespace
