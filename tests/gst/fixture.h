// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * fixture.h - the set-up and tear-down shared by the element's tests.
 *
 * fixture_setup and fixture_teardown run around every test (a checked
 * fixture of the test case). What a test takes from the fixture (an input
 * file with its frames and reference PCM, a finished pipeline run, a
 * harness around aacddec, a bus on it, any block handed over) is the
 * fixture's: it is freed at teardown, the last taken first, so that a test
 * holds only what it checks.
 */
#ifndef AACD_GST_FIXTURE_H
#define AACD_GST_FIXTURE_H

#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include "test_util.h"

G_BEGIN_DECLS

void fixture_setup (void);
void fixture_teardown (void);

/* Hands p to the fixture, which frees it with destroy at teardown (p may
 * be NULL). Returns p. */
gpointer fixture_take (gpointer p, GDestroyNotify destroy);
/* A string the fixture frees. */
gchar *fixture_printf (const gchar * format, ...) G_GNUC_PRINTF (1, 2);

/* The next ERROR message on bus: FALSE when there is none; otherwise its
 * message and debug texts (the fixture's; either pointer may be NULL). */
gboolean pop_error (GstBus * bus, const gchar ** message, const gchar ** debug);

/* An element from factory, set to NULL and released at teardown. */
GstElement *fixture_element (const gchar * factory);

/* One input file. */
typedef struct Input
{
  gchar *path;
  GBytes *bytes;
  GArray *frames;               /* its ADTS frames (AdtsFrame), with INPUT_FRAMES */
  GBytes *ref;                  /* the library's PCM (reference_pcm, 4096-byte chunks), with INPUT_REF */
  guint rate, channels;         /* of ref */
} Input;

enum
{
  INPUT_FRAMES = 1 << 0,
  INPUT_REF = 1 << 1,
  INPUT_REF_GST_ORDER = INPUT_REF | 1 << 2,     /* 5.1 put in GStreamer's order */
};

/* $AACD_STREAMS/name, $AACD_FIXTURES/name, or a path, read with what the
 * flags ask for. */
Input *input_stream (const gchar * name, guint what);
Input *input_fixture (const gchar * name, guint what);
Input *input_path (const gchar * path, guint what);

/* The bytes of ADTS frames from..to (inclusive) of an input, as a buffer;
 * without their headers when strip_headers is set. */
GstBuffer *input_frames_buffer (const Input * in, guint from, guint to, gboolean strip_headers);

/* A pipeline run to its end: how it ended, what reached its appsink and
 * all of that PCM, one buffer after another. */
typedef struct Run
{
  RunResult r;
  GArray *samples;              /* Sample */
  GBytes *pcm;
} Run;

/* collect_samples on a description made from format. */
Run *run_collect (GstClockTime seek_to, const gchar * format, ...) G_GNUC_PRINTF (2, 3);
/* collect_fed and collect_fed_desc. */
Run *run_fed (const gchar * caps, GBytes * feed, gsize chunk);
Run *run_fed_desc (const gchar * description, GBytes * feed, gsize chunk);

/* aacddec (or another element) in a playing harness with the given input
 * caps. */
GstHarness *harness_with_caps (const gchar * caps);
GstHarness *harness_of (const gchar * element, const gchar * caps);
/* A bus of its own on the harness's element, to read its messages from. */
GstBus *harness_bus (GstHarness * h);
/* All the bytes of the buffers waiting at the harness's output. */
GBytes *harness_pull_all (GstHarness * h);

G_END_DECLS

#endif /* AACD_GST_FIXTURE_H */
