// SPDX-License-Identifier: GPL-2.0-or-later
/* The element tests' shared set-up and tear-down: see fixture.h. */
#include "fixture.h"

#include <gst/check/gstcheck.h>
#include <stdarg.h>

// Pairs resources a test acquires with their destroy functions in one static array, and releases
// them in reverse. Most helpers build an object, such as an input, a run or a harness, then pass
// it through fixture_take, which appends it and returns the same pointer. fixture_setup must run
// first, since it creates the array. input_frames_buffer differs: its buffer belongs to the
// caller.
typedef struct Taken
{
  gpointer p;
  GDestroyNotify destroy;
} Taken;

/* What the running test has taken, in order. */
static GArray *taken;

void
fixture_setup (void)
{
  taken = g_array_new (FALSE, FALSE, sizeof (Taken));
}

void
fixture_teardown (void)
{
  // Reverse order lets a later entry depend on an earlier one: harness_bus's element reference
  // goes before the harness. The length is read once, so an entry appended by a destroy function
  // would not be visited.
  for (guint i = taken->len; i > 0; i--) {
    Taken *t = &g_array_index (taken, Taken, i - 1);
    t->destroy (t->p);
  }
  g_array_free (taken, TRUE);
  taken = NULL;
}

gpointer
fixture_take (gpointer p, GDestroyNotify destroy)
{
  Taken t = { p, destroy };
  // NULL is returned but not recorded, so destroy functions need no NULL check; a missing debug
  // text in pop_error simply stays NULL.
  if (p != NULL)
    g_array_append_val (taken, t);
  return p;
}

gchar *
fixture_printf (const gchar * format, ...)
{
  va_list args;
  gchar *s;
  va_start (args, format);
  s = g_strdup_vprintf (format, args);
  va_end (args);
  return fixture_take (s, g_free);
}

gboolean
pop_error (GstBus * bus, const gchar ** message, const gchar ** debug)
{
  // Does not wait, and discards messages of other types queued ahead of the error.
  GstMessage *msg = gst_bus_pop_filtered (bus, GST_MESSAGE_ERROR);
  GError *err = NULL;
  gchar *dbg = NULL;

  if (msg == NULL)
    return FALSE;
  gst_message_parse_error (msg, &err, &dbg);
  if (message != NULL)
    *message = fixture_take (g_strdup (err->message), g_free);
  if (debug != NULL)
    *debug = fixture_take (g_strdup (dbg), g_free);
  g_error_free (err);
  g_free (dbg);
  gst_message_unref (msg);
  return TRUE;
}

static void
element_free (gpointer p)
{
  // GStreamer requires the NULL state before an element's last reference goes.
  gst_element_set_state (p, GST_STATE_NULL);
  gst_object_unref (p);
}

GstElement *
fixture_element (const gchar * factory)
{
  GstElement *e = gst_element_factory_make (factory, NULL);
  fail_unless (e != NULL, "no element %s", factory);
  return fixture_take (e, element_free);
}

static void
input_free (gpointer p)
{
  Input *in = p;
  if (in->ref != NULL)
    g_bytes_unref (in->ref);
  if (in->frames != NULL)
    g_array_free (in->frames, TRUE);
  g_bytes_unref (in->bytes);
  g_free (in->path);
  g_free (in);
}

Input *
input_path (const gchar * path, guint what)
{
  // Zeroed, so frames and ref stay NULL when not asked for, which input_free checks.
  Input *in = g_new0 (Input, 1);
  in->path = g_strdup (path);
  in->bytes = read_file (path);
  if (what & INPUT_FRAMES)
    in->frames = adts_frames (in->bytes);
  if (what & INPUT_REF)
    in->ref = reference_pcm (path, 4096, &in->rate, &in->channels);
  // The flag includes INPUT_REF's bit, so the whole mask is compared: INPUT_REF alone gives 2 & 6
  // = 2, non-zero but not 6. This must follow reference_pcm, which fills in channels.
  if ((what & INPUT_REF_GST_ORDER) == INPUT_REF_GST_ORDER && in->channels == 6) {
    /* GStreamer order (FL FR FC LFE RL RR) from the core's 5.1 order
     * (C L R Ls Rs LFE). */
    static const guint core51_to_gst[6] = { 1, 2, 0, 5, 3, 4 };
    GBytes *p = permute_channels (in->ref, 6, core51_to_gst);
    g_bytes_unref (in->ref);
    in->ref = p;
  }
  return fixture_take (in, input_free);
}

