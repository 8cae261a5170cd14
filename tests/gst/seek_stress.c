// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * Flushing seeks at chosen moments, on aacddec and on avdec_aac in the same
 * harness: `filesrc ! aacparse ! DECODER ! fakesink`, on an LC stream, an
 * HE-AAC stream and a stream whose rate changes half-way.
 *
 * A schedule of runs is drawn from a seeded generator; each run plays one
 * stream and makes one to three flushing seeks (plain, key-unit or
 * accurate) to a drawn position, each at a drawn moment:
 *   start     right after the pipeline is set to PLAYING, before preroll
 *             (after a drawn pause of 0-6 ms: the moment varies, what is
 *             checked does not depend on it);
 *   output    once the decoder has pushed a drawn number of buffers since
 *             the last flush (or has reached the end);
 *   caps      as the decoder is to negotiate its output: a probe holds the
 *             input buffer that brings a new format (the first of a run,
 *             the first at another rate) until the flush has reached the
 *             sink, so that the decoder's caps meet a flushing pad.
 * After the last seek the run plays to its end. What the decoder pushed
 * is split at every FLUSH_STOP into generations, and each generation is
 * checked:
 *   - no ERROR or WARNING message on the bus, no CRITICAL (gst-check fails
 *     on any), and the end of the stream is reached;
 *   - aacddec: the generation's PCM, all its buffers one after another, is
 *     byte for byte a stretch of the library's own decode of the file from
 *     the frame that the decoder received first after the flush (a fresh
 *     decode there: a flush resets the instance), its timestamps follow one
 *     another without a gap; the last generation ends where that decode
 *     ends;
 *   - both decoders: the last generation starts at the same time and holds
 *     the same number of samples with aacddec as with avdec_aac.
 *
 * AACD_SEEKS (default 200) sets how many seeks the schedule holds and
 * AACD_SEEK_SEED (default 1) its seed: CI runs the default schedule, a
 * longer run goes over more seeds (a few seconds a seed). Paths: AACD_LIB,
 * AACD_FIXTURES.
 */
#include <gst/audio/audio.h>
#include <gst/check/gstcheck.h>
#include <string.h>

#include "aacd_host_loop.h"
#include "test_util.h"

/* Hang guards only: nothing checked depends on how long anything takes. */
#define GUARD_SECONDS 60

typedef enum
{
  AT_START,
  AT_OUTPUT,
  AT_CAPS,
} Moment;

static const gchar *const moment_names[] = { "start", "output", "caps" };

typedef struct Stream
{
  const gchar *file;
  GBytes *bytes;
  GArray *frames;               /* AdtsFrame */
  GstClockTime *start;          /* each frame's time, as aacparse stamps it */
  GstClockTime duration;
  GPtrArray **fresh;            /* GBytes: the library's PCM from frame k on, one a
                                   frame, made when needed */
} Stream;

typedef struct Seek
{
  Moment moment;
  guint after_buffers;          /* AT_OUTPUT */
  guint pause_us;               /* AT_START */
  GstClockTime target;
  GstSeekFlags flags;
} Seek;

/* What the decoder pushed between two flushes. */
typedef struct Gen
{
  GstBuffer *first_in;          /* the first input buffer after the flush */
  GArray *in_pts;               /* GstClockTime: of every input buffer */
  GPtrArray *out;               /* GstBuffer */
  gboolean eos;
} Gen;

typedef struct Run
{
  GMutex lock;
  GCond cond;
  GPtrArray *gens;              /* Gen; the last is the current one */
  GstPad *sink_peer;            /* the fakesink's pad */
  gboolean caps_armed, caps_held;
  gboolean have_caps;           /* the decoder has pushed caps */
  guint last_sfi;               /* of the last input frame, 16 before any */
  GString *messages;            /* ERROR and WARNING messages */
} Run;

/* ---- the library's own decode, for the exact samples ------------------ */

static AacdHostLibrary library;

static void *
ref_malloc (uint64_t size)
{
  return size != 0 && size <= G_MAXSIZE ? g_try_malloc ((gsize) size) : NULL;
}

