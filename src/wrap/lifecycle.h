// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Instance lifecycle: create (record + staging buffer from the host's
 * Malloc, defaults, the core's version line on stdout), reset (staging
 * emptied; an initialised core re-initialised on its zeroed blocks) and
 * delete (every owned block back through Free, in a fixed order).
 * The operations themselves are declared in aacd_host.h.
 */
#ifndef AACD_LIFECYCLE_H
#define AACD_LIFECYCLE_H

#include "instance.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns every core memory block (entries 0..count-1, ascending) and
 * nulls its base. Used by delete and by a failed stream initialisation. */
void aacd_free_core_blocks(DecoderInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* AACD_LIFECYCLE_H */
