// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dec/pcm_pack.h"
#include "null_core.h"
#include "instance.h"
#include "wrap/packing_order.h"

namespace bench {

namespace {

void *host_malloc(uint64_t n) { return std::malloc(n); }
void host_free(void *p) { std::free(p); }

Stream build_stream()
{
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
}

// One decode call as a host makes it; 1 when PCM was delivered.
inline int decode_call(DecoderInstance *d, const uint8_t *in, uint32_t len, uint32_t *off,
                       uint8_t *host_buf)
{
    uint8_t *out = host_buf;
    uint32_t bytes = 0;
    AACDecFrameDecode(d, in, len, off, &out, &bytes);
    if (host_buf == nullptr && out != nullptr)
        host_free(out);
    return bytes != 0 ? 1 : 0;
}

// The floor's conversion: the shortest in-place 32-to-16-bit loop for each
// machine, written by hand so that the floor never depends on how the
// library's own loop happens to compile. n is a multiple of 64: 64 samples
// per step, so that counting the loop costs little. In place, a step reads
// its input before it writes output that reaches no further than that
// input.
#if defined(__aarch64__)
// LD2 of 16-bit lanes puts eight samples' low halves in one register (their
// high halves in the next); STP stores two such registers. Per 64 samples:
// eight loads, four stores, compare and branch, 14 instructions with every
// pointer post-incremented (UZP1 of LD1'd registers took 22, GCC's code
// for LD2 intrinsics 20).
void convert_in_place(int32_t *buf, int n)
{
    const int32_t *in = buf;
    int32_t *out = buf;
    if (n == 0)
        return;
    asm volatile(
        "1:\n\t"
        "ld2 {v16.8h, v17.8h}, [%[in]], #32\n\t"
        "ld2 {v18.8h, v19.8h}, [%[in]], #32\n\t"
        "ld2 {v20.8h, v21.8h}, [%[in]], #32\n\t"
        "ld2 {v22.8h, v23.8h}, [%[in]], #32\n\t"
        "ld2 {v24.8h, v25.8h}, [%[in]], #32\n\t"
        "ld2 {v26.8h, v27.8h}, [%[in]], #32\n\t"
        "ld2 {v28.8h, v29.8h}, [%[in]], #32\n\t"
        "ld2 {v30.8h, v31.8h}, [%[in]], #32\n\t"
        "stp q16, q18, [%[out]], #32\n\t"
        "stp q20, q22, [%[out]], #32\n\t"
        "stp q24, q26, [%[out]], #32\n\t"
        "stp q28, q30, [%[out]], #32\n\t"
        "cmp %[in], %[end]\n\t"
        "b.ne 1b"
        : [in] "+r"(in), [out] "+r"(out)
        : [end] "r"(buf + n)
        : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30",
          "v31", "cc", "memory");
}
#elif defined(__x86_64__)
// x86: with SSSE3, PSHUFB gathers four low halves into eight bytes and two
// such halves are stored together (the fewest instructions found), four
// times a step; without it, SSE2 sign-extends each low half (shift left,
// arithmetic shift right) so that the saturating pack keeps it.
__attribute__((target("ssse3"))) inline void convert16_ssse3(const unsigned char *in, unsigned char *out,
                                                              __m128i low)
{
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), low);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16)), low);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32)), low);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 48)), low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi64(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpacklo_epi64(c, d));
}

__attribute__((target("ssse3"))) void convert_ssse3(int32_t *buf, int n)
{
    const __m128i low = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(buf);
    unsigned char *out = reinterpret_cast<unsigned char *>(buf);
    const unsigned char *const end = in + 4 * static_cast<size_t>(n);
    while (in != end) {
        convert16_ssse3(in, out, low);
        convert16_ssse3(in + 64, out + 32, low);
        convert16_ssse3(in + 128, out + 64, low);
        convert16_ssse3(in + 192, out + 96, low);
        in += 256;
        out += 128;
    }
}

// AVX2, when the CPU has it: VPAND keeps each sample's low half (straight
// from memory), VPACKUSDW packs two registers (0 to 65535 pass unchanged)
// and VPERMQ puts the quarters in order: 5 instructions per 16 samples
// (VPSHUFB, VPUNPCKLQDQ and VPERMQ took 7), four times a step.
__attribute__((target("avx2"))) inline void convert16_avx2(const unsigned char *in, unsigned char *out, __m256i low)
{
    const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)), low);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32)), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
}