static int
ref_pcm (void *user, const uint8_t * pcm, uint32_t bytes, const OutputFormat * format)
{
  (void) format;
  g_ptr_array_add (user, g_bytes_new (pcm, bytes));
  return 0;
}

/* A fresh instance fed the stream from frame k to its end, as aacddec
 * feeds it: ADTS, one frame a buffer. */
static GPtrArray *
fresh_decode (Stream * st, guint k)
{
  static guint8 pcm[AACD_OUTPUT_BUFFER_SIZE];
  MemoryOps mem = { NULL, ref_malloc, g_free, NULL };
  GPtrArray *out = g_ptr_array_new_with_free_func ((GDestroyNotify) g_bytes_unref);
  DecoderInstance *inst;
  AacdHostLoop loop;
  guint32 adts = STREAM_FORMAT_ADTS, framed = 1;
  const guint8 *data = g_bytes_get_data (st->bytes, NULL);

  if (library.handle == NULL) {
    char why[1024];
    fail_unless (aacd_host_library_open (&library, g_getenv ("AACD_LIB"), why, sizeof why),
        "%s", why);
  }
  inst = library.ops.create (&mem);
  fail_unless (inst != NULL);
  library.ops.set_para (inst, PARAM_STREAM_FORMAT, &adts);
  library.ops.set_para (inst, PARAM_FRAMED_INPUT, &framed);
  aacd_host_loop_init (&loop, &library.ops, inst, pcm, g_free);
  loop.framed = 1;
  loop.callbacks.user = out;
  loop.callbacks.pcm = ref_pcm;
  for (guint i = k; i < st->frames->len; i++) {
    AdtsFrame *f = &g_array_index (st->frames, AdtsFrame, i);
    fail_unless_equals_int (aacd_host_loop_feed (&loop, data + f->offset, (uint32_t) f->length),
        AACD_HOST_OK);
  }
  fail_unless_equals_int (aacd_host_loop_drain (&loop), AACD_HOST_OK);
  fail_unless_equals_int ((int) loop.failed_frames, 0);
  library.ops.destroy (inst);
  return out;
}

static GPtrArray *
fresh_pcm (Stream * st, guint k)
{
  if (st->fresh[k] == NULL)
    st->fresh[k] = fresh_decode (st, k);
  return st->fresh[k];
}

static const guint adts_rates[16] = {
  96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350
};

static void
stream_open (Stream * st, const gchar * file)
{
  gchar *path = g_build_filename (g_getenv ("AACD_FIXTURES"), file, NULL);
  GstClockTime t = 0;

  memset (st, 0, sizeof *st);
  st->file = file;
  st->bytes = read_file (path);
  st->frames = adts_frames (st->bytes);
  st->start = g_new0 (GstClockTime, st->frames->len);
  st->fresh = g_new0 (GPtrArray *, st->frames->len);
  for (guint i = 0; i < st->frames->len; i++) {
    AdtsFrame *f = &g_array_index (st->frames, AdtsFrame, i);
    fail_unless (adts_rates[f->sfi] != 0 && f->channel_config == 2, "%s frame %u", file, i);
    st->start[i] = t;
    t += gst_util_uint64_scale_round (1024, GST_SECOND, adts_rates[f->sfi]);
  }
  st->duration = t;
  g_free (path);
}

static void
stream_close (Stream * st)
{
  for (guint i = 0; i < st->frames->len; i++)
    if (st->fresh[i] != NULL)
      g_ptr_array_unref (st->fresh[i]);
  g_free (st->fresh);
  g_free (st->start);
  g_array_free (st->frames, TRUE);
  g_bytes_unref (st->bytes);
}

/* The frame whose bytes the buffer holds, near the time it is stamped
 * with; G_MAXUINT when there is none. */
