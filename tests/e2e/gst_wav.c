/* SPDX-License-Identifier: GPL-2.0-or-later */
/*
 * gst_wav: decodes a file with the aacddec element and writes what it
 * delivers through wavenc, so that a test can look at the element's
 * channels as a WAV file; prints the channel mask of the element's output
 * caps (GStreamer's positions, 0 when the channels are unpositioned).
 *
 *   gst_wav IN OUT.wav mp4     filesrc ! qtdemux ! aacddec ! wavenc
 *   gst_wav IN OUT.wav CAPS    the file's bytes pushed from an appsrc with
 *                              CAPS, in time format (aacparse cannot frame
 *                              every stream: not ADTS with a PCE)
 * prints: channels=N gst-mask=0xM
 * Exit 0 after EOS, 1 on a pipeline error, 2 on bad use.
 */
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <stdio.h>
#include <string.h>

static GstPadProbeReturn
on_caps (GstPad * pad, GstPadProbeInfo * info, gpointer user)
{
  GstEvent *ev = GST_PAD_PROBE_INFO_EVENT (info);
  (void) pad;
  if (GST_EVENT_TYPE (ev) == GST_EVENT_CAPS) {
    GstCaps *caps;
    GstAudioInfo ai;
    guint64 mask = 0;
    gst_event_parse_caps (ev, &caps);
    if (gst_audio_info_from_caps (&ai, caps)) {
      if (!(GST_AUDIO_INFO_FLAGS (&ai) & GST_AUDIO_FLAG_UNPOSITIONED))
        gst_audio_channel_positions_to_mask (ai.position, GST_AUDIO_INFO_CHANNELS (&ai), FALSE, &mask);
      g_snprintf ((gchar *) user, 64, "channels=%d gst-mask=0x%" G_GINT64_MODIFIER "x",
          GST_AUDIO_INFO_CHANNELS (&ai), mask);
    }
  }
  return GST_PAD_PROBE_OK;
}

int
main (int argc, char **argv)
{
  gchar *desc, *bytes = NULL, caps_text[64] = "";
  gsize size = 0;
  GstElement *pipe, *dec;
  GstPad *src;
  GstMessage *msg;
  gboolean mp4, ok;

  gst_init (&argc, &argv);
  if (argc != 4) {
    fprintf (stderr, "usage: gst_wav IN OUT.wav mp4|CAPS\n");
    return 2;
  }
  mp4 = strcmp (argv[3], "mp4") == 0;
  if (mp4)
    desc = g_strdup_printf ("filesrc location=\"%s\" ! qtdemux ! aacddec name=dec ! wavenc ! "
        "filesink location=\"%s\"", argv[1], argv[2]);
  else
    desc = g_strdup_printf ("appsrc name=src format=time caps=\"%s\" ! aacddec name=dec ! wavenc ! "
        "filesink location=\"%s\"", argv[3], argv[2]);
  pipe = gst_parse_launch (desc, NULL);
  g_free (desc);
  if (pipe == NULL) {
    fprintf (stderr, "gst_wav: no pipeline (is aacddec on GST_PLUGIN_PATH?)\n");
    return 1;
  }
  dec = gst_bin_get_by_name (GST_BIN (pipe), "dec");
  src = gst_element_get_static_pad (dec, "src");
  gst_pad_add_probe (src, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, on_caps, caps_text, NULL);
  gst_object_unref (src);
  gst_object_unref (dec);
  gst_element_set_state (pipe, GST_STATE_PLAYING);
  if (!mp4) {
    GstElement *app = gst_bin_get_by_name (GST_BIN (pipe), "src");
    if (!g_file_get_contents (argv[1], &bytes, &size, NULL)) {
      fprintf (stderr, "gst_wav: cannot read %s\n", argv[1]);
      return 1;
    }
    /* In pieces of 1500 bytes, cut anywhere, as a network source would. */
    for (gsize at = 0; at < size; at += 1500) {
      gsize n = size - at < 1500 ? size - at : 1500;
      gst_app_src_push_buffer (GST_APP_SRC (app), gst_buffer_new_memdup (bytes + at, n));
    }
    gst_app_src_end_of_stream (GST_APP_SRC (app));
    gst_object_unref (app);
  }
  msg = gst_bus_timed_pop_filtered (GST_ELEMENT_BUS (pipe), 60 * GST_SECOND,
      GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  ok = msg != NULL && GST_MESSAGE_TYPE (msg) == GST_MESSAGE_EOS;
  if (msg != NULL && !ok) {
    GError *err = NULL;
    gst_message_parse_error (msg, &err, NULL);
    fprintf (stderr, "gst_wav: %s\n", err->message);
    g_error_free (err);
  } else if (msg == NULL) {
    fprintf (stderr, "gst_wav: no end of stream within 60 s\n");
  }
  if (msg != NULL)
    gst_message_unref (msg);
  gst_element_set_state (pipe, GST_STATE_NULL);
  gst_object_unref (pipe);
  g_free (bytes);
  if (ok)
    printf ("%s\n", caps_text);
  return ok ? 0 : 1;
}
