/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * aacd_gst_caps.h - what the element decodes, judged from input caps.
 *
 * The element decodes MPEG-2 and MPEG-4 AAC LC, with or without its SBR and
 * parametric-stereo extensions (HE-AAC, HE-AAC v2), in ADTS, ADIF or raw
 * frames, with one to six channels. Caps that state anything else (a Main,
 * SSR or LTP profile, an AudioSpecificConfig of another object type, more
 * than six channels) are refused before any data flows, so that decodebin
 * and playbin pick another decoder. Caps that state less (no profile, no
 * channels, no codec_data) are accepted: the library judges the stream
 * itself once it sees it.
 */
#ifndef AACD_GST_CAPS_H
#define AACD_GST_CAPS_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* The sink pad template's caps, as a string. ADIF states no profile here:
 * aacparse (1.22) reads the LC of an ADIF header as "main", and the library
 * refuses any other profile itself when it reads the header. */
#define AACD_GST_SINK_CAPS \
  "audio/mpeg, mpegversion = (int) { 2, 4 }, " \
  "stream-format = (string) { adts, raw }, " \
  "profile = (string) { lc, he-aac-v1, he-aac-v2 }, " \
  "channels = (int) [ 1, 6 ]; " \
  "audio/mpeg, mpegversion = (int) { 2, 4 }, " \
  "stream-format = (string) adif, " \
  "channels = (int) [ 1, 6 ]"

#define AACD_GST_MAX_DECODED_CHANNELS 6

/* What an AudioSpecificConfig announces. */
typedef struct AacdGstAsc
{
  guint object_type;            /* of the core coder: 2 for LC, also under SBR/PS */
  gboolean sbr;                 /* object type 5 or 29 wraps the core coder */
  guint channel_config;         /* 0: the channels are given by a PCE */
  guint channels;               /* 0 when channel_config is 0 or reserved */
} AacdGstAsc;

/* Reads the leading fields of an AudioSpecificConfig. Returns FALSE when
 * the bytes end before the channel configuration (or before the core
 * object type under an SBR wrapper). */
gboolean aacd_gst_parse_asc (const guint8 * data, gsize size, AacdGstAsc * asc);

/* TRUE when the element can decode what the caps structure describes, as
 * far as the caps tell. Otherwise FALSE and, when why is not NULL, a
 * sentence saying what is refused (free with g_free). */
gboolean aacd_gst_caps_decodable (const GstStructure * s, gchar ** why);

G_END_DECLS

#endif /* AACD_GST_CAPS_H */