static guint
frame_of (Stream * st, GstBuffer * buf)
{
  const guint8 *data = g_bytes_get_data (st->bytes, NULL);
  guint best = G_MAXUINT;
  GstClockTime best_dist = GST_CLOCK_TIME_NONE;

  for (guint i = 0; i < st->frames->len; i++) {
    AdtsFrame *f = &g_array_index (st->frames, AdtsFrame, i);
    GstClockTime pts = GST_BUFFER_PTS (buf), dist;
    if (gst_buffer_get_size (buf) != f->length
        || gst_buffer_memcmp (buf, 0, data + f->offset, f->length) != 0)
      continue;
    dist = pts > st->start[i] ? pts - st->start[i] : st->start[i] - pts;
    if (best == G_MAXUINT || dist < best_dist) {
      best = i;
      best_dist = dist;
    }
  }
  return best;
}

/* ---- the run's probes and bus --------------------------------------------- */

static Gen *
gen_new (void)
{
  Gen *g = g_new0 (Gen, 1);
  g->out = g_ptr_array_new_with_free_func ((GDestroyNotify) gst_buffer_unref);
  g->in_pts = g_array_new (FALSE, FALSE, sizeof (GstClockTime));
  return g;
}

static void
gen_free (Gen * g)
{
  gst_clear_buffer (&g->first_in);
  g_array_free (g->in_pts, TRUE);
  g_ptr_array_unref (g->out);
  g_free (g);
}

static Gen *
current (Run * r)
{
  return g_ptr_array_index (r->gens, r->gens->len - 1);
}

/* Holds an armed input buffer until the flush has reached the sink, the
 * hang guard aside: the decoder then negotiates with a flushing pad. */
static void
hold_caps (Run * r)
{
  gint64 until = g_get_monotonic_time () + GUARD_SECONDS * G_TIME_SPAN_SECOND;

  r->caps_armed = FALSE;
  r->caps_held = TRUE;
  g_cond_broadcast (&r->cond);
  while (!GST_PAD_IS_FLUSHING (r->sink_peer) && g_get_monotonic_time () < until)
    g_cond_wait_until (&r->cond, &r->lock, MIN (until, g_get_monotonic_time () + 1000));
}

static GstPadProbeReturn
on_input (GstPad * pad, GstPadProbeInfo * info, gpointer user)
{
  Run *r = user;
  GstBuffer *buf = GST_PAD_PROBE_INFO_BUFFER (info);
  guint8 head[3] = { 0, 0, 0 };
  guint sfi;
  (void) pad;
  gst_buffer_extract (buf, 0, head, sizeof head);
  sfi = (head[2] >> 2) & 0xF;
  g_mutex_lock (&r->lock);
  if (current (r)->first_in == NULL)
    current (r)->first_in = gst_buffer_ref (buf);
  g_array_append_val (current (r)->in_pts, GST_BUFFER_PTS (buf));
  /* A new format: nothing negotiated yet, or another rate. */
  if (r->caps_armed && (!r->have_caps || sfi != r->last_sfi))
    hold_caps (r);
  r->last_sfi = sfi;
  g_mutex_unlock (&r->lock);
  return GST_PAD_PROBE_OK;
}

static GstPadProbeReturn
on_output (GstPad * pad, GstPadProbeInfo * info, gpointer user)
{
  Run *r = user;
  (void) pad;
  g_mutex_lock (&r->lock);
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    g_ptr_array_add (current (r)->out, gst_buffer_ref (GST_PAD_PROBE_INFO_BUFFER (info)));
  } else {
    GstEvent *ev = GST_PAD_PROBE_INFO_EVENT (info);
    switch (GST_EVENT_TYPE (ev)) {
      case GST_EVENT_FLUSH_STOP:
        g_ptr_array_add (r->gens, gen_new ());
        break;
      case GST_EVENT_EOS:
        current (r)->eos = TRUE;
        break;
      case GST_EVENT_CAPS:
        r->have_caps = TRUE;
        break;
      default:
        break;
    }
  }
  g_cond_broadcast (&r->cond);
  g_mutex_unlock (&r->lock);
  return GST_PAD_PROBE_OK;
}

