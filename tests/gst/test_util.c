// SPDX-License-Identifier: GPL-2.0-or-later
/* Helpers for the element's tests. */
#include "test_util.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/check/gstcheck.h>
#include <stdio.h>
#include <sys/wait.h>
#include <string.h>

// Finds test inputs through environment variables, gets expected PCM by running external programs,
// parses ADTS and WAV bytes, and records what a GStreamer pipeline delivers. The pipeline runners
// all finish in wait_end, which turns bus messages into a RunResult. Runs that collect output also
// share a Collector with the appsink's streaming thread, under a mutex. Broken setup stops the
// test through fail_unless, while an error posted by a running pipeline comes back as data.
// Returned strings, GBytes and arrays belong to the caller, as do the strings inside a RunResult.
static const gchar *
env_or_fail (const gchar * name)
{
  const gchar *v = g_getenv (name);
  fail_unless (v != NULL && *v != '\0', "%s is not set", name);
  return v;
}

gchar *
stream_path (const gchar * name)
{
  return g_build_filename (env_or_fail ("AACD_STREAMS"), name, NULL);
}

gchar *
work_path (const gchar * name)
{
  const gchar *dir = env_or_fail ("AACD_WORK");
  g_mkdir_with_parents (dir, 0755);
  return g_build_filename (dir, name, NULL);
}

GBytes *
read_file (const gchar * path)
{
  gchar *data = NULL;
  gsize len = 0;
  GError *err = NULL;
  fail_unless (g_file_get_contents (path, &data, &len, &err), "cannot read %s: %s", path,
      err ? err->message : "?");
  // The GBytes takes over the buffer without copying, so data must not be freed here.
  return g_bytes_new_take (data, len);
}

void
write_file (const gchar * path, GBytes * data)
{
  gsize len;
  const gchar *p = g_bytes_get_data (data, &len);
  // The explicit length matters: PCM contains zero bytes, and a length of -1 would stop at the
  // first one.
  fail_unless (g_file_set_contents (path, p, (gssize) len, NULL), "cannot write %s", path);
}

// Runs the reference program to completion, then reads the format from its standard output and the
// samples from the file it wrote. rate and channels are written through unconditionally, so
// neither may be NULL.
GBytes *
reference_pcm (const gchar * path, gsize chunk, guint * rate, guint * channels)
{
  // Gives each call in this process its own output file, ref-0.pcm, then ref-1.pcm, so a later
  // decode does not overwrite an earlier one.
  static guint counter;
  gchar *name = g_strdup_printf ("ref-%u.pcm", counter++);
  gchar *out = work_path (name);
  gchar *chunk_text = g_strdup_printf ("%" G_GSIZE_FORMAT, chunk);
  gchar *argv[] = { (gchar *) env_or_fail ("AACD_REF"), (gchar *) env_or_fail ("AACD_LIB"),
    (gchar *) path, out, chunk_text, NULL
  };
  gchar *stdout_text = NULL;
  gint status = 0;
  GBytes *pcm;
  GError *err = NULL;

  fail_unless (g_spawn_sync (NULL, argv, NULL, G_SPAWN_DEFAULT, NULL, NULL, &stdout_text, NULL,
          &status, &err), "ref_decode: %s", err ? err->message : "?");
  fail_unless (g_spawn_check_wait_status (status, NULL), "ref_decode failed on %s", path);
  {
    // The text must open with this line: "format: 44100 2" sets rate to 44100 and channels to 2.
    // Fewer than two converted numbers fails the test.
    fail_unless (sscanf (stdout_text, "format: %u %u", rate, channels) == 2,
        "ref_decode said '%s'", stdout_text);
  }
  pcm = read_file (out);
  g_free (stdout_text);
  g_free (chunk_text);
  g_free (out);
  g_free (name);
  return pcm;
}

