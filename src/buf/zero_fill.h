// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Zero-filling large blocks without making them resident.
 *
 * The core's memory blocks are zero-filled when a stream starts and again on
 * every reset, but a decoder uses only part of them (a stereo LC stream a
 * tenth of the worst-case block). A plain memset writes every page, so
 * every page becomes private memory of the process for the instance's
 * life. Memory fresh from the kernel already reads as zero and, until it is
 * written, costs nothing: the kernel maps its one shared zero page there.
 * So the fill looks before it writes, one 4 KiB piece at a time, and writes
 * only the pieces that hold a non-zero byte. The result is the same as
 * memset's; a block from a recycled heap costs one extra read of the pieces
 * that were in use.
 *
 * Under Valgrind the fill is a plain memset, so that memcheck sees every
 * byte written rather than a decision taken on the host allocator's
 * undefined bytes.
 */
#ifndef AACD_ZERO_FILL_H
#define AACD_ZERO_FILL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the `size` bytes at `block` zero; null or 0 does nothing. */
void aacd_zero_fill(void *block, size_t size);

#ifdef __cplusplus
}
#endif

#endif
