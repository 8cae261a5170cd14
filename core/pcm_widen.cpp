// Sixteen samples per step with the machine's vector unit, then one at a time.
#include "pcm_widen.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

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
#elif defined(__SSE2__)
    // Each 16-bit sample goes into the high half of a 32-bit lane; an
    // arithmetic shift brings it down with its sign.
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_srai_epi32(_mm_unpacklo_epi16(zero, a), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4), _mm_srai_epi32(_mm_unpackhi_epi16(zero, a), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_srai_epi32(_mm_unpacklo_epi16(zero, b), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 12),
                         _mm_srai_epi32(_mm_unpackhi_epi16(zero, b), 16));
    }
#endif
    for (; i < count; ++i)
        out[i] = in[i];
}

}  // namespace core