Input *
input_stream (const gchar * name, guint what)
{
  gchar *path = stream_path (name);
  Input *in = input_path (path, what);
  g_free (path);
  return in;
}

Input *
input_fixture (const gchar * name, guint what)
{
  gchar *path = g_build_filename (g_getenv ("AACD_FIXTURES"), name, NULL);
  Input *in = input_path (path, what);
  g_free (path);
  return in;
}

GstBuffer *
input_frames_buffer (const Input * in, guint from, guint to, gboolean strip_headers)
{
  const AdtsFrame *f = &g_array_index (in->frames, AdtsFrame, from);
  const AdtsFrame *l = &g_array_index (in->frames, AdtsFrame, to);
  // A single frame at offset 700, length 300, header 7, when stripped, starts at 707 and has size
  // 1000 - 707 = 293.
  gsize start = f->offset + (strip_headers ? f->header : 0);
  GBytes *part = g_bytes_new_from_bytes (in->bytes, start, l->offset + l->length - start);
  // The buffer keeps the slice alive, and the slice the file's bytes, so the buffer may outlive
  // the Input.
  GstBuffer *b = gst_buffer_new_wrapped_bytes (part);
  g_bytes_unref (part);
  return b;
}

static void
run_free (gpointer p)
{
  Run *run = p;
  g_bytes_unref (run->pcm);
  samples_free (run->samples);
  run_result_clear (&run->r);
  g_free (run);
}

static Run *
run_taken (Run * run)
{
  // Needs samples already set by the collector.
  run->pcm = samples_concat (run->samples, 0, run->samples->len);
  return fixture_take (run, run_free);
}

Run *
run_collect (GstClockTime seek_to, const gchar * format, ...)
{
  Run *run = g_new0 (Run, 1);
  va_list args;
  gchar *desc;
  va_start (args, format);
  desc = g_strdup_vprintf (format, args);
  va_end (args);
  run->samples = collect_samples (desc, seek_to, &run->r);
  g_free (desc);
  return run_taken (run);
}

Run *
run_fed (const gchar * caps, GBytes * feed, gsize chunk)
{
  Run *run = g_new0 (Run, 1);
  run->samples = collect_fed (caps, feed, chunk, &run->r);
  return run_taken (run);
}

Run *
run_fed_desc (const gchar * description, GBytes * feed, gsize chunk)
{
  Run *run = g_new0 (Run, 1);
  run->samples = collect_fed_desc (description, feed, chunk, &run->r);
  return run_taken (run);
}

GstHarness *
harness_of (const gchar * element, const gchar * caps)
{
  GstHarness *h = gst_harness_new (element);
  gst_harness_set_src_caps_str (h, caps);
  gst_harness_play (h);
  return fixture_take (h, (GDestroyNotify) gst_harness_teardown);
}

GstHarness *
harness_with_caps (const gchar * caps)
{
  return harness_of ("aacddec", caps);
}

static void
element_drop_bus (gpointer p)
{
  GstElement *e = p;
  // A borrowed pointer, read before gst_element_set_bus clears the field and drops the element's
  // reference. The unref below gives up the reference that gst_bus_new returned in harness_bus.
  GstBus *bus = GST_ELEMENT_BUS (e);
  gst_element_set_bus (e, NULL);
  if (bus != NULL)
    gst_object_unref (bus);
  gst_object_unref (e);
}

GstBus *
harness_bus (GstHarness * h)
{
  GstBus *bus = gst_bus_new ();
  gst_element_set_bus (h->element, bus);
  /* The element keeps a reference of its own; this one goes with the bus
   * at teardown, before the harness. */
  fixture_take (gst_object_ref (h->element), element_drop_bus);
  return bus;
}

GBytes *
harness_pull_all (GstHarness * h)
{
  GByteArray *all = g_byte_array_new ();
  GstBuffer *b;
  // Returns NULL at once when nothing is queued, so the loop never waits; with no buffers the
  // result is an empty GBytes, not NULL.
  while ((b = gst_harness_try_pull (h)) != NULL) {
    GstMapInfo map;
    gst_buffer_map (b, &map, GST_MAP_READ);
    g_byte_array_append (all, map.data, (guint) map.size);
    gst_buffer_unmap (b, &map);
    gst_buffer_unref (b);
  }
  return fixture_take (g_byte_array_free_to_bytes (all), (GDestroyNotify) g_bytes_unref);
}
