// SPDX-License-Identifier: LGPL-2.1-or-later
/* Channel position codes, the core's channel order and the channel tables. */
#include "aacd_gst_layout.h"

#include <string.h>

#include "aacd_host_loop.h"

static const gint32 core_1[] = CHANNEL_LAYOUT_CORE_1;
static const gint32 core_2[] = CHANNEL_LAYOUT_CORE_2;
static const gint32 core_3[] = CHANNEL_LAYOUT_CORE_3;
static const gint32 core_4[] = CHANNEL_LAYOUT_CORE_4;
static const gint32 core_5[] = CHANNEL_LAYOUT_CORE_5;
static const gint32 core_6[] = CHANNEL_LAYOUT_CORE_6;
static const gint32 core_8[] = CHANNEL_LAYOUT_CORE_8;

static const gint32 *const core_layouts[AACD_GST_MAX_CHANNELS + 1] = {
  NULL, core_1, core_2, core_3, core_4, core_5, core_6, NULL, core_8
};

const gint32 *
aacd_gst_core_layout (guint n)
{
  return n <= AACD_GST_MAX_CHANNELS ? core_layouts[n] : NULL;
}

gboolean
aacd_gst_codes_to_positions (const gint32 * codes, guint n, GstAudioChannelPosition * pos)
{
  /* GStreamer's positions for the host side's speakers, in their order. */
  static const GstAudioChannelPosition speaker_position[] = {
    GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT, GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER, GST_AUDIO_CHANNEL_POSITION_LFE1,
    GST_AUDIO_CHANNEL_POSITION_REAR_LEFT, GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT,
    GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    GST_AUDIO_CHANNEL_POSITION_REAR_CENTER, GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT,
    GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT
  };
  guint8 speaker[AACD_GST_MAX_CHANNELS];
  guint i;

  if (n == 0 || n > AACD_GST_MAX_CHANNELS)
    return FALSE;
  if (n == 1) {
    pos[0] = GST_AUDIO_CHANNEL_POSITION_MONO;
    return codes[0] == CHANNEL_POS_FRONT_CENTER || codes[0] == CHANNEL_POS_FRONT_MONO
        || codes[0] == CHANNEL_POS_FRONT_LEFT;
  }
  if (!aacd_host_speakers (codes, n, speaker))
    return FALSE;
  for (i = 0; i < n; i++)
    pos[i] = speaker_position[speaker[i]];
  return TRUE;
}

void
aacd_gst_channel_tables (ChannelTables * tables)
{
  memset (tables, 0, sizeof *tables);
  tables->count = 9;
  /* GStreamer's canonical order is speaker order; 7 and 8 channels are
   * left to the element. Checked against core_layouts by the element's
   * tests. */
  for (guint n = 1; n <= 6; n++)
    tables->layouts[n] = aacd_host_speaker_order_layout (n);
}