static GstBusSyncReply
on_message (GstBus * bus, GstMessage * msg, gpointer user)
{
  Run *r = user;
  (void) bus;
  if (GST_MESSAGE_TYPE (msg) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE (msg) == GST_MESSAGE_WARNING) {
    GError *err = NULL;
    gchar *dbg = NULL;
    if (GST_MESSAGE_TYPE (msg) == GST_MESSAGE_ERROR)
      gst_message_parse_error (msg, &err, &dbg);
    else
      gst_message_parse_warning (msg, &err, &dbg);
    g_mutex_lock (&r->lock);
    g_string_append_printf (r->messages, "%s from %s: %s (%s)\n",
        GST_MESSAGE_TYPE_NAME (msg), GST_MESSAGE_SRC_NAME (msg), err->message, GST_STR_NULL (dbg));
    g_cond_broadcast (&r->cond);
    g_mutex_unlock (&r->lock);
    g_error_free (err);
    g_free (dbg);
  }
  return GST_BUS_PASS;
}

/* Waits, under the lock, until the current generation has pushed `buffers`
 * buffers or ended, an armed caps event is held, or a message came. */
static void
wait_for (Run * r, guint buffers, gboolean caps)
{
  gint64 until = g_get_monotonic_time () + GUARD_SECONDS * G_TIME_SPAN_SECOND;
  while (r->messages->len == 0 && !current (r)->eos && !(caps && r->caps_held)
      && !(!caps && current (r)->out->len >= buffers))
    if (!g_cond_wait_until (&r->cond, &r->lock, until))
      break;
}

/* ---- one run ---------------------------------------------------------- */

/* One output buffer of the last generation, as both decoders must give it. */
typedef struct Stamp
{
  GstClockTime pts, duration;
  guint64 samples;
} Stamp;

typedef struct Outcome
{
  GArray *last;                 /* Stamp: the last generation's buffers */
  GArray *last_in;              /* GstClockTime: the last generation's input */
  guint seeks_on_caps;          /* seeks made while caps were held */
} Outcome;

/* Whether buffer b holds the end of frame PCM f: all of it, or, clipped
 * at the segment's start, its end. */
static gboolean
holds_end_of (GstBuffer * b, GBytes * f)
{
  gsize n = gst_buffer_get_size (b), len;
  const guint8 *p = g_bytes_get_data (f, &len);
  return n <= len && n > 0 && gst_buffer_memcmp (b, 0, p + len - n, n) == 0;
}

/* The generation's PCM, buffer by buffer, the fresh decode's from the
 * frame it started at: one buffer a frame from some frame on, each whole
 * but those the segment's start clipped. (The timestamps are upstream's:
 * aacparse stamps the first frames after a seek across the rate change
 * with the frame duration it knew before, so a frame may overlap the
 * segment's start behind the first; they are compared with avdec_aac's.) */
static void
check_gen (Stream * st, Gen * g, gboolean last, const gchar * what)
{
  GPtrArray *fresh;
  GstClockTime start;
  guint k, j0 = G_MAXUINT;

  if (g->out->len == 0) {
    fail_if (last, "%s: no output after the last seek", what);
    return;
  }
  fail_unless (g->first_in != NULL, "%s: output without input", what);
  k = frame_of (st, g->first_in);
  fail_unless (k != G_MAXUINT, "%s: the first input after the flush is no frame of %s", what,
      st->file);
  fresh = fresh_pcm (st, k);
  start = GST_BUFFER_PTS (g_ptr_array_index (g->out, 0));

  /* The frame of the first buffer: the first whose end it holds and from
   * which every later buffer matches. */
  for (guint j = 0; j + g->out->len <= fresh->len && j0 == G_MAXUINT; j++) {
    gboolean all = TRUE;
    for (guint i = 0; i < g->out->len && all; i++) {
      GstBuffer *b = g_ptr_array_index (g->out, i);
      GBytes *f = g_ptr_array_index (fresh, j + i);
      all = holds_end_of (b, f) && (gst_buffer_get_size (b) == g_bytes_get_size (f)
          || GST_BUFFER_PTS (b) == start);
    }
    if (all)
      j0 = j;
  }
  if (j0 == G_MAXUINT) {
    /* Say which buffer parts from the fresh decode, aligned at the start. */
    guint i = 0;
    while (i < g->out->len && i < fresh->len
        && holds_end_of (g_ptr_array_index (g->out, i), g_ptr_array_index (fresh, i)))
      i++;
    fail ("%s: %u buffers from frame %u are not the PCM of a fresh decode from there (%u "
        "frames); aligned at the first frame they part at buffer %u", what, g->out->len, k,
        fresh->len, i);
  }
  if (last)
    fail_unless (j0 + g->out->len == fresh->len, "%s: the output ends %u frames before the "
        "fresh decode", what, fresh->len - j0 - g->out->len);
}

