// The library's own cost per frame, with a core that decodes nothing
// (null_core.cpp), against the floor of what any wrapper must do: copy the
// frame's input bytes once and convert its samples from 32 to 16 bits.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "aacd_host.h"
#include "dec/pcm_pack.h"
#include "wrap/instance.h"

namespace {

constexpr int kFrames = 500;
constexpr uint32_t kPayload = 364;  // about 128 kbit/s stereo at 44.1 kHz

void *host_malloc(uint64_t n) { return std::malloc(n); }
void host_free(void *p) { std::free(p); }
const MemoryOps kOps = {nullptr, host_malloc, host_free, nullptr};

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> frame_starts;
};

// ADTS, MPEG-4 AAC LC, 44.1 kHz stereo, no CRC, pseudo-random payloads.
const Stream &adts_stream()
{
    static const Stream s = [] {
        Stream st;
        uint32_t seed = 1;
        for (int f = 0; f < kFrames; ++f) {
            const uint32_t len = 7 + kPayload;
            st.frame_starts.push_back(st.bytes.size());
            const uint8_t h[7] = {0xFF, 0xF1, static_cast<uint8_t>((1 << 6) | (4 << 2) | 0),
                                  static_cast<uint8_t>((2 << 6) | (len >> 11)),
                                  static_cast<uint8_t>(len >> 3),
                                  static_cast<uint8_t>(((len & 7) << 5) | 0x1F), 0xFC};
            st.bytes.insert(st.bytes.end(), h, h + 7);
            for (uint32_t i = 0; i < kPayload; ++i) {
                seed = seed * 1664525u + 1013904223u;
                st.bytes.push_back(static_cast<uint8_t>(seed >> 24));
            }
        }
        st.frame_starts.push_back(st.bytes.size());
        return st;
    }();
    return s;
}

DecoderInstance *make_decoder(uint32_t framed)
{
    DecoderInstance *d = AACDecCreate(&kOps);
    uint32_t fmt = STREAM_FORMAT_ADTS;
    AACDecSetPara(d, PARAM_STREAM_FORMAT, &fmt);
    AACDecSetPara(d, PARAM_FRAMED_INPUT, &framed);
    return d;
}

// Decodes one call's worth; returns the PCM bytes delivered.
inline uint32_t decode_call(DecoderInstance *d, const uint8_t *in, uint32_t len, uint32_t *off,
                            uint8_t *host_buf, int *frames)
{
    uint8_t *out = host_buf;
    uint32_t bytes = 0;
    AACDecFrameDecode(d, in, len, off, &out, &bytes);
    if (bytes != 0)
        ++*frames;
    if (host_buf == nullptr && out != nullptr)
        host_free(out);
    return bytes;
}