__attribute__((target("avx2"))) void convert_avx2(int32_t *buf, int n)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(buf);
    unsigned char *out = reinterpret_cast<unsigned char *>(buf);
    const unsigned char *const end = in + 4 * static_cast<size_t>(n);
    while (in != end) {
        convert16_avx2(in, out, low);
        convert16_avx2(in + 64, out + 32, low);
        convert16_avx2(in + 128, out + 64, low);
        convert16_avx2(in + 192, out + 96, low);
        in += 256;
        out += 128;
    }
}

void convert_sse2(int32_t *buf, int n)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(buf);
    unsigned char *out = reinterpret_cast<unsigned char *>(buf);
    const unsigned char *const end = in + 4 * static_cast<size_t>(n);
    while (in != end) {
        for (int half = 0; half < 2; ++half) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32 * half));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32 * half + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * half),
                             _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                             _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)));
        }
        in += 64;
        out += 32;
    }
}

void convert_in_place(int32_t *buf, int n)
{
    if (__builtin_cpu_supports("avx2"))
        convert_avx2(buf, n);
    else if (__builtin_cpu_supports("ssse3"))
        convert_ssse3(buf, n);
    else
        convert_sse2(buf, n);
}
#else
void convert_in_place(int32_t *buf, int n)
{
    const int32_t *in = buf;
    int16_t *out = reinterpret_cast<int16_t *>(buf);
    for (int i = 0; i < n; ++i) {
        int32_t v;
        std::memcpy(&v, in + i, sizeof v);
        const int16_t s = static_cast<int16_t>(v);
        std::memcpy(out + i, &s, sizeof s);
    }
}
#endif

}  // namespace

const MemoryOps kOps = {nullptr, host_malloc, host_free, nullptr};

const Stream &adts_stream()
{
    static const Stream s = build_stream();
    return s;
}

DecoderInstance *make_decoder(uint32_t framed, bool host_layout)
{
    DecoderInstance *d = AACDecCreate(&kOps);
    if (d == nullptr)
        std::abort();
    uint32_t fmt = STREAM_FORMAT_ADTS;
    AACDecSetPara(d, PARAM_STREAM_FORMAT, &fmt);
    AACDecSetPara(d, PARAM_FRAMED_INPUT, &framed);
    if (host_layout) {
        static const int32_t stereo[2] = {1, 2};  // front left, front right
        ChannelTables tables;
        std::memset(&tables, 0, sizeof tables);
        tables.count = 2;
        tables.layouts[2] = stereo;
        AACDecSetPara(d, PARAM_CHANNEL_TABLES, &tables);
    }
    return d;
}

__attribute__((noinline)) int feed_unframed(DecoderInstance *d, const Stream &s, uint8_t *host_buf)
{
    int frames = 0;
    const size_t size = s.bytes.size();
    for (size_t pos = 0; pos < size; pos += kHostBuffer) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(kHostBuffer, size - pos));
        uint32_t off = 0;
        // Every call takes what it can and decodes at most one frame; the
        // host calls again until its buffer has been taken.
        while (off < len) {
            const uint32_t before = off;
            const int got = decode_call(d, s.bytes.data() + pos, len, &off, host_buf);
            if (got == 0 && off == before)
                return frames;  // no progress: a broken path, stop rather than spin
            frames += got;
        }
    }
    return frames;
}

__attribute__((noinline)) int feed_framed(DecoderInstance *d, const Stream &s, uint8_t *host_buf)
{
    int frames = 0;
    for (int f = 0; f < kFrames; ++f) {
        const size_t a = s.frame_starts[f];
        const uint32_t len = static_cast<uint32_t>(s.frame_starts[f + 1] - a);
        uint32_t off = 0;
        while (off < len) {
            const uint32_t before = off;
            const int got = decode_call(d, s.bytes.data() + a, len, &off, host_buf);
            if (got == 0 && off == before)
                return frames;  // no progress: a broken path, stop rather than spin
            frames += got;
        }
    }
    return frames;
}

void floor_init(FloorState *f)
{
    std::memcpy(f->frame, null_core_frame(), sizeof f->frame);
    std::memset(f->staging, 0, sizeof f->staging);
    std::memset(f->out, 0, sizeof f->out);
}