static void
wait_locked_seek (Run * r, GstElement * pipe, const Seek * s, Outcome * o)
{
  if (s->moment == AT_OUTPUT)
    wait_for (r, s->after_buffers, FALSE);
  else if (s->moment == AT_CAPS)
    wait_for (r, 0, TRUE);
  if (r->caps_held)
    o->seeks_on_caps++;
  r->caps_armed = FALSE;
  g_mutex_unlock (&r->lock);
  if (s->moment == AT_START && s->pause_us > 0)
    g_usleep (s->pause_us);
  fail_unless (gst_element_seek (pipe, 1.0, GST_FORMAT_TIME, s->flags, GST_SEEK_TYPE_SET,
          (gint64) s->target, GST_SEEK_TYPE_NONE, -1), "seek refused");
  g_mutex_lock (&r->lock);
  r->caps_held = FALSE;
  g_cond_broadcast (&r->cond);
}

static Outcome
play (Stream * st, const gchar * decoder, const Seek * seeks, guint n, const gchar * label)
{
  gchar *path = g_build_filename (g_getenv ("AACD_FIXTURES"), st->file, NULL);
  gchar *desc = g_strdup_printf ("filesrc location=\"%s\" ! aacparse ! %s name=dec ! "
      "fakesink name=sink sync=false", path, decoder);
  GstElement *pipe = gst_parse_launch (desc, NULL);
  GstElement *dec = gst_bin_get_by_name (GST_BIN (pipe), "dec");
  GstElement *sink = gst_bin_get_by_name (GST_BIN (pipe), "sink");
  GstPad *in = gst_element_get_static_pad (dec, "sink"), *out = gst_element_get_static_pad (dec,
      "src");
  GstBus *bus = gst_element_get_bus (pipe);
  gboolean exact = g_str_equal (decoder, "aacddec");
  Outcome o = { g_array_new (FALSE, FALSE, sizeof (Stamp)), NULL, 0 };
  Run r;
  Gen *last;

  memset (&r, 0, sizeof r);
  g_mutex_init (&r.lock);
  g_cond_init (&r.cond);
  r.gens = g_ptr_array_new_with_free_func ((GDestroyNotify) gen_free);
  g_ptr_array_add (r.gens, gen_new ());
  r.messages = g_string_new (NULL);
  r.last_sfi = 16;
  r.sink_peer = gst_element_get_static_pad (sink, "sink");
  gst_bus_set_sync_handler (bus, on_message, &r, NULL);
  gst_pad_add_probe (in, GST_PAD_PROBE_TYPE_BUFFER, on_input, &r, NULL);
  gst_pad_add_probe (out, GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
      | GST_PAD_PROBE_TYPE_EVENT_FLUSH, on_output, &r, NULL);

  g_mutex_lock (&r.lock);
  r.caps_armed = seeks[0].moment == AT_CAPS;
  g_mutex_unlock (&r.lock);
  fail_if (gst_element_set_state (pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE);
  g_mutex_lock (&r.lock);
  for (guint i = 0; i < n && r.messages->len == 0; i++) {
    wait_locked_seek (&r, pipe, &seeks[i], &o);
    if (i + 1 < n && seeks[i + 1].moment == AT_CAPS)
      r.caps_armed = TRUE;
  }
  /* To the end: the last generation's end of stream, or a message. */
  {
    gint64 until = g_get_monotonic_time () + GUARD_SECONDS * G_TIME_SPAN_SECOND;
    while (r.messages->len == 0 && !current (&r)->eos)
      if (!g_cond_wait_until (&r.cond, &r.lock, until))
        break;
  }
  fail_unless (r.messages->len == 0, "%s, %s: %s", label, decoder, r.messages->str);
  fail_unless (current (&r)->eos, "%s, %s: no end of stream within %d s", label, decoder,
      GUARD_SECONDS);
  last = current (&r);
  o.last_in = g_array_copy (last->in_pts);
  g_mutex_unlock (&r.lock);

  /* avdec_aac pushes planar floats, clipped through their audio meta;
   * interleaved samples are counted by the caps' frame size (no stream
   * here changes its channel count). */
  {
    GstCaps *caps = gst_pad_get_current_caps (out);
    GstAudioInfo info;
    fail_unless (caps != NULL && gst_audio_info_from_caps (&info, caps));
    for (guint i = 0; i < last->out->len; i++) {
      GstBuffer *b = g_ptr_array_index (last->out, i);
      GstAudioMeta *meta = gst_buffer_get_audio_meta (b);
      Stamp t = { GST_BUFFER_PTS (b), GST_BUFFER_DURATION (b),
        meta != NULL ? meta->samples : gst_buffer_get_size (b) / GST_AUDIO_INFO_BPF (&info)
      };
      g_array_append_val (o.last, t);
    }
    gst_caps_unref (caps);
  }
  gst_element_set_state (pipe, GST_STATE_NULL);
  if (exact) {
    for (guint i = 0; i < r.gens->len; i++) {
      gchar *what = g_strdup_printf ("%s, generation %u of %u", label, i, r.gens->len);
      check_gen (st, g_ptr_array_index (r.gens, i), i + 1 == r.gens->len, what);
      g_free (what);
    }
  }
  gst_bus_set_sync_handler (bus, NULL, NULL, NULL);
  gst_object_unref (bus);
  gst_object_unref (r.sink_peer);
  gst_object_unref (in);
  gst_object_unref (out);
  gst_object_unref (sink);
  gst_object_unref (dec);
  gst_object_unref (pipe);
  g_ptr_array_unref (r.gens);
  g_string_free (r.messages, TRUE);
  g_mutex_clear (&r.lock);
  g_cond_clear (&r.cond);
  g_free (desc);
  g_free (path);
  return o;
}

/* ---- the schedule ---------------------------------------------------- */

static guint
env_uint (const gchar * name, guint fallback)
{
  const gchar *v = g_getenv (name);
  return v != NULL && *v != '\0' ? (guint) g_ascii_strtoull (v, NULL, 10) : fallback;
}

static void
draw_seek (GRand * rand, const Stream * st, gboolean first, Seek * s)
{
  static const GstSeekFlags flags[] = {
    GST_SEEK_FLAG_FLUSH,
    GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT,
    GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE,
  };
  /* Positions up to a quarter second before the end, on the millisecond. */
  guint span_ms = (guint) (st->duration / GST_MSECOND) - 250;

  s->moment = (Moment) g_rand_int_range (rand, first ? AT_START : AT_OUTPUT, AT_CAPS + 1);
  s->after_buffers = (guint) g_rand_int_range (rand, 1, 40);
  s->pause_us = (guint) g_rand_int_range (rand, 0, 7) * 1000;
  s->target = (GstClockTime) g_rand_int_range (rand, 0, (gint32) span_ms) * GST_MSECOND;
  s->flags = flags[g_rand_int_range (rand, 0, G_N_ELEMENTS (flags))];
}

GST_START_TEST (test_flushing_seeks_at_any_moment)
{
  static const gchar *const files[] = {
    "stereo_44100.aac", "he1_stereo_48000.aac", "rate_change.aac"
  };
  guint total = env_uint ("AACD_SEEKS", 200), seed = env_uint ("AACD_SEEK_SEED", 1);
  guint done = 0, runs = 0, compared = 0, on_caps[2] = { 0, 0 }, by_moment[3] = { 0, 0, 0 };
  GRand *rand = g_rand_new_with_seed (seed);
  Stream streams[G_N_ELEMENTS (files)];

  for (guint i = 0; i < G_N_ELEMENTS (files); i++)
    stream_open (&streams[i], files[i]);

  while (done < total) {
    Stream *st = &streams[runs % G_N_ELEMENTS (files)];
    Seek seeks[3];
    guint n = (guint) g_rand_int_range (rand, 1, 4);
    GString *label = g_string_new (NULL);
    Outcome o[2];

    n = MIN (n, total - done);
    g_string_printf (label, "run %u (%s, seed %u):", runs, st->file, seed);
    for (guint i = 0; i < n; i++) {
      draw_seek (rand, st, i == 0, &seeks[i]);
      by_moment[seeks[i].moment]++;
      g_string_append_printf (label, " %s%s%s to %" GST_TIME_FORMAT,
          moment_names[seeks[i].moment], (seeks[i].flags & GST_SEEK_FLAG_ACCURATE) ? "/accurate"
          : "", (seeks[i].flags & GST_SEEK_FLAG_KEY_UNIT) ? "/key-unit" : "",
          GST_TIME_ARGS (seeks[i].target));
    }
    o[0] = play (st, "aacddec", seeks, n, label->str);
    o[1] = play (st, "avdec_aac", seeks, n, label->str);
    on_caps[0] += o[0].seeks_on_caps;
    on_caps[1] += o[1].seeks_on_caps;
    /* Given the same input after the last seek, both decoders clip to the
     * same segment and stamp by the same rules. (aacparse stamps the
     * first frames after a seek across the rate change with the frame
     * duration it knew before, so its stamps depend on where the seek
     * found it.) */
    if (o[0].last_in->len == o[1].last_in->len && memcmp (o[0].last_in->data,
            o[1].last_in->data, o[0].last_in->len * sizeof (GstClockTime)) == 0) {
      for (guint i = 0; i < MIN (o[0].last->len, o[1].last->len); i++) {
        Stamp *a = &g_array_index (o[0].last, Stamp, i), *b = &g_array_index (o[1].last, Stamp,
            i);
        fail_unless (a->pts == b->pts && a->duration == b->duration && a->samples == b->samples,
            "%s buffer %u after the last seek: %" GST_TIME_FORMAT " + %" GST_TIME_FORMAT ", %"
            G_GUINT64_FORMAT " samples; avdec_aac's: %" GST_TIME_FORMAT " + %" GST_TIME_FORMAT
            ", %" G_GUINT64_FORMAT, label->str, i, GST_TIME_ARGS (a->pts),
            GST_TIME_ARGS (a->duration), a->samples, GST_TIME_ARGS (b->pts),
            GST_TIME_ARGS (b->duration), b->samples);
      }
      fail_unless (o[0].last->len == o[1].last->len, "%s %u buffers after the last seek, "
          "avdec_aac %u", label->str, o[0].last->len, o[1].last->len);
      compared++;
    }
    for (guint i = 0; i < 2; i++) {
      g_array_free (o[i].last, TRUE);
      g_array_free (o[i].last_in, TRUE);
    }
    g_string_free (label, TRUE);
    done += n;
    runs++;
  }
  g_print ("seek stress, seed %u: %u seeks in %u runs (start %u, output %u, caps %u); "
      "seeks made while the caps were held: aacddec %u, avdec_aac %u; runs whose output "
      "after the last seek was compared with avdec_aac's: %u\n", seed, done, runs,
      by_moment[AT_START], by_moment[AT_OUTPUT], by_moment[AT_CAPS], on_caps[0], on_caps[1],
      compared);

  for (guint i = 0; i < G_N_ELEMENTS (files); i++)
    stream_close (&streams[i]);
  g_rand_free (rand);
  if (library.handle != NULL)
    aacd_host_library_close (&library);
}

GST_END_TEST;

static Suite *
seek_suite (void)
{
  Suite *s = suite_create ("aacddec-seek-stress");
  TCase *tc = tcase_create ("seeks");
  suite_add_tcase (s, tc);
  tcase_add_test (tc, test_flushing_seeks_at_any_moment);
  return s;
}

int
main (int argc, char **argv)
{
  gst_check_init (&argc, &argv);
  if (g_strcmp0 (g_getenv ("AACD_HAVE_CORE"), "1") != 0)
    return 77;
  return gst_check_run_suite (seek_suite (), "aacddec-seek-stress", __FILE__);
}
