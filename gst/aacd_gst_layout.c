/* Channel position codes, the core's channel order and the channel tables. */
#include "aacd_gst_layout.h"

#include <string.h>

static const gint32 core_1[] = { 7 };
static const gint32 core_2[] = { 1, 2 };
static const gint32 core_3[] = { 7, 1, 2 };
static const gint32 core_4[] = { 7, 8, 9, 3 };
static const gint32 core_5[] = { 7, 1, 2, 4, 5 };
static const gint32 core_6[] = { 7, 1, 2, 4, 5, 6 };
static const gint32 core_8[] = { 7, 8, 9, 10, 11, 4, 5, 6 };

static const gint32 *const core_layouts[AACD_GST_MAX_CHANNELS + 1] = {
  NULL, core_1, core_2, core_3, core_4, core_5, core_6, NULL, core_8
};

/* The same layouts in GStreamer's order (sorted by position), for the
 * channel tables. Checked against core_layouts by the element's tests. */
static const gint32 table_1[] = { 7 };
static const gint32 table_2[] = { 1, 2 };
static const gint32 table_3[] = { 1, 2, 7 };
static const gint32 table_4[] = { 8, 9, 7, 3 };
static const gint32 table_5[] = { 1, 2, 7, 4, 5 };
static const gint32 table_6[] = { 1, 2, 7, 6, 4, 5 };

const gint32 *
aacd_gst_core_layout (guint n)
{
  return n <= AACD_GST_MAX_CHANNELS ? core_layouts[n] : NULL;
}

static gboolean
has_code (const gint32 * codes, guint n, gint32 code)
{
  guint i;
  for (i = 0; i < n; i++)
    if (codes[i] == code)
      return TRUE;
  return FALSE;
}

gboolean
aacd_gst_codes_to_positions (const gint32 * codes, guint n, GstAudioChannelPosition * pos)
{
  gboolean main_pair = FALSE, wide_pair = FALSE;
  guint64 seen = 0;
  guint i;

  if (n == 0 || n > AACD_GST_MAX_CHANNELS)
    return FALSE;
  if (n == 1) {
    pos[0] = GST_AUDIO_CHANNEL_POSITION_MONO;
    return codes[0] == 7 || codes[0] == 1;
  }
  main_pair = has_code (codes, n, 1) || has_code (codes, n, 2);
  wide_pair = has_code (codes, n, 10) || has_code (codes, n, 11);

  for (i = 0; i < n; i++) {
    GstAudioChannelPosition p;
    switch (codes[i]) {
      case 1: p = GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT; break;
      case 2: p = GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT; break;
      case 3: p = GST_AUDIO_CHANNEL_POSITION_REAR_CENTER; break;
      case 4: p = GST_AUDIO_CHANNEL_POSITION_REAR_LEFT; break;
      case 5: p = GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT; break;
      case 6: p = GST_AUDIO_CHANNEL_POSITION_LFE1; break;
      case 7: p = GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER; break;
      case 8:
        p = (main_pair || wide_pair) ? GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER
            : GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
        break;
      case 9:
        p = (main_pair || wide_pair) ? GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER
            : GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
        break;
      case 10:
        p = main_pair ? GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT : GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
        break;
      case 11:
        p = main_pair ? GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT : GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
        break;
      default:
        return FALSE;
    }
    if (seen & (G_GUINT64_CONSTANT (1) << p))
      return FALSE;
    seen |= G_GUINT64_CONSTANT (1) << p;
    pos[i] = p;
  }
  return TRUE;
}

void
aacd_gst_channel_tables (ChannelTables * tables)
{
  memset (tables, 0, sizeof *tables);
  tables->count = 9;
  tables->layouts[1] = table_1;
  tables->layouts[2] = table_2;
  tables->layouts[3] = table_3;
  tables->layouts[4] = table_4;
  tables->layouts[5] = table_5;
  tables->layouts[6] = table_6;
}