__attribute__((noinline)) int floor_pass(FloorState *f, const Stream &s, bool core_share)
{
    int frames = 0;
    for (int k = 0; k < kFrames; ++k) {
        const size_t a = s.frame_starts[k], b = s.frame_starts[k + 1];
        std::memcpy(f->staging, s.bytes.data() + a, b - a);
        if (core_share)
            std::memcpy(f->out, f->frame, sizeof f->frame);
        convert_in_place(f->out, 2048);
        // Keep the compiler from dropping the work as unused.
        asm volatile("" : : "r"(f->staging), "r"(f->out) : "memory");
        ++frames;
    }
    return frames;
}

DecoderInstance *make_pack_decoder(bool reorder)
{
    DecoderInstance *d = AACDecCreate(&kOps);
    if (d == nullptr)
        std::abort();
    static const int32_t wav_order[6] = {1, 2, 7, 6, 4, 5};  // FL FR C LFE SL SR
    static const int32_t core_order[6] = {7, 1, 2, 4, 5, 6};
    d->output_format.channels = 6;
    std::memcpy(d->output_format.layout, reorder ? wav_order : core_order, sizeof wav_order);
    d->output_format.layout_from_table = reorder ? 1 : 0;
    return d;
}

__attribute__((noinline)) void pack_frames(DecoderInstance *d, int32_t *buf, int n)
{
    for (int i = 0; i < n; ++i) {
        // As the driver packs a frame: its order, then the samples.
        const uint32_t *order = aacd_instance_packing_order(d, 6);
        sample_32_to_16(buf, reinterpret_cast<int16_t *>(buf), 1024, 6, order);
        asm volatile("" : : "r"(buf) : "memory");
    }
}

const char *check_decoding()
{
    const Stream &s = adts_stream();
    const int32_t *frame = null_core_frame();
    for (int config = 0; config < 3; ++config) {
        const uint32_t framed = config == 1 ? 1 : 0;
        const bool host_layout = config == 2;
        DecoderInstance *d = make_decoder(framed, host_layout);
        static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
        int frames = 0;
        bool pcm_ok = true;
        // Three host buffers' worth: enough for unframed input to fill the
        // staging buffer and deliver frames.
        for (size_t pos = 0, n = 0; n < 3; ++n) {
            const uint32_t len = static_cast<uint32_t>(
                framed ? s.frame_starts[n + 1] - s.frame_starts[n] : kHostBuffer);
            uint32_t off = 0;
            while (off < len) {
                uint8_t *out = pcm;
                uint32_t bytes = 0;
                const uint32_t before = off;
                AACDecFrameDecode(d, s.bytes.data() + pos, len, &off, &out, &bytes);
                if (bytes == 0 && off == before)
                    break;
                if (bytes == 0)
                    continue;
                ++frames;
                if (bytes != 4096 || out != pcm)
                    pcm_ok = false;
                for (int i = 0; i < 2048 && pcm_ok; ++i) {
                    int16_t v;
                    std::memcpy(&v, pcm + 2 * i, 2);
                    pcm_ok = v == static_cast<int16_t>(frame[i]);
                }
            }
            pos += len;
        }
        const bool layout_kept = !host_layout || d->output_format.layout_from_table == 1;
        AACDecDelete(d);
        if (frames == 0)
            return framed ? "framed ADTS input delivered no PCM" : "unframed ADTS input delivered no PCM";
        if (!layout_kept)
            return "the host's stereo layout was not taken";
        if (!pcm_ok)
            return "the PCM is not the null core's frame packed to 16 bits";
    }
    return nullptr;
}

const char *check_packing()
{
    // The packing benchmark's reorder really reorders.
    DecoderInstance *d = make_pack_decoder(true);
    std::vector<int32_t> buf(6 * 1024);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<int32_t>(i);
    uint32_t map[AACD_MAX_REORDER_CHANNELS];
    sample_32_to_16(buf.data(), reinterpret_cast<int16_t *>(buf.data()), 1024, 6,
                    aacd_packing_order(&d->output_format, 6, map));
    const int16_t *p = reinterpret_cast<const int16_t *>(buf.data());
    // WAV order 1 2 7 6 4 5 from core order 7 1 2 4 5 6: map 1 2 0 5 3 4.
    const bool reordered = d->output_format.layout_from_table == 1 && p[0] == 1 && p[1] == 2 &&
                           p[2] == 0 && p[3] == 5 && p[4] == 3 && p[5] == 4 && p[6] == 7;
    AACDecDelete(d);
    return reordered ? nullptr : "6-channel packing into WAV order did not reorder";
}

}  // namespace bench
