// SPDX-License-Identifier: GPL-2.0-or-later
// Many samples per step with the machine's vector unit (on x86 AVX2 or
// SSE4.1 when the CPU has it, SSE2 otherwise), then one at a time.
#include "pcm_widen.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <immintrin.h>
#endif

namespace aacd_core {

#if defined(__x86_64__)
// PMOVSXWD sign-extends four samples straight from memory.
__attribute__((target("sse4.1"))) static inline void widen4_sse41(const int16_t *in, int32_t *out)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in))));
}

// Pointer-stepped, 32 samples per step while they last, then 16: the loop's
// own counting stays a small share.
__attribute__((target("sse4.1"))) size_t pcm_widen_sse41(const int16_t *in, int32_t *out, size_t count)
{
    const int16_t *const end32 = in + (count & ~static_cast<size_t>(31));
    while (in != end32) {
        widen4_sse41(in, out);
        widen4_sse41(in + 4, out + 4);
        widen4_sse41(in + 8, out + 8);
        widen4_sse41(in + 12, out + 12);
        widen4_sse41(in + 16, out + 16);
        widen4_sse41(in + 20, out + 20);
        widen4_sse41(in + 24, out + 24);
        widen4_sse41(in + 28, out + 28);
        in += 32;
        out += 32;
    }
    if ((count & 16) != 0) {
        widen4_sse41(in, out);
        widen4_sse41(in + 4, out + 4);
        widen4_sse41(in + 8, out + 8);
        widen4_sse41(in + 12, out + 12);
    }
    return count & ~static_cast<size_t>(15);
}

// VPMOVSXWD sign-extends eight samples straight from memory.
__attribute__((target("avx2"))) static inline void widen8_avx2(const int16_t *in, int32_t *out)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in))));
}

__attribute__((target("avx2"))) size_t pcm_widen_avx2(const int16_t *in, int32_t *out, size_t count)
{
    const int16_t *const end32 = in + (count & ~static_cast<size_t>(31));
    while (in != end32) {
        widen8_avx2(in, out);
        widen8_avx2(in + 8, out + 8);
        widen8_avx2(in + 16, out + 16);
        widen8_avx2(in + 24, out + 24);
        in += 32;
        out += 32;
    }
    if ((count & 16) != 0) {
        widen8_avx2(in, out);
        widen8_avx2(in + 8, out + 8);
    }
    return count & ~static_cast<size_t>(15);
}

// Each 16-bit sample goes into the high half of a 32-bit lane; an
// arithmetic shift brings it down with its sign.
size_t pcm_widen_sse2(const int16_t *in, int32_t *out, size_t count)
{
    const size_t n = count & ~static_cast<size_t>(15);
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_srai_epi32(_mm_unpacklo_epi16(zero, a), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4), _mm_srai_epi32(_mm_unpackhi_epi16(zero, a), 16));
    }
    return n;
}

// VPMADDWD multiplies each pair by (1, 0) and adds the two products: the
// first sample, sign-extended to 32 bits, exactly. It takes the samples
// straight from memory, so eight of them cost two instructions (the
// multiply and the store).
__attribute__((target("avx2"))) static inline void widen_pairs8_avx2(const int16_t *in, int32_t *out,
                                                                     __m256i first)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_madd_epi16(first, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in))));
}

__attribute__((target("avx2"))) size_t pcm_widen_pairs_avx2(const int16_t *in, int32_t *out, size_t count)
{
    const __m256i first = _mm256_set1_epi32(1);
    const int16_t *const end32 = in + 2 * (count & ~static_cast<size_t>(31));
    while (in != end32) {
        widen_pairs8_avx2(in, out, first);
        widen_pairs8_avx2(in + 16, out + 8, first);
        widen_pairs8_avx2(in + 32, out + 16, first);
        widen_pairs8_avx2(in + 48, out + 24, first);
        in += 64;
        out += 32;
    }
    if ((count & 16) != 0) {
        widen_pairs8_avx2(in, out, first);
        widen_pairs8_avx2(in + 16, out + 8, first);
    }
    return count & ~static_cast<size_t>(15);
}

size_t pcm_widen_pairs_sse2(const int16_t *in, int32_t *out, size_t count)
{
    const size_t n = count & ~static_cast<size_t>(15);
    for (size_t i = 0; i < n; i += 4) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_madd_epi16(pairs, _mm_set1_epi32(1)));
    }
    return n;
}
#endif

