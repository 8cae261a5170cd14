/*
 * PCM packing: the core's 32-bit samples become 16-bit samples (low 16
 * bits kept) in place, from the start of the buffer, reordered into the
 * host's layout when output_format.layout_from_table is set.
 */
#ifndef AACD_PCM_PACK_H
#define AACD_PCM_PACK_H

#include <stdint.h>

#include "aacd_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* core_order is the core's channel order for `channels` channels (null
 * when there is none); the host's layout is output_format->layout, and
 * layout_from_table is cleared when that layout cannot be honoured.
 * source and destination may be the same buffer (the usual case). */
void sample_32_to_16(OutputFormat *output_format, const int32_t *core_order, const int32_t *source,
                     int16_t *destination, uint32_t frame_samples, uint32_t channels);

#ifdef __cplusplus
}
#endif

#endif /* AACD_PCM_PACK_H */
