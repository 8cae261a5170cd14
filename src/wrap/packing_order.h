// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The channel order a decoded frame is packed in: the host's layout when
 * it chose one (output_format.layout_from_table 1) and it can be honoured,
 * otherwise the core's own order.
 */
#ifndef AACD_PACKING_ORDER_H
#define AACD_PACKING_ORDER_H

#include <stdint.h>

#include "aacd_host.h"
#include "dec/pcm_pack.h"
#include "instance.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The position map for sample_32_to_16, built in map, or null for the
 * core's order. With layout_from_table 1 and a layout that cannot be
 * honoured (no built-in layout for the count, or a code the built-in
 * layout lacks) the flag is cleared and the result is null. Flag values
 * other than 1 are left alone and give null. */
const uint32_t *aacd_packing_order(OutputFormat *format, uint32_t channels,
                              uint32_t map[AACD_MAX_REORDER_CHANNELS]);

/* The same against the order the core delivered the frame in (null: none). */
const uint32_t *aacd_packing_order_from(OutputFormat *format, const int32_t *core_order, uint32_t channels,
                                   uint32_t map[AACD_MAX_REORDER_CHANNELS]);

/* aacd_packing_order_from for the instance's output format and the core's order
 * of the frame (aacd_core_channel_order), the map kept in the
 * instance from one frame to the next: built again only when the channel
 * count, the host's layout codes or the core's order differ from the last
 * frame's. */
const uint32_t *aacd_instance_packing_order(DecoderInstance *inst, uint32_t channels);

#ifdef __cplusplus
}
#endif

#endif /* AACD_PACKING_ORDER_H */