#if defined(__aarch64__)
// 64 samples a step: two four-register loads, sixteen lengthenings, four
// four-register stores, the compare and the branch, pointers
// post-incremented (24 instructions). `end` is where `src` stops.
static inline void widen64_a64(const int16_t *src, int32_t *dst, const int16_t *end)
{
    asm volatile(
        "1:\n\t"
        "ld1 {v0.8h, v1.8h, v2.8h, v3.8h}, [%[src]], #64\n\t"
        "ld1 {v4.8h, v5.8h, v6.8h, v7.8h}, [%[src]], #64\n\t"
        "sxtl v16.4s, v0.4h\n\t"
        "sxtl2 v17.4s, v0.8h\n\t"
        "sxtl v18.4s, v1.4h\n\t"
        "sxtl2 v19.4s, v1.8h\n\t"
        "sxtl v20.4s, v2.4h\n\t"
        "sxtl2 v21.4s, v2.8h\n\t"
        "sxtl v22.4s, v3.4h\n\t"
        "sxtl2 v23.4s, v3.8h\n\t"
        "sxtl v24.4s, v4.4h\n\t"
        "sxtl2 v25.4s, v4.8h\n\t"
        "sxtl v26.4s, v5.4h\n\t"
        "sxtl2 v27.4s, v5.8h\n\t"
        "sxtl v28.4s, v6.4h\n\t"
        "sxtl2 v29.4s, v6.8h\n\t"
        "sxtl v30.4s, v7.4h\n\t"
        "sxtl2 v31.4s, v7.8h\n\t"
        "st1 {v16.4s, v17.4s, v18.4s, v19.4s}, [%[dst]], #64\n\t"
        "st1 {v20.4s, v21.4s, v22.4s, v23.4s}, [%[dst]], #64\n\t"
        "st1 {v24.4s, v25.4s, v26.4s, v27.4s}, [%[dst]], #64\n\t"
        "st1 {v28.4s, v29.4s, v30.4s, v31.4s}, [%[dst]], #64\n\t"
        "cmp %[src], %[end]\n\t"
        "b.ne 1b"
        : [src] "+r"(src), [dst] "+r"(dst)
        : [end] "r"(end)
        : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23",
          "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31", "cc", "memory");
}

// The first samples of 64 pairs, from pair `dst - out` on. The 32-bit word
// that starts one sample before a pair holds the pair's first sample in its
// high half (and the previous pair's second in its low half), so an
// arithmetic shift right by 16 gives that sample sign-extended, with no
// deinterleaving: per 64 samples four four-register loads, sixteen shifts,
// four stores (24 instructions, 26 with the loop, where LD2 and
// lengthening take 32). `src` is the pair's first sample less one.
static inline void first_of_pairs64_a64(const int16_t *src, int32_t *dst, const int32_t *end)
{
    asm volatile(
        "1:\n\t"
        "ld1 {v0.4s, v1.4s, v2.4s, v3.4s}, [%[src]], #64\n\t"
        "ld1 {v4.4s, v5.4s, v6.4s, v7.4s}, [%[src]], #64\n\t"
        "ld1 {v16.4s, v17.4s, v18.4s, v19.4s}, [%[src]], #64\n\t"
        "ld1 {v20.4s, v21.4s, v22.4s, v23.4s}, [%[src]], #64\n\t"
        "sshr v0.4s, v0.4s, #16\n\t"
        "sshr v1.4s, v1.4s, #16\n\t"
        "sshr v2.4s, v2.4s, #16\n\t"
        "sshr v3.4s, v3.4s, #16\n\t"
        "sshr v4.4s, v4.4s, #16\n\t"
        "sshr v5.4s, v5.4s, #16\n\t"
        "sshr v6.4s, v6.4s, #16\n\t"
        "sshr v7.4s, v7.4s, #16\n\t"
        "sshr v16.4s, v16.4s, #16\n\t"
        "sshr v17.4s, v17.4s, #16\n\t"
        "sshr v18.4s, v18.4s, #16\n\t"
        "sshr v19.4s, v19.4s, #16\n\t"
        "sshr v20.4s, v20.4s, #16\n\t"
        "sshr v21.4s, v21.4s, #16\n\t"
        "sshr v22.4s, v22.4s, #16\n\t"
        "sshr v23.4s, v23.4s, #16\n\t"
        "st1 {v0.4s, v1.4s, v2.4s, v3.4s}, [%[dst]], #64\n\t"
        "st1 {v4.4s, v5.4s, v6.4s, v7.4s}, [%[dst]], #64\n\t"
        "st1 {v16.4s, v17.4s, v18.4s, v19.4s}, [%[dst]], #64\n\t"
        "st1 {v20.4s, v21.4s, v22.4s, v23.4s}, [%[dst]], #64\n\t"
        "cmp %[dst], %[end]\n\t"
        "b.ne 1b"
        : [src] "+r"(src), [dst] "+r"(dst)
        : [end] "r"(end)
        : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23",
          "cc", "memory");
}
#endif

