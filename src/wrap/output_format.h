// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Output format tracking: after each decoded frame the sample rate,
 * channel count and layout are compared with what the host was last told
 * and announced anew when they differ. Layouts come from the host's
 * channel tables, a host-stored output format, or the built-in table.
 */
#ifndef AACD_OUTPUT_FORMAT_H
#define AACD_OUTPUT_FORMAT_H

#include "aacd_host.h"

struct DecoderInstance;

#ifdef __cplusplus
extern "C" {
#endif

/* Built-in layouts by channel count 0..8, in the core's channel order;
 * null where there is none (0 and 7). */
extern const int32_t *const aacd_channel_layouts[9];

/* The order in which the core delivered the current frame's n channels:
 * the layout the core states for it (a layout given by a program config
 * element, 3 channels or more), else the built-in layout for n; null when
 * there is neither (7 channels, more than 8). */
const int32_t *aacd_core_channel_order(const struct DecoderInstance *inst, uint32_t n);

/* 1 when the host's channel tables let a frame of n channels through (no
 * tables, tables reaching n, or a host layout in force for n); 0 when
 * update_output_format would refuse it. Changes nothing. */
int aacd_channel_tables_reach(const struct DecoderInstance *inst, uint32_t n);

/* STATUS_OK, STATUS_FORMAT_CHANGED, or STATUS_STREAM_ERROR when the host's
 * channel tables do not reach the frame's channel count. */
StatusCode update_output_format(struct DecoderInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* AACD_OUTPUT_FORMAT_H */
