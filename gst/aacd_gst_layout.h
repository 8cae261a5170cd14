// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * aacd_gst_layout.h - the library's channel position codes as GStreamer
 * channel positions.
 *
 * The library describes each channel with a small integer code. This module
 * gives those codes their meaning for GStreamer, holds the channel order in
 * which the library delivers PCM when no host layout applies (the core's
 * order), and builds the channel tables the element hands to the library so
 * that, for one to six channels, the PCM already arrives in GStreamer's
 * order.
 *
 * The codes are aacd_host.h's CHANNEL_POS_*. A layout without
 * FRONT_LEFT / FRONT_RIGHT has no separate main front pair, so its outermost
 * pair (SIDE_LEFT / SIDE_RIGHT, else the pair beside the centre) is taken as
 * front left / right: the 4-channel layout is front center, front left,
 * front right, rear center.
 */
#ifndef AACD_GST_LAYOUT_H
#define AACD_GST_LAYOUT_H

#include <gst/audio/audio.h>

#include "aacd_host.h"

G_BEGIN_DECLS

#define AACD_GST_MAX_CHANNELS 8

/* The order in which the library delivers n channels when it does not
 * reorder them (n from 1 to 8); NULL for a count without one (7). */
const gint32 *aacd_gst_core_layout (guint n);

/* Maps n codes to GStreamer positions. Returns FALSE when a code is unknown,
 * repeated, or n is 0 or above 8; pos is then unspecified. One channel is
 * always GST_AUDIO_CHANNEL_POSITION_MONO. */
gboolean aacd_gst_codes_to_positions (const gint32 * codes, guint n,
    GstAudioChannelPosition * pos);

/* The element's channel tables: for 1 to 6 channels the core layout's codes
 * in GStreamer's canonical order, which the library can reorder into; no
 * layout for 7 and 8 channels (the element reorders those itself). count
 * covers up to 9 channels so that no count up to 9 is refused. The layouts
 * are constant and live for as long as the plugin is loaded. */
void aacd_gst_channel_tables (ChannelTables * tables);

G_END_DECLS

#endif /* AACD_GST_LAYOUT_H */
