// SPDX-License-Identifier: GPL-2.0-or-later
// Many samples per step with the machine's vector unit (on x86 AVX2 or
// SSE4.1 when the CPU has it, SSE2 otherwise), then one at a time.
#include "pcm_widen.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <immintrin.h>
#endif

namespace core {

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
#endif

void pcm_widen(const int16_t *in, int32_t *out, size_t count)
{
    size_t i = 0;
#if defined(__aarch64__)
    // Pointer-stepped, 32 samples per step: one four-register load, eight
    // lengthenings and two four-register stores.
    i = count & ~static_cast<size_t>(31);
    const int16_t *src = in;
    const int16_t *const end = in + i;
    int32_t *dst = out;
    while (src != end) {
        const int16x8x4_t a = vld1q_s16_x4(src);
        int32x4x4_t w;
        w.val[0] = vmovl_s16(vget_low_s16(a.val[0]));
        w.val[1] = vmovl_high_s16(a.val[0]);
        w.val[2] = vmovl_s16(vget_low_s16(a.val[1]));
        w.val[3] = vmovl_high_s16(a.val[1]);
        vst1q_s32_x4(dst, w);
        w.val[0] = vmovl_s16(vget_low_s16(a.val[2]));
        w.val[1] = vmovl_high_s16(a.val[2]);
        w.val[2] = vmovl_s16(vget_low_s16(a.val[3]));
        w.val[3] = vmovl_high_s16(a.val[3]);
        vst1q_s32_x4(dst + 16, w);
        src += 32;
        dst += 32;
    }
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

}  // namespace core