GBytes *
aacdec_pcm (const gchar * path)
{
  // Read directly and not through env_or_fail, because this tool is optional; callers have to
  // handle a NULL result.
  const gchar *tool = g_getenv ("AACD_AACDEC");
  static guint counter;
  gchar *name, *out, *stderr_text = NULL;
  gint status = 0;
  GBytes *pcm;

  if (tool == NULL || *tool == '\0')
    return NULL;
  name = g_strdup_printf ("aacdec-%u.pcm", counter++);
  out = work_path (name);
  {
    gchar *argv[] = { (gchar *) tool, (gchar *) "-q", (gchar *) "--library",
      (gchar *) env_or_fail ("AACD_LIB"), (gchar *) "-f", (gchar *) "s16le", (gchar *) "-o", out,
      (gchar *) path, NULL
    };
    // Samples go to the -o file, so standard output is discarded; standard error is kept for the
    // failure message below.
    fail_unless (g_spawn_sync (NULL, argv, NULL, G_SPAWN_STDOUT_TO_DEV_NULL, NULL, NULL, NULL,
            &stderr_text, &status, NULL), "cannot run %s", tool);
  }
  /* 1 reports failed frames (a cut or damaged stream); the PCM is written all the same. */
  fail_unless (WIFEXITED (status) && WEXITSTATUS (status) <= 1, "aacdec failed on %s: %s",
      path, stderr_text);
  pcm = read_file (out);
  g_free (stderr_text);
  g_free (out);
  g_free (name);
  return pcm;
}

// Hops from header to header by each frame's own length field. There is no resynchronisation, so
// the stream must be nothing but contiguous, complete frames.
GArray *
adts_frames (GBytes * stream)
{
  gsize len, pos = 0;
  const guint8 *p = g_bytes_get_data (stream, &len);
  GArray *frames = g_array_new (FALSE, TRUE, sizeof (AdtsFrame));

  // Seven bytes is the shortest header. A shorter remainder ends the loop and is then caught by
  // the pos == len check.
  while (pos + 7 <= len) {
    AdtsFrame f;
    // The mask tests the rest of the sync word and the two layer bits, but ignores the MPEG
    // version and CRC bits: 0xF1 and 0xF9 both pass, 0xF3 does not.
    fail_unless (p[pos] == 0xFF && (p[pos + 1] & 0xF6) == 0xF0, "no ADTS header at %"
        G_GSIZE_FORMAT, pos);
    f.offset = pos;
    // A set bit means no CRC; when it is clear, two CRC bytes extend the header to 9.
    f.header = (p[pos + 1] & 1) ? 7 : 9;
    f.profile = p[pos + 2] >> 6;
    f.sfi = (p[pos + 2] >> 2) & 0xF;
    // The three bits straddle two bytes: with 0x50 and 0x80 the high bit is 0 and the low two are
    // 2, giving configuration 2.
    f.channel_config = ((p[pos + 2] & 1) << 2) | (p[pos + 3] >> 6);
    // Thirteen bits spread over three bytes as 2 + 8 + 3. With low bits 0, then 0x17 and 0x5F, the
    // length is 184 + 2 = 186.
    f.length = ((gsize) (p[pos + 3] & 3) << 11) | ((gsize) p[pos + 4] << 3) | (p[pos + 5] >> 5);
    // The lower bound also guarantees that pos advances, since a zero length would loop forever.
    fail_unless (f.length >= f.header && pos + f.length <= len, "bad ADTS frame at %"
        G_GSIZE_FORMAT, pos);
    g_array_append_val (frames, f);
    pos += f.length;
  }
  fail_unless (pos == len, "trailing bytes after the last ADTS frame");
  return frames;
}