void pcm_widen(const int16_t *in, int32_t *out, size_t count)
{
    size_t i = 0;
#if defined(__aarch64__)
    // A frame is a whole number of steps (1024 or 960 samples a channel);
    // other counts end in the loop below.
    i = count & ~static_cast<size_t>(63);
    if (i != 0)
        widen64_a64(in, out, in + i);
#elif defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        i = pcm_widen_avx2(in, out, count);
    else if (__builtin_cpu_supports("sse4.1"))
        i = pcm_widen_sse41(in, out, count);
    else
        i = pcm_widen_sse2(in, out, count);
#endif
    for (; i < count; ++i)
        out[i] = in[i];
}

void pcm_widen_first_of_pairs(const int16_t *in, int32_t *out, size_t count)
{
    size_t i = 0;
#if defined(__aarch64__)
    if (count > 64) {
        // Pair 0 has no sample before it; pairs 1 to count - 1 go 64 at a
        // time, the last 64 of them once more when the count is not a
        // whole number of steps (the same values written again).
        out[0] = in[0];
        const size_t steps = (count - 1) / 64;
        first_of_pairs64_a64(in + 1, out + 1, out + 1 + 64 * steps);
        if ((count - 1) % 64 != 0)
            first_of_pairs64_a64(in + 2 * (count - 64) - 1, out + count - 64, out + count);
        return;
    }
    // Up to 64 samples: LD2 splits pairs into two registers as it loads; per
    // 32 samples four loads, eight lengthenings, two four-register stores
    // and the loop's compare and branch, all pointers post-incremented (16
    // instructions, where GCC 12's code for the same intrinsics took 23).
    i = count & ~static_cast<size_t>(31);
    if (i != 0) {
        const int16_t *src = in;
        int32_t *dst = out;
        asm volatile(
            "1:\n\t"
            "ld2 {v0.8h, v1.8h}, [%[src]], #32\n\t"
            "ld2 {v2.8h, v3.8h}, [%[src]], #32\n\t"
            "ld2 {v4.8h, v5.8h}, [%[src]], #32\n\t"
            "ld2 {v6.8h, v7.8h}, [%[src]], #32\n\t"
            "sxtl v16.4s, v0.4h\n\t"
            "sxtl2 v17.4s, v0.8h\n\t"
            "sxtl v18.4s, v2.4h\n\t"
            "sxtl2 v19.4s, v2.8h\n\t"
            "sxtl v20.4s, v4.4h\n\t"
            "sxtl2 v21.4s, v4.8h\n\t"
            "sxtl v22.4s, v6.4h\n\t"
            "sxtl2 v23.4s, v6.8h\n\t"
            "st1 {v16.4s, v17.4s, v18.4s, v19.4s}, [%[dst]], #64\n\t"
            "st1 {v20.4s, v21.4s, v22.4s, v23.4s}, [%[dst]], #64\n\t"
            "cmp %[src], %[end]\n\t"
            "b.ne 1b"
            : [src] "+r"(src), [dst] "+r"(dst)
            : [end] "r"(in + 2 * i)
            : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21", "v22",
              "v23", "cc", "memory");
    }
#elif defined(__x86_64__)
    i = __builtin_cpu_supports("avx2") ? pcm_widen_pairs_avx2(in, out, count) : pcm_widen_pairs_sse2(in, out, count);
#endif
    for (; i < count; ++i)
        out[i] = in[2 * i];
}

}  // namespace aacd_core