void BM_AdtsUnframed(benchmark::State &state)
{
    const bool host_buffer = state.range(0) != 0;
    const Stream &s = adts_stream();
    static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    int frames = 0;
    for (auto _ : state) {
        DecoderInstance *d = make_decoder(0);
        for (size_t pos = 0; pos < s.bytes.size(); pos += 4096) {
            const uint32_t len = static_cast<uint32_t>(std::min<size_t>(4096, s.bytes.size() - pos));
            uint32_t off = 0;
            while (off < len)
                decode_call(d, s.bytes.data() + pos, len, &off, host_buffer ? pcm : nullptr, &frames);
        }
        for (int guard = 0; guard < kFrames + 2; ++guard) {
            uint8_t *out = host_buffer ? pcm : nullptr;
            uint32_t bytes = 0, off = 0;
            const StatusCode st = AACDecFrameDecode(d, nullptr, 0, &off, &out, &bytes);
            if (bytes)
                ++frames;
            if (!host_buffer && out)
                host_free(out);
            if (st == STATUS_END_OF_STREAM)
                break;
        }
        AACDecDelete(d);
    }
    state.SetItemsProcessed(frames);
    state.counters["frames_per_iter"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

void BM_AdtsFramed(benchmark::State &state)
{
    const bool host_buffer = state.range(0) != 0;
    const Stream &s = adts_stream();
    static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    int frames = 0;
    for (auto _ : state) {
        DecoderInstance *d = make_decoder(1);
        for (int f = 0; f < kFrames; ++f) {
            const size_t a = s.frame_starts[f], b = s.frame_starts[f + 1];
            uint32_t off = 0;
            const uint32_t len = static_cast<uint32_t>(b - a);
            while (off < len)
                decode_call(d, s.bytes.data() + a, len, &off, host_buffer ? pcm : nullptr, &frames);
            // Whatever is still staged belongs to this frame.
            uint8_t *out = host_buffer ? pcm : nullptr;
            uint32_t bytes = 0, z = 0;
            if (d->staging.data_length) {
                AACDecFrameDecode(d, nullptr, 0, &z, &out, &bytes);
                if (bytes)
                    ++frames;
                if (!host_buffer && out)
                    host_free(out);
            }
        }
        AACDecDelete(d);
    }
    state.SetItemsProcessed(frames);
    state.counters["frames_per_iter"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

// The floor: per frame, copy the input bytes once, write the null core's
// frame into the output buffer (the core's share, also in the runs above)
// and convert its 2048 samples to 16 bits.
void BM_Floor(benchmark::State &state)
{
    const Stream &s = adts_stream();
    static uint8_t staging[4608 * 4];
    alignas(16) static int32_t out32[AACD_OUTPUT_BUFFER_SIZE / 4];
    static int32_t frame[2048];
    for (int i = 0; i < 2048; ++i)
        frame[i] = (i * 37) % 65536 - 32768;
    int frames = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const size_t a = s.frame_starts[f], b = s.frame_starts[f + 1];
            std::memcpy(staging, s.bytes.data() + a, b - a);
            std::memcpy(out32, frame, sizeof frame);
            int16_t *out16 = reinterpret_cast<int16_t *>(out32);
            for (int i = 0; i < 2048; ++i) {
                int32_t v;
                std::memcpy(&v, reinterpret_cast<const uint8_t *>(out32) + 4 * i, 4);
                const int16_t w = static_cast<int16_t>(v);
                std::memcpy(reinterpret_cast<uint8_t *>(out16) + 2 * i, &w, 2);
            }
            benchmark::DoNotOptimize(staging);
            benchmark::DoNotOptimize(out32);
            benchmark::ClobberMemory();
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}

// Packing one 6-channel frame in order, reordered into WAV order, and the
// refill of the 32-bit input that both include (subtract it for the ratio).
constexpr uint32_t kSix = 6;
alignas(16) int32_t g_six_src[1024 * kSix];
alignas(16) int32_t g_six_buf[AACD_OUTPUT_BUFFER_SIZE / 4];

DecoderInstance *six_channel_decoder(bool reorder)
{
    DecoderInstance *d = AACDecCreate(&kOps);
    static const int32_t wav_order[6] = {1, 2, 7, 6, 4, 5};
    static const int32_t native[6] = {7, 1, 2, 4, 5, 6};
    d->output_format.channels = kSix;
    std::memcpy(d->output_format.layout, reorder ? wav_order : native, sizeof native);
    d->output_format.layout_from_table = reorder ? 1 : 0;
    for (uint32_t i = 0; i < 1024 * kSix; ++i)
        g_six_src[i] = static_cast<int32_t>(i * 13) % 30000;
    return d;
}

void BM_Pack6(benchmark::State &state)
{
    const int mode = static_cast<int>(state.range(0));  // 0 refill only, 1 in order, 2 reorder
    DecoderInstance *d = six_channel_decoder(mode == 2);
    for (auto _ : state) {
        std::memcpy(g_six_buf, g_six_src, sizeof g_six_src);
        if (mode != 0) {
            d->output_format.layout_from_table = mode == 2 ? 1 : 0;
            sample_32_to_16(d, g_six_buf, reinterpret_cast<int16_t *>(g_six_buf), 1024, kSix);
        }
        benchmark::DoNotOptimize(g_six_buf);
        benchmark::ClobberMemory();
    }
    AACDecDelete(d);
}

}  // namespace

BENCHMARK(BM_AdtsUnframed)->ArgName("host_buffer")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdtsFramed)->ArgName("host_buffer")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pack6)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