// Packs five bits of object type, four of rate index and four of channel configuration, leaving
// the last three bits zero. The ADTS profile is one less than the object type. Profile 1, index 4,
// configuration 2 gives the bytes 0x12 0x10.
GBytes *
adts_codec_data (const AdtsFrame * f)
{
  guint8 asc[2];
  guint object_type = f->profile + 1;
  asc[0] = (guint8) ((object_type << 3) | (f->sfi >> 1));
  asc[1] = (guint8) (((f->sfi & 1) << 7) | (f->channel_config << 3));
  return g_bytes_new (asc, 2);
}

static guint32
le32 (const guint8 * p)
{
  // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would shift
  // into the sign bit.
  return (guint32) p[0] | ((guint32) p[1] << 8) | ((guint32) p[2] << 16) | ((guint32) p[3] << 24);
}

// Walks the RIFF chunks and stops at the first "data", so "fmt " has to come before it for the
// result to be TRUE.
gboolean
read_wav (const gchar * path, WavInfo * wav)
{
  GBytes *file = read_file (path);
  gsize len, pos = 12;
  const guint8 *p = g_bytes_get_data (file, &len);
  gboolean have_fmt = FALSE;

  memset (wav, 0, sizeof *wav);
  if (len < 12 || memcmp (p, "RIFF", 4) != 0 || memcmp (p + 8, "WAVE", 4) != 0) {
    g_bytes_unref (file);
    return FALSE;
  }
  while (pos + 8 <= len) {
    guint32 size = le32 (p + pos + 4);
    const guint8 *body = p + pos + 8;
    gsize avail = len - pos - 8;
    if (memcmp (p + pos, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
      wav->channels = body[2] | (body[3] << 8);
      wav->rate = le32 (body + 4);
      wav->bits = body[14] | (body[15] << 8);
      have_fmt = TRUE;
    } else if (memcmp (p + pos, "data", 4) == 0) {
      // A declared size larger than the file is cut to the bytes present: 5000 declared with 1000
      // left yields 1000.
      gsize n = MIN ((gsize) size, avail);
      // The slice keeps its own reference to the file's bytes, so it outlives the unref below.
      wav->data = g_bytes_new_from_bytes (file, pos + 8, n);
      break;
    }
    // Chunks are padded to even length: a 5-byte body takes 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);
  }
  g_bytes_unref (file);
  return have_fmt && wav->data != NULL;
}

// Yields 0 or 1 so that callers can add it straight to decoder_errors.
static guint
from_decoder (GstMessage * msg)
{
  return GST_MESSAGE_SRC (msg) != NULL
      && g_strcmp0 (G_OBJECT_TYPE_NAME (GST_MESSAGE_SRC (msg)), "GstAacdDec") == 0;
}

// Handles one bus message and returns TRUE only after a warning, meaning that the caller should
// keep waiting. EOS, an error or a timeout ends the wait. The wait applies to each message, so a
// warning starts it afresh.
static gboolean
bus_step (GstBus * bus, RunResult * r, GstClockTime wait)
{
  GstMessage *msg = gst_bus_timed_pop_filtered (bus, wait,
      GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING);
  if (msg == NULL) {
    r->timed_out = TRUE;
    return FALSE;
  }
  switch (GST_MESSAGE_TYPE (msg)) {
    case GST_MESSAGE_EOS:
      r->eos = TRUE;
      break;
    case GST_MESSAGE_ERROR:{
      GError *err = NULL;
      gchar *dbg = NULL;
      gst_message_parse_error (msg, &err, &dbg);
      r->error = TRUE;
      r->decoder_errors += from_decoder (msg);
      if (r->error_text == NULL)
        r->error_text = g_strdup_printf ("%s | %s", err->message, GST_STR_NULL (dbg));
      g_error_free (err);
      g_free (dbg);
      break;
    }
    case GST_MESSAGE_WARNING:{
      GError *err = NULL;
      gchar *dbg = NULL;
      gst_message_parse_warning (msg, &err, &dbg);
      r->warnings++;
      g_string_append_printf (r->warning_text, "%s | %s\n", err->message, GST_STR_NULL (dbg));
      g_error_free (err);
      g_free (dbg);
      gst_message_unref (msg);
      return TRUE;
    }
    default:
      break;
  }
  gst_message_unref (msg);
  return FALSE;
}

static void
wait_end (GstElement * pipeline, RunResult * r, guint timeout)
{
  GstBus *bus = gst_element_get_bus (pipeline);
  while (bus_step (bus, r, (GstClockTime) timeout * GST_SECOND));
  /* Errors that other elements post after the first one (a streaming
   * thread that stops on it) come within a moment. */
  if (r->error) {
    GstMessage *msg;
    // Ends after 300 ms without another error. Only the decoder's count grows here; error_text
    // stays that of the first error.
    while ((msg = gst_bus_timed_pop_filtered (bus, 300 * GST_MSECOND, GST_MESSAGE_ERROR)) != NULL) {
      r->decoder_errors += from_decoder (msg);
      gst_message_unref (msg);
    }
  }
  gst_object_unref (bus);
}

RunResult
run_pipeline (const gchar * description, guint timeout)
{
  RunResult r;
  GError *err = NULL;
  GstElement *pipeline = gst_parse_launch (description, &err);

  memset (&r, 0, sizeof r);
  r.warning_text = g_string_new (NULL);
  fail_unless (pipeline != NULL && err == NULL, "cannot build '%s': %s", description,
      err ? err->message : "?");
  if (gst_element_set_state (pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    /* The error message, when there is one, is on the bus. */
    wait_end (pipeline, &r, 1);
  } else {
    wait_end (pipeline, &r, timeout);
  }
  // Elements must be back in the NULL state before their last reference goes; this also stops the
  // streaming threads.
  gst_element_set_state (pipeline, GST_STATE_NULL);
  gst_object_unref (pipeline);
  return r;
}

void
run_result_clear (RunResult * r)
{
  g_free (r->error_text);
  if (r->warning_text)
    g_string_free (r->warning_text, TRUE);
  // Zeroing the pointers makes a second clear harmless.
  memset (r, 0, sizeof *r);
}

// Shared between the test thread and the appsink callback. It lives on collect's stack, so the
// pipeline has to be stopped before collect returns.
typedef struct Collector
{
  GArray *samples;
  GMutex lock;
  // While FALSE, samples are still pulled from the sink but dropped.
  gboolean enabled;
} Collector;

// Runs on a streaming thread for each new sample and appends a self-contained record, so nothing
// stored depends on the GstSample afterwards.
static GstFlowReturn
on_sample (GstAppSink * sink, gpointer user)
{
  Collector *c = user;
  GstSample *s = gst_app_sink_pull_sample (sink);
  GstBuffer *buf;
  GstAudioInfo info;
  Sample out;
  GstMapInfo map;

  if (s == NULL)
    return GST_FLOW_ERROR;
  g_mutex_lock (&c->lock);
  if (c->enabled) {
    buf = gst_sample_get_buffer (s);
    memset (&out, 0, sizeof out);
    fail_unless (gst_audio_info_from_caps (&info, gst_sample_get_caps (s)));
    out.pts = GST_BUFFER_PTS (buf);
    out.duration = GST_BUFFER_DURATION (buf);
    out.rate = GST_AUDIO_INFO_RATE (&info);
    out.channels = GST_AUDIO_INFO_CHANNELS (&info);
    // FALSE accepts channel positions that are not in GStreamer's canonical order.
    gst_audio_channel_positions_to_mask (info.position, out.channels, FALSE, &out.channel_mask);
    gst_buffer_map (buf, &map, GST_MAP_READ);
    // Copied, because the mapped memory is valid only until the unmap.
    out.data = g_bytes_new (map.data, map.size);
    gst_buffer_unmap (buf, &map);
    g_array_append_val (c->samples, out);
  }
  g_mutex_unlock (&c->lock);
  gst_sample_unref (s);
  return GST_FLOW_OK;
}

static GArray *collect (const gchar * description, GstClockTime seek_to, GBytes * feed,
    gsize chunk, RunResult * r);

GArray *
collect_samples (const gchar * description, GstClockTime seek_to, RunResult * r)
{
  return collect (description, seek_to, NULL, 0, r);
}

GArray *
collect_fed (const gchar * caps, GBytes * feed, gsize chunk, RunResult * r)
{
  // format=time gives the source a time segment, which the timestamp on the first buffer needs.
  gchar *desc = g_strdup_printf ("appsrc name=src format=time caps=\"%s\" ! aacddec ! "
      "appsink name=sink", caps);
  GArray *s = collect (desc, GST_CLOCK_TIME_NONE, feed, chunk, r);
  g_free (desc);
  return s;
}

GArray *
collect_fed_desc (const gchar * description, GBytes * feed, gsize chunk, RunResult * r)
{
  return collect (description, GST_CLOCK_TIME_NONE, feed, chunk, r);
}

// Common engine of the collect functions. Callbacks are installed before any state change so that
// no sample is missed; an optional seek comes next, then feeding, then waiting for the end.
static GArray *
collect (const gchar * description, GstClockTime seek_to, GBytes * feed, gsize chunk,
    RunResult * r)
{
  GError *err = NULL;
  GstElement *pipeline = gst_parse_launch (description, &err);
  GstElement *sink;
  GstAppSinkCallbacks cb = { 0 };
  Collector c;
  GArray *result;

  memset (r, 0, sizeof *r);
  r->warning_text = g_string_new (NULL);
  fail_unless (pipeline != NULL && err == NULL, "cannot build '%s'", description);
  sink = gst_bin_get_by_name (GST_BIN (pipeline), "sink");
  fail_unless (sink != NULL, "no appsink named sink");
  c.samples = g_array_new (FALSE, TRUE, sizeof (Sample));
  g_mutex_init (&c.lock);
  c.enabled = !GST_CLOCK_TIME_IS_VALID (seek_to);
  cb.new_sample = on_sample;
  gst_app_sink_set_callbacks (GST_APP_SINK (sink), &cb, &c, NULL);
  // Without clock synchronisation, buffers arrive as fast as they are decoded and not at playback
  // speed.
  g_object_set (sink, "sync", FALSE, NULL);

  if (GST_CLOCK_TIME_IS_VALID (seek_to)) {
    GstStateChangeReturn sr;
    gst_element_set_state (pipeline, GST_STATE_PAUSED);
    // Reaching PAUSED is asynchronous, and the seek needs a prerolled pipeline.
    sr = gst_element_get_state (pipeline, NULL, NULL, 20 * GST_SECOND);
    fail_unless (sr == GST_STATE_CHANGE_SUCCESS, "pipeline did not preroll");
    g_mutex_lock (&c.lock);
    // The array has no clear function, so each record's bytes are released before it is emptied.
    for (guint i = 0; i < c.samples->len; i++)
      g_bytes_unref (g_array_index (c.samples, Sample, i).data);
    g_array_set_size (c.samples, 0);
    // Switched on before the seek is sent, so the first buffer from the new position is kept.
    c.enabled = TRUE;
    g_mutex_unlock (&c.lock);
    fail_unless (gst_element_seek_simple (pipeline, GST_FORMAT_TIME,
            GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE, (gint64) seek_to), "seek refused");
    gst_element_get_state (pipeline, NULL, NULL, 20 * GST_SECOND);
    /* What prerolled after the seek but before collecting was enabled has
     * been counted already: the flush dropped the earlier data. */
  }
  gst_element_set_state (pipeline, GST_STATE_PLAYING);
  if (feed != NULL) {
    GstElement *src = gst_bin_get_by_name (GST_BIN (pipeline), "src");
    gsize len = g_bytes_get_size (feed);
    fail_unless (src != NULL, "no appsrc named src");
    // chunk must not be zero or off would never advance. For 1000 bytes and a chunk of 400, the
    // buffers hold 400, 400 and 200.
    for (gsize off = 0; off < len; off += chunk) {
      GBytes *part = g_bytes_new_from_bytes (feed, off, MIN (chunk, len - off));
      GstBuffer *b = gst_buffer_new_wrapped_bytes (part);
      // The buffer holds its own reference to the slice.
      g_bytes_unref (part);
      if (off == 0)
        GST_BUFFER_PTS (b) = 0;
      /* A pipeline that has failed takes no more: its error is the result. */
      if (gst_app_src_push_buffer (GST_APP_SRC (src), b) != GST_FLOW_OK)
        break;
    }
    // Makes the decoder drain and lets EOS reach the bus, which wait_end is waiting for.
    gst_app_src_end_of_stream (GST_APP_SRC (src));
    gst_object_unref (src);
  }
  wait_end (pipeline, r, 30);
  // Stopping the pipeline ends the streaming threads, so on_sample can no longer touch c or the
  // array about to be returned.
  gst_element_set_state (pipeline, GST_STATE_NULL);
  gst_object_unref (sink);
  gst_object_unref (pipeline);
  g_mutex_lock (&c.lock);
  result = c.samples;
  g_mutex_unlock (&c.lock);
  g_mutex_clear (&c.lock);
  return result;
}

void
samples_free (GArray * samples)
{
  for (guint i = 0; i < samples->len; i++)
    g_bytes_unref (g_array_index (samples, Sample, i).data);
  g_array_free (samples, TRUE);
}

// Covers from up to but not including to, clipped to the array's length; an empty range gives
// empty bytes.
GBytes *
samples_concat (GArray * samples, guint from, guint to)
{
  GByteArray *all = g_byte_array_new ();
  for (guint i = from; i < to && i < samples->len; i++) {
    gsize n;
    const guint8 *p = g_bytes_get_data (g_array_index (samples, Sample, i).data, &n);
    g_byte_array_append (all, p, (guint) n);
  }
  return g_byte_array_free_to_bytes (all);
}

gboolean
same_bytes (GBytes * a, GBytes * b, const gchar * what)
{
  gsize na, nb, i;
  const guint8 *pa = g_bytes_get_data (a, &na);
  const guint8 *pb = g_bytes_get_data (b, &nb);
  // The common part is compared first, so a differing byte is reported in preference to a
  // differing length.
  for (i = 0; i < MIN (na, nb); i++) {
    if (pa[i] != pb[i]) {
      g_printerr ("%s: first difference at byte %" G_GSIZE_FORMAT " of %" G_GSIZE_FORMAT
          " / %" G_GSIZE_FORMAT "\n", what, i, na, nb);
      return FALSE;
    }
  }
  if (na != nb) {
    g_printerr ("%s: lengths differ, %" G_GSIZE_FORMAT " and %" G_GSIZE_FORMAT "\n", what, na, nb);
    return FALSE;
  }
  return TRUE;
}

// Every map entry must be below channels, and channels must not be zero. With three channels and
// map {2, 0, 1}, a group a b c becomes c a b.
GBytes *
permute_channels (GBytes * pcm, guint channels, const guint * map)
{
  gsize n;
  const gint16 *in = g_bytes_get_data (pcm, &n);
  // Only whole groups are kept: 10 bytes of stereo make 10 / 4 = 2 groups, and the last 2 bytes
  // are dropped.
  gsize groups = n / (2 * channels);
  // The extra byte keeps the request above zero, for which g_malloc would return NULL.
  gint16 *out = g_malloc (groups * channels * 2 + 1);
  for (gsize g = 0; g < groups; g++)
    for (guint c = 0; c < channels; c++)
      out[g * channels + c] = in[g * channels + map[c]];
  return g_bytes_new_take (out, groups * channels * 2);
}
