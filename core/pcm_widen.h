// SPDX-License-Identifier: GPL-2.0-or-later
// FAAD2's 16-bit samples widened to the 32-bit samples the core delivers.
#ifndef AACD_CORE_PCM_WIDEN_H
#define AACD_CORE_PCM_WIDEN_H

#include <cstddef>
#include <cstdint>

namespace aacd_core {

// out[i] = in[i] for i < count, sign-extended. The buffers do not overlap.
// Kept out of line so that the loop is compiled on its own, not inside
// aacd_decode_frame, whose setjmp makes the compiler keep values in memory.
void pcm_widen(const int16_t *in, int32_t *out, size_t count);

// out[i] = in[2 * i] for i < count, sign-extended: the first channel of
// interleaved pairs. FAAD2 decodes a mono stream as two equal channels (a
// parametric stereo part may begin at any frame); this takes one of them
// back in one pass. The buffers do not overlap.
void pcm_widen_first_of_pairs(const int16_t *in, int32_t *out, size_t count);

#if defined(__x86_64__)
// The x86 loops pcm_widen chooses between by the CPU, here so that the
// tests can check each: they widen the first count & ~15 samples and return
// that number. pcm_widen_avx2 needs a CPU with AVX2, pcm_widen_sse41 one
// with SSE4.1.
size_t pcm_widen_avx2(const int16_t *in, int32_t *out, size_t count);
size_t pcm_widen_sse41(const int16_t *in, int32_t *out, size_t count);
size_t pcm_widen_sse2(const int16_t *in, int32_t *out, size_t count);
// Likewise for pcm_widen_first_of_pairs: the first count & ~15 samples.
size_t pcm_widen_pairs_avx2(const int16_t *in, int32_t *out, size_t count);
size_t pcm_widen_pairs_sse2(const int16_t *in, int32_t *out, size_t count);
#endif

}  // namespace aacd_core

#endif
