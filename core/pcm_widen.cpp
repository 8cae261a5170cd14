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
    for (; i + 16 <= count; i += 16) {
        const int16x8_t a = vld1q_s16(in + i);
        const int16x8_t b = vld1q_s16(in + i + 8);
        vst1q_s32(out + i, vmovl_s16(vget_low_s16(a)));
        vst1q_s32(out + i + 4, vmovl_high_s16(a));
        vst1q_s32(out + i + 8, vmovl_s16(vget_low_s16(b)));
        vst1q_s32(out + i + 12, vmovl_high_s16(b));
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
