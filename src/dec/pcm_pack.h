// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * PCM packing: the core's 32-bit samples become 16-bit samples (low 16
 * bits kept) in place, from the start of the buffer, optionally reordered
 * group by group through a position map. Which map a frame gets (the
 * host's layout against the core's channel order) is the output format's
 * business, in src/wrap.
 */
#ifndef AACD_PCM_PACK_H
#define AACD_PCM_PACK_H

#include <stdint.h>

/* Largest channel count that can be reordered: the built-in layouts stop
 * at eight. */
#define AACD_MAX_REORDER_CHANNELS 8u

#ifdef __cplusplus
extern "C" {
#endif

/* Fills map[i], for i below channels, with the position in core_order of
 * the code at layout[i] (the first match). 1 when every code was found,
 * 0 when one was not (its entry is then left as it was). */
int32_t aacd_pcm_position_map(const int32_t *layout, const int32_t *core_order, uint32_t channels,
                         uint32_t *map);

/* Writes frame_samples * channels 16-bit samples from the start of
 * destination and nothing behind them. With map null (or the identity),
 * in the core's order; otherwise output sample j of each group is input
 * sample map[j] of that group, for 1 to 6 or 8 channels (other counts are
 * packed in order). source and destination may be the same buffer (the
 * usual case). */
void sample_32_to_16(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                     uint32_t channels, const uint32_t *map);

#if defined(__x86_64__)
/* The x86 in-order loops sample_32_to_16 chooses between by the CPU, here
 * so that the tests can check each: in place or not, they convert the first
 * total & ~15 samples and return that number. aacd_pcm_pack_avx2 needs a CPU
 * with AVX2, aacd_pcm_pack_ssse3 one with SSSE3. */
uint32_t aacd_pcm_pack_avx2(const int32_t *source, int16_t *destination, uint32_t total);
uint32_t aacd_pcm_pack_ssse3(const int32_t *source, int16_t *destination, uint32_t total);
uint32_t aacd_pcm_pack_sse2(const int32_t *source, int16_t *destination, uint32_t total);
/* The 6-channel reordering with AVX2 (a CPU with AVX2 only): the first
 * frame_samples & ~7 groups, in place or not; returns that number. */
uint32_t aacd_pcm_reorder6_avx2(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                           const uint32_t *map);
#endif

#if defined(__aarch64__)
/* The 6-channel reordering sample_32_to_16 uses on AArch64, here so that
 * the tests can check it alone: the first frame_samples & ~7 groups (whole
 * blocks of eight), in place or not; returns that number. */
uint32_t aacd_pcm_reorder6_neon(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                           const uint32_t *map);
#endif

#ifdef __cplusplus
}
#endif

#endif /* AACD_PCM_PACK_H */
