// Sixteen samples per step with the machine's vector unit (on x86 SSE4.1
// when the CPU has it, SSE2 otherwise), then one at a time.
#include "pcm_widen.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <smmintrin.h>
#endif

namespace core {

#if defined(__x86_64__)
// PMOVSXWD sign-extends four samples straight from memory.
__attribute__((target("sse4.1"))) size_t pcm_widen_sse41(const int16_t *in, int32_t *out, size_t count)
{
    const size_t n = count & ~static_cast<size_t>(15);
    for (size_t i = 0; i < n; i += 16) {
        const __m128i *src = reinterpret_cast<const __m128i *>(in + i);
        __m128i *dst = reinterpret_cast<__m128i *>(out + i);
        _mm_storeu_si128(dst, _mm_cvtepi16_epi32(_mm_loadl_epi64(src)));
        _mm_storeu_si128(dst + 1, _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i + 4))));
        _mm_storeu_si128(dst + 2, _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i + 8))));
        _mm_storeu_si128(dst + 3, _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i + 12))));
    }
    return n;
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
    // Pointer-stepped: one two-register load, four lengthenings and one
    // four-register store per 16 samples.
    i = count & ~static_cast<size_t>(15);
    const int16_t *src = in;
    const int16_t *const end = in + i;
    int32_t *dst = out;
    while (src != end) {
        const int16x8x2_t a = vld1q_s16_x2(src);
        int32x4x4_t w;
        w.val[0] = vmovl_s16(vget_low_s16(a.val[0]));
        w.val[1] = vmovl_high_s16(a.val[0]);
        w.val[2] = vmovl_s16(vget_low_s16(a.val[1]));
        w.val[3] = vmovl_high_s16(a.val[1]);
        vst1q_s32_x4(dst, w);
        src += 16;
        dst += 16;
    }
#elif defined(__x86_64__)
    i = __builtin_cpu_supports("sse4.1") ? pcm_widen_sse41(in, out, count) : pcm_widen_sse2(in, out, count);
#endif
    for (; i < count; ++i)
        out[i] = in[i];
}

}  // namespace core
