/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* Input caps the element can decode: profile, object type and channels. */
#include "aacd_gst_caps.h"

#include <gst/base/gstbitreader.h>
#include <string.h>

/* Channels by channelConfiguration (ISO/IEC 14496-3 table 1.19); 0 for
 * a PCE (0) and for the reserved values. */
static const guint8 channels_of_config[16] = {
  0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8, 0
};

/* An object type takes 5 bits, and the value 31 is an escape: 6 more bits follow and are added to
   32, so 31 then 7 gives 39. aot is written only on success. */
static gboolean
read_object_type (GstBitReader * br, guint * aot)
{
  guint8 v = 0;
  if (!gst_bit_reader_get_bits_uint8 (br, &v, 5))
    return FALSE;
  if (v == 31) {
    guint8 ext = 0;
    if (!gst_bit_reader_get_bits_uint8 (br, &ext, 6))
      return FALSE;
    *aot = 32u + ext;
  } else {
    *aot = v;
  }
  return TRUE;
}

/* Moves past a sampling rate without keeping it. Index 15 means that the rate itself follows in 24
   bits, which must be skipped too or the fields after it would be read from the wrong bits. */
static gboolean
skip_rate (GstBitReader * br)
{
  guint8 index = 0;
  if (!gst_bit_reader_get_bits_uint8 (br, &index, 4))
    return FALSE;
  return index != 15 || gst_bit_reader_skip (br, 24);
}

gboolean
aacd_gst_parse_asc (const guint8 * data, gsize size, AacdGstAsc * asc)
{
  GstBitReader br;
  guint8 config = 0;
  guint aot = 0;

  /* Cleared first, so a config cut short leaves object_type at 0 even when the channel fields were
     already filled in. */
  memset (asc, 0, sizeof *asc);
  gst_bit_reader_init (&br, data, (guint) MIN (size, (gsize) G_MAXUINT));
  if (!read_object_type (&br, &aot) || !skip_rate (&br)
      || !gst_bit_reader_get_bits_uint8 (&br, &config, 4))
    return FALSE;
  /* Four bits give 0 to 15, so the index stays inside the 16-entry table. The bytes 0x12 0x10 read
     as object type 2, rate index 4, configuration 2: two channels. */
  asc->channel_config = config;
  asc->channels = channels_of_config[config];
  /* Explicit SBR / PS signalling: the extension's rate, then the object
   * type of the core coder that carries it. */
  if (aot == 5 || aot == 29) {
    asc->sbr = TRUE;
    /* The second read replaces 5 or 29 in aot, so object_type names the core coder. */
    if (!skip_rate (&br) || !read_object_type (&br, &aot))
      return FALSE;
  }
  asc->object_type = aot;
  return TRUE;
}

static const gchar *
object_type_name (guint aot)
{
  switch (aot) {
    case 1: return "AAC Main";
    case 3: return "AAC SSR";
    case 4: return "AAC LTP";
    case 17: return "ER AAC LC";
    case 23: return "ER AAC LD";
    case 39: return "ER AAC ELD";
    case 42: return "USAC";
    default: return "this object type";
  }
}

static gboolean
refuse (gchar ** why, const gchar * format, ...) G_GNUC_PRINTF (2, 3);

/* The result is FALSE in every case, so a caller can set the reason and return in one statement. */
static gboolean
refuse (gchar ** why, const gchar * format, ...)
{
  if (why != NULL) {
    va_list args;
    va_start (args, format);
    *why = g_strdup_vprintf (format, args);
    va_end (args);
  }
  return FALSE;
}

gboolean
aacd_gst_caps_decodable (const GstStructure * s, gchar ** why)
{
  static const gchar *profiles[] = { "lc", "he-aac-v1", "he-aac-v2" };
  const gchar *profile = gst_structure_get_string (s, "profile");
  const GValue *cd = gst_structure_get_value (s, "codec_data");
  gint channels = 0;

  if (why != NULL)
    *why = NULL;
  if (profile != NULL && g_strcmp0 (gst_structure_get_string (s, "stream-format"), "adif") != 0) {
    gboolean known = FALSE;
    for (guint i = 0; i < G_N_ELEMENTS (profiles); i++)
      known = known || strcmp (profile, profiles[i]) == 0;
    if (!known)
      return refuse (why, "profile %s is not decoded, only AAC LC and HE-AAC", profile);
  }
  /* Absent channels, or a range instead of one integer, make the getter fail and skip this check. */
  if (gst_structure_get_int (s, "channels", &channels)
      && (channels < 1 || channels > AACD_GST_MAX_DECODED_CHANNELS))
    return refuse (why, "%d channels are not decoded, only 1 to %d", channels,
        AACD_GST_MAX_DECODED_CHANNELS);

  if (cd != NULL && G_VALUE_HOLDS (cd, GST_TYPE_BUFFER)) {
    GstBuffer *buf = gst_value_get_buffer (cd);
    GstMapInfo map;
    AacdGstAsc asc;
    gboolean parsed;

    if (buf == NULL || !gst_buffer_map (buf, &map, GST_MAP_READ))
      return refuse (why, "codec_data cannot be read");
    parsed = aacd_gst_parse_asc (map.data, map.size, &asc);
    /* asc holds plain values, so the buffer can be unmapped before the checks and no refusal below
       leaves it mapped. */
    gst_buffer_unmap (buf, &map);
    if (!parsed)
      return refuse (why, "codec_data is too short for an AudioSpecificConfig");
    if (asc.object_type != 2)
      return refuse (why, "codec_data announces %s (object type %u), not AAC LC",
          object_type_name (asc.object_type), asc.object_type);
    /* Configuration 0 passes, since its channel count is not known here; 9 maps to 0 channels and
       is refused. */
    if (asc.channel_config != 0 && asc.channels == 0)
      return refuse (why, "codec_data announces reserved channel configuration %u",
          asc.channel_config);
    /* Configuration 7 stands for 8 channels and is refused here, even if the caps state no
       channels. */
    if (asc.channels > AACD_GST_MAX_DECODED_CHANNELS)
      return refuse (why, "codec_data announces %u channels, only 1 to %d are decoded",
          asc.channels, AACD_GST_MAX_DECODED_CHANNELS);
  }
  return TRUE;
}
