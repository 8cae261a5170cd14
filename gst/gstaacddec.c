/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* aacddec: the GstAudioDecoder element around libaacd_wrap.so. */
#include "gstaacddec.h"

#include "aacd_gst_caps.h"
#include "aacd_gst_verdict.h"
#include "aacd_host_loop.h"

#include <string.h>

GST_DEBUG_CATEGORY_STATIC (gst_aacd_dec_debug);
#define GST_CAT_DEFAULT gst_aacd_dec_debug

enum
{
  PROP_0,
  PROP_LIBRARY,
};

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE ("sink",
    GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS (AACD_GST_SINK_CAPS));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE ("src",
    GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS ("audio/x-raw, format = (string) " GST_AUDIO_NE (S16) ", "
        "layout = (string) interleaved, rate = (int) [ 1, MAX ], channels = (int) [ 1, 6 ]"));

G_DEFINE_TYPE (GstAacdDec, gst_aacd_dec, GST_TYPE_AUDIO_DECODER);
GST_ELEMENT_REGISTER_DEFINE (aacddec, "aacddec", GST_RANK_MARGINAL, GST_TYPE_AACD_DEC);

/* ---- memory callbacks handed to the library -------------------------- */

static void *
host_malloc (uint64_t size)
{
  if (size == 0 || size > G_MAXSIZE)
    return NULL;
  return g_try_malloc ((gsize) size);
}

static void
host_free (void *block)
{
  g_free (block);
}

static const MemoryOps host_memory = { NULL, host_malloc, host_free, NULL };

/* ---- helpers ---------------------------------------------------------- */

static void
destroy_instance (GstAacdDec * self)
{
  if (self->inst != NULL)
    self->lib.ops.destroy (self->inst);
  self->inst = NULL;
  gst_caps_replace (&self->sink_caps, NULL);
  g_clear_pointer (&self->codec_data, g_bytes_unref);
}

/* A fresh loop over the instance: no bytes staged, no frame failing. */
static void start_loop (GstAacdDec * self);

static void
clear_stream_state (GstAacdDec * self)
{
  self->refused = FALSE;
  self->head_output = FALSE;
  self->head_len = 0;
  self->out_current = FALSE;
  aacd_gst_spans_reset (&self->spans);
  if (self->inst != NULL)
    start_loop (self);
}

static void
set_pool (GstAacdDec * self, GstBufferPool * pool)
{
  if (self->pool != NULL) {
    gst_buffer_pool_set_active (self->pool, FALSE);
    gst_object_unref (self->pool);
  }
  self->pool = pool;
}

static void
release_output (GstAacdDec * self)
{
  if (self->out != NULL) {
    gst_memory_unmap (self->out_map.memory, &self->out_map);
    gst_buffer_unref (self->out);
    self->out = NULL;
  }
}

/* The buffer the next decode call writes into: the library's whole output
 * size in one memory, from the element's pool (downstream's allocator) once
 * the output is negotiated. The memory is mapped, and sized at the end, on
 * its own: the buffer holds nothing else. */
static gboolean
ensure_output (GstAacdDec * self)
{
  GstBuffer *out = NULL;

  if (self->out != NULL)
    return TRUE;
  if (self->pool != NULL && gst_buffer_pool_acquire_buffer (self->pool, &out, NULL) == GST_FLOW_OK
      && gst_buffer_n_memory (out) != 1)
    gst_clear_buffer (&out);
  if (out == NULL)
    out = gst_buffer_new_allocate (NULL, AACD_OUTPUT_BUFFER_SIZE, NULL);
  if (out == NULL)
    return FALSE;
  if (!gst_memory_map (gst_buffer_peek_memory (out, 0), &self->out_map, GST_MAP_WRITE)) {
    gst_buffer_unref (out);
    return FALSE;
  }
  if (self->out_map.size < AACD_OUTPUT_BUFFER_SIZE) {
    gst_memory_unmap (self->out_map.memory, &self->out_map);
    gst_buffer_unref (out);
    return FALSE;
  }
  self->out = out;
  return TRUE;
}

/* Finishes the pending input buffers that end at or before pos, the
 * position of the next frame: no frame can start in them any more. Those
 * that gave no frame leave a gap in the output timestamps. */
static GstFlowReturn
finish_ended (GstAacdDec * self, guint64 pos)
{
  guint n = aacd_gst_spans_ended_by (&self->spans, pos);

  if (n == 0)
    return GST_FLOW_OK;
  aacd_gst_spans_pop (&self->spans, n);
  self->head_output = FALSE;
  return gst_audio_decoder_finish_frame (GST_AUDIO_DECODER (self), NULL, (gint) n);
}

/* Finishes every pending input buffer: the library holds nothing more. */
static GstFlowReturn
finish_all (GstAacdDec * self)
{
  guint n = aacd_gst_spans_pending (&self->spans);

  aacd_gst_spans_reset (&self->spans);
  self->head_output = FALSE;
  if (n == 0)
    return GST_FLOW_OK;
  return gst_audio_decoder_finish_frame (GST_AUDIO_DECODER (self), NULL, (gint) n);
}

/* Pushes the PCM of one frame that lay from stream position pos to end,
 * as output of the input buffer holding pos. The first output of a buffer
 * takes that buffer's timestamp (the base class resyncs to it); later ones
 * follow by sample count. A buffer that this frame alone uses up (framed
 * input, one frame a buffer) is finished with it in one call. */
static GstFlowReturn
push_frame (GstAacdDec * self, GstBuffer * pcm, guint64 pos, guint64 end)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);
  GstFlowReturn ret = finish_ended (self, pos);

  if (ret != GST_FLOW_OK) {
    gst_buffer_unref (pcm);
    return ret;
  }
  /* Draining after the last input buffer was finished. */
  if (aacd_gst_spans_pending (&self->spans) == 0)
    return gst_audio_decoder_finish_frame (dec, pcm, 1);
  if (!self->head_output && aacd_gst_spans_ended_by (&self->spans, end) > 0) {
    aacd_gst_spans_pop (&self->spans, 1);
    return gst_audio_decoder_finish_frame (dec, pcm, 1);
  }
  self->head_output = TRUE;
  return gst_audio_decoder_finish_subframe (dec, pcm);
}

/* The core's reason, for the statuses that carry one: NULL when the
 * failure was the library's own (a refused header, channel tables), whose
 * core error is "no error" or an older one. */
static const char *
core_reason (GstAacdDec * self, StatusCode st)
{
  const char *core;

  if (st != STATUS_SETUP_ERROR && st != STATUS_INIT_ERROR)
    return NULL;
  core = self->lib.ops.last_error (self->inst);
  return core != NULL && strcmp (core, "AACD_ERROR_NO_ERROR") != 0 ? core : NULL;
}

/* Why the library refused the stream, for a user: the header field it
 * refused, read from the stream's first bytes; the core's reason; or what
 * the status means. Free with g_free. */
static gchar *
refusal_words (GstAacdDec * self, StatusCode st)
{
  gchar *cause = aacd_gst_refusal_cause (st, self->adif, self->head, self->head_len);
  const char *core = core_reason (self, st);

  if (cause != NULL)
    return cause;
  if (core != NULL)
    return g_strdup_printf ("%s (core error %s)", aacd_host_status_text (st), core);
  if (st == STATUS_STREAM_ERROR)
    return g_strdup_printf ("the stream's channel count has no layout in the element, which "
        "decodes 1 to %d channels", AACD_GST_MAX_DECODED_CHANNELS);
  return g_strdup (aacd_host_status_text (st));
}

/* Ends the stream with one error that names why the library refused it
 * and the library's status. */
static GstFlowReturn
report_refused (GstAacdDec * self, StatusCode st)
{
  const char *name = aacd_host_status_name (st);
  gchar *why = refusal_words (self, st);

  self->refused = TRUE;
  GST_ELEMENT_ERROR (self, STREAM, CODEC_NOT_FOUND,
      ("This AAC stream cannot be decoded by the aacd library: %s (%s).", why, name),
      ("library status %s (%d): %s", name, (int) st, why));
  g_free (why);
  return GST_FLOW_ERROR;
}

/* Works out how the PCM of a decode call is laid out, from the library's
 * output format record. Returns FALSE when it describes no usable format. */
static gboolean
current_format (GstAacdDec * self, const OutputFormat * record, GstAudioInfo * info,
    gboolean * reorder, GstAudioChannelPosition * from)
{
  OutputFormat fmt = *record;
  GstAudioChannelPosition pos[AACD_GST_MAX_CHANNELS];
  const gint32 *codes = NULL;
  gboolean positioned = FALSE;
  guint n;

  n = fmt.channels;
  if (n == 0 || n > AACD_GST_MAX_CHANNELS || fmt.sample_rate == 0 || fmt.sample_rate > G_MAXINT)
    return FALSE;

  /* With layout_from_table set, the library has put the channels into the
   * record's layout. Otherwise they are in the core's order, which the
   * library announces in the record for three channels or more (a layout
   * that a program config element gives, all codes 0 when it gives no
   * positions); one and two channels come in the built-in order. */
  if (fmt.layout_from_table == 1 || n >= 3)
    codes = fmt.layout;
  else
    codes = aacd_gst_core_layout (n);
  if (codes != NULL)
    positioned = aacd_gst_codes_to_positions (codes, n, pos);

  *reorder = FALSE;
  if (positioned && n > 1 && !gst_audio_check_valid_channel_positions (pos, n, TRUE)) {
    memcpy (from, pos, n * sizeof pos[0]);
    if (!gst_audio_channel_positions_to_valid_order (pos, n))
      positioned = FALSE;
    else
      *reorder = TRUE;
  }
  gst_audio_info_init (info);
  gst_audio_info_set_format (info, GST_AUDIO_FORMAT_S16, (gint) fmt.sample_rate, (gint) n,
      positioned ? pos : NULL);
  if (!positioned && n > 2)
    GST_WARNING_OBJECT (self, "no channel positions for the library's %u-channel layout", n);
  return TRUE;
}

/* Makes a newly worked-out format the output's: refused beyond six
 * channels, negotiated when it differs from the current one. */
static GstFlowReturn
use_format (GstAacdDec * self, const GstAudioInfo * info, gboolean reorder,
    const GstAudioChannelPosition * from)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);

  if (GST_AUDIO_INFO_CHANNELS (info) > AACD_GST_MAX_DECODED_CHANNELS) {
    /* A stream whose caps did not tell (unframed ADTS, a PCE). */
    self->refused = TRUE;
    GST_ELEMENT_ERROR (self, STREAM, CODEC_NOT_FOUND, ("This AAC stream has %d channels; "
            "aacddec decodes 1 to %d.", GST_AUDIO_INFO_CHANNELS (info),
            AACD_GST_MAX_DECODED_CHANNELS), ("library output format: %d Hz, %d channels",
            GST_AUDIO_INFO_RATE (info), GST_AUDIO_INFO_CHANNELS (info)));
    return GST_FLOW_ERROR;
  }
  if (!self->have_out_info || !gst_audio_info_is_equal (info, &self->out_info)) {
    GST_INFO_OBJECT (self, "output format: %d Hz, %d channels%s", GST_AUDIO_INFO_RATE (info),
        GST_AUDIO_INFO_CHANNELS (info), reorder ? ", reordered by the element" : "");
    /* Negotiated here and now: the base class would only do it at the
     * start of an input buffer's output, and this frame may be a later
     * part of it. */
    if (!gst_audio_decoder_set_output_format (dec, info) || !gst_audio_decoder_negotiate (dec)) {
      /* The base class keeps the format it was given, negotiated or not,
       * and times and clips the output by it: the next PCM sets its own
       * format again, even one equal to the last negotiated. */
      self->have_out_info = FALSE;
      /* A flush under way (a seek): the caps could not go out, and the
       * first PCM after the flush negotiates again. The sink pad's stream
       * lock, held here, keeps the flush from ending before the test. */
      if (GST_PAD_IS_FLUSHING (GST_AUDIO_DECODER_SRC_PAD (dec)))
        return GST_FLOW_FLUSHING;
      return GST_FLOW_NOT_NEGOTIATED;
    }
    self->out_info = *info;
    self->have_out_info = TRUE;
  }
  self->out_reorder = reorder;
  memcpy (self->out_from, from, sizeof self->out_from);
  self->out_current = TRUE;
  return GST_FLOW_OK;
}

/* Takes the PCM of one decode call, a frame that started at stream
 * position pos: new output caps first when its format differs from the
 * current one, then the samples in GStreamer's order, pushed in the buffer
 * they were decoded into. */
static GstFlowReturn
take_pcm (GstAacdDec * self, const OutputFormat * format, const guint8 * data, guint32 bytes,
    guint64 pos, guint64 end)
{
  const GstAudioInfo *out = &self->out_info;
  GstBuffer *pcm;

  if (bytes > AACD_OUTPUT_BUFFER_SIZE) {
    GST_WARNING_OBJECT (self, "library reports %u PCM bytes, more than its buffer", bytes);
    return GST_FLOW_OK;
  }
  /* The library announces every change of format, also on a call that
   * delivers no PCM: until it does, the format is the last one worked out. */
  if (!self->out_current) {
    GstAudioInfo info;
    GstAudioChannelPosition from[AACD_GST_MAX_CHANNELS];
    gboolean reorder = FALSE;
    GstFlowReturn ret;

    if (!current_format (self, format, &info, &reorder, from)) {
      GST_WARNING_OBJECT (self, "dropping %u PCM bytes without an announced format", bytes);
      return GST_FLOW_OK;
    }
    if ((ret = use_format (self, &info, reorder, from)) != GST_FLOW_OK)
      return ret;
  }
  if (bytes % (guint32) GST_AUDIO_INFO_BPF (out) != 0) {
    GST_WARNING_OBJECT (self, "dropping %u PCM bytes: not whole %d-channel samples",
        bytes, GST_AUDIO_INFO_CHANNELS (out));
    return GST_FLOW_OK;
  }

  if (self->out != NULL && data == self->out_map.data) {
    /* The usual case: the library wrote into the element's buffer. */
    if (self->out_reorder)
      gst_audio_reorder_channels (self->out_map.data, bytes, GST_AUDIO_FORMAT_S16,
          GST_AUDIO_INFO_CHANNELS (out), self->out_from, out->position);
    pcm = self->out;
    gst_memory_unmap (self->out_map.memory, &self->out_map);
    self->out = NULL;
    /* Sized in place: the pool restores the full size when the buffer
     * comes back. */
    gst_memory_resize (gst_buffer_peek_memory (pcm, 0), 0, bytes);
  } else {
    GstMapInfo map;
    pcm = gst_buffer_new_memdup (data, bytes);
    if (self->out_reorder && gst_buffer_map (pcm, &map, GST_MAP_WRITE)) {
      gst_audio_reorder_channels (map.data, bytes, GST_AUDIO_FORMAT_S16,
          GST_AUDIO_INFO_CHANNELS (out), self->out_from, out->position);
      gst_buffer_unmap (pcm, &map);
    }
  }
  return push_frame (self, pcm, pos, end);
}

/* ---- the shared host loop's hooks ------------------------------------- */

/* A format change announced: worked out again with the next PCM. */
static int
on_format (void *user, const OutputFormat * format)
{
  GstAacdDec *self = user;
  (void) format;
  self->out_current = FALSE;
  return 0;
}

/* The PCM of one frame, in the element's output buffer: pushed, and a new
 * buffer put in place for the next call. */
static int
on_pcm (void *user, const uint8_t * pcm, uint32_t bytes, const OutputFormat * format)
{
  GstAacdDec *self = user;
  GstFlowReturn ret = take_pcm (self, format, pcm, bytes, self->frame_pos, self->loop.consumed);

  if (ret == GST_FLOW_OK && !ensure_output (self)) {
    GST_ELEMENT_ERROR (self, RESOURCE, NO_SPACE_LEFT, (NULL), ("no output buffer"));
    ret = GST_FLOW_ERROR;
  }
  /* Without a new buffer the loop stops here, and the next feed sets one. */
  if (self->out != NULL)
    self->loop.pcm_buffer = self->out_map.data;
  self->flow = ret;
  return ret != GST_FLOW_OK;
}

/* One lost frame, counted against max-errors: the message names the
 * library's status and the core's reason when the core failed the frame. */
static GstFlowReturn
count_lost_frame (GstAacdDec * self, gint weight, const AacdHostFailure * failure)
{
  GstFlowReturn ret = GST_FLOW_OK;
  const char *name = aacd_host_status_name (failure->status);
  gchar *why = failure->core_error != NULL ? g_strdup_printf ("core error %s",
      failure->core_error) : g_strdup (aacd_host_status_text (failure->status));

  GST_AUDIO_DECODER_ERROR (self, weight, STREAM, DECODE, ("Could not decode AAC frame (%s, %s).",
          name, why), ("AAC decoding failed: %s (%d), %s, frame %" G_GUINT64_FORMAT
          ", stream byte %" G_GUINT64_FORMAT, name, (int) failure->status, why,
          failure->frame, failure->stream_byte), ret);
  g_free (why);
  return ret;
}

static GstFlowReturn report_setup_refused (GstAacdDec * self, StatusCode st);

/* The library broke the progress rule or misused the buffers (the loop's
 * detail says how): nothing it says about this stream can be trusted. */
static GstFlowReturn
report_library_fault (GstAacdDec * self)
{
  self->refused = TRUE;
  GST_ELEMENT_ERROR (self, STREAM, DECODE, ("The AAC decoder library misbehaved (%s).",
          aacd_host_result_name (self->loop.result)), ("%s", self->loop.detail));
  return GST_FLOW_ERROR;
}

/* What the element does about a call that ended with status st, with or
 * without progress: the one place that decides between going on, dropping
 * the frame (failure: the frame as the loop reported it) and stopping. */
static GstFlowReturn
act_on_status (GstAacdDec * self, StatusCode st, gboolean progressed,
    const AacdHostFailure * failure)
{
  AacdGstVerdict v = aacd_gst_verdict (st, progressed, self->adif, self->decoded_any);

  GST_DEBUG_OBJECT (self, "%s %s progress: %s", aacd_host_status_name (st),
      progressed ? "with" : "without", aacd_gst_action_name (v.action));
  switch (v.action) {
    case AACD_GST_GO_ON:
      return GST_FLOW_OK;
    case AACD_GST_DROP_FRAME:
      if (failure != NULL)
        return count_lost_frame (self, v.weight, failure);
      break;
    case AACD_GST_STOP_REFUSED:
      return report_refused (self, st);
    case AACD_GST_STOP_SETUP:
      return report_setup_refused (self, st);
    case AACD_GST_STOP_NO_MEMORY:
      self->refused = TRUE;
      GST_ELEMENT_ERROR (self, RESOURCE, NO_SPACE_LEFT, ("Out of memory while decoding AAC."),
          ("library status %s (%d)", aacd_host_status_name (st), (int) st));
      return GST_FLOW_ERROR;
    case AACD_GST_STOP_FAULT:
      break;
  }
  return report_library_fault (self);
}

/* One failed frame, reported once by the loop (a failure with progress). */
static int
on_failure (void *user, const AacdHostFailure * failure)
{
  GstAacdDec *self = user;

  /* A cut last frame or junk after the last frame: the end of the stream,
   * not a frame that could have decoded. */
  if (failure->truncated_end)
    GST_DEBUG_OBJECT (self, "the stream ends in an incomplete frame");
  self->flow = act_on_status (self, failure->status, TRUE, failure);
  return self->flow != GST_FLOW_OK;
}

/* After every call: where the next frame starts in the byte stream. */
static void
on_call (void *user, const AacdHostCall * call)
{
  GstAacdDec *self = user;

  if (call->status == STATUS_OK)
    self->decoded_any = TRUE;
  aacd_gst_spans_used_up_to (&self->spans, self->loop.consumed);
  self->frame_pos = self->loop.consumed;
  GST_LOG_OBJECT (self, "%s: took %u, consumed %u, %u PCM bytes, %" G_GUINT64_FORMAT " staged",
      aacd_host_status_name (call->status), call->offset_after - call->offset_before,
      call->consumed, call->pcm_bytes, self->loop.staged);
}

static void
start_loop (GstAacdDec * self)
{
  AacdHostCallbacks cb = { self, on_format, on_pcm, on_failure, on_call };

  aacd_host_loop_init (&self->loop, &self->lib.ops, self->inst,
      self->out != NULL ? self->out_map.data : NULL, host_free);
  self->loop.framed = self->framed;
  self->loop.callbacks = cb;
  self->frame_pos = 0;
}

/* Ends the stream on a call the library refused without taking anything
 * (the element's channel tables, a parameter): one error with the cause. */
static GstFlowReturn
report_setup_refused (GstAacdDec * self, StatusCode st)
{
  gchar *why = refusal_words (self, st);

  self->refused = TRUE;
  GST_ELEMENT_ERROR (self, STREAM, DECODE, ("The AAC decoder library refused the stream: %s "
          "(%s).", why, aacd_host_status_name (st)), ("%s", self->loop.detail));
  g_free (why);
  return GST_FLOW_ERROR;
}

/* Feeds one input buffer, or with data NULL drains the library, through
 * the shared loop. */
static GstFlowReturn
run_decoder (GstAacdDec * self, const guint8 * data, guint32 size)
{
  AacdHostResult res;

  if (!ensure_output (self)) {
    GST_ELEMENT_ERROR (self, RESOURCE, NO_SPACE_LEFT, (NULL), ("no output buffer"));
    return GST_FLOW_ERROR;
  }
  self->loop.pcm_buffer = self->out_map.data;
  self->flow = GST_FLOW_OK;
  res = data != NULL ? aacd_host_loop_feed (&self->loop, data, size)
      : aacd_host_loop_drain (&self->loop);
  switch (res) {
    case AACD_HOST_OK:
      return GST_FLOW_OK;
    case AACD_HOST_STOPPED:
      return self->flow;
    case AACD_HOST_SETUP:
      /* A refusal: the element has no other set-up to offer. */
      return act_on_status (self, self->loop.last_status, FALSE, NULL);
    default:
      return report_library_fault (self);
  }
}

/* ---- GstAudioDecoder vfuncs -------------------------------------------- */

/* Loads the library as the element opens. A library that does not load
 * is one error that names every file tried and why it failed. */
static gboolean
gst_aacd_dec_open (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GError *err = NULL;
  gchar *path;
  gboolean ok;

  GST_OBJECT_LOCK (self);
  path = g_strdup (self->library);
  GST_OBJECT_UNLOCK (self);
  ok = aacd_gst_lib_open (&self->lib, path, &err);
  g_free (path);
  if (!ok) {
    GST_ELEMENT_ERROR (self, LIBRARY, INIT, ("Could not load the AAC decoder library."),
        ("%s", err->message));
    g_error_free (err);
    /* The base class follows a failed open with an error of its own that
     * says nothing more: post_message drops it. */
    self->open_failed = TRUE;
    return FALSE;
  }
  GST_OBJECT_LOCK (self);
  self->lib_loaded = TRUE;
  GST_OBJECT_UNLOCK (self);
  GST_INFO_OBJECT (self, "loaded %s: %s", self->lib.path, self->lib.ops.version ());
  return TRUE;
}

static gboolean
gst_aacd_dec_close (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  destroy_instance (self);
  GST_OBJECT_LOCK (self);
  self->lib_loaded = FALSE;
  GST_OBJECT_UNLOCK (self);
  aacd_gst_lib_close (&self->lib);
  return TRUE;
}

/* Drops the base class's generic error after a failed open, which the
 * element has already reported with its reason. */
static gboolean
gst_aacd_dec_post_message (GstElement * element, GstMessage * message)
{
  GstAacdDec *self = GST_AACD_DEC (element);

  if (self->open_failed && GST_MESSAGE_TYPE (message) == GST_MESSAGE_ERROR
      && GST_MESSAGE_SRC (message) == GST_OBJECT (element)) {
    self->open_failed = FALSE;
    GST_DEBUG_OBJECT (self, "the base class's error after the failed open is not posted");
    gst_message_unref (message);
    return FALSE;
  }
  return GST_ELEMENT_CLASS (gst_aacd_dec_parent_class)->post_message (element, message);
}

/* A failed open leaves the drop armed only until the base class's error
 * is posted on the same transition. */
static GstStateChangeReturn
gst_aacd_dec_change_state (GstElement * element, GstStateChange transition)
{
  GstAacdDec *self = GST_AACD_DEC (element);
  GstStateChangeReturn ret =
      GST_ELEMENT_CLASS (gst_aacd_dec_parent_class)->change_state (element, transition);

  self->open_failed = FALSE;
  return ret;
}

static gboolean
gst_aacd_dec_start (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  self->have_out_info = FALSE;
  self->decoded_any = FALSE;
  clear_stream_state (self);
  return TRUE;
}

static gboolean
gst_aacd_dec_stop (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  destroy_instance (self);
  release_output (self);
  set_pool (self, NULL);
  clear_stream_state (self);
  self->have_out_info = FALSE;
  return TRUE;
}

/* A pool of whole-size output buffers with the allocator the base class
 * chose: a frame's buffer comes back to it once downstream is done with
 * it, instead of being allocated anew for every frame. */
static gboolean
gst_aacd_dec_decide_allocation (GstAudioDecoder * dec, GstQuery * query)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GstAllocator *allocator = NULL;
  GstAllocationParams params;
  GstBufferPool *pool;
  GstStructure *config;

  if (!GST_AUDIO_DECODER_CLASS (gst_aacd_dec_parent_class)->decide_allocation (dec, query))
    return FALSE;
  gst_audio_decoder_get_allocator (dec, &allocator, &params);
  pool = gst_buffer_pool_new ();
  config = gst_buffer_pool_get_config (pool);
  gst_buffer_pool_config_set_params (config, NULL, AACD_OUTPUT_BUFFER_SIZE, 2, 0);
  gst_buffer_pool_config_set_allocator (config, allocator, &params);
  if (!gst_buffer_pool_set_config (pool, config) || !gst_buffer_pool_set_active (pool, TRUE)) {
    GST_WARNING_OBJECT (self, "no output buffer pool; buffers are allocated one by one");
    gst_object_unref (pool);
    pool = NULL;
  }
  if (allocator != NULL)
    gst_object_unref (allocator);
  set_pool (self, pool);
  return TRUE;
}

/* Caps that the library can decode: they meet the template (a field they
 * leave out is not held against them, since parsers and demuxers state
 * different fields) and their codec_data, which no template can judge,
 * announces what the library decodes. */
static gboolean
caps_acceptable (GstAacdDec * self, GstCaps * caps, gchar ** why)
{
  GstCaps *tmpl = gst_pad_get_pad_template_caps (GST_AUDIO_DECODER_SINK_PAD (self));
  gboolean ok = gst_caps_can_intersect (caps, tmpl);

  gst_caps_unref (tmpl);
  if (!ok) {
    *why = g_strdup_printf ("caps outside %s", AACD_GST_SINK_CAPS);
    return FALSE;
  }
  for (guint i = 0; i < gst_caps_get_size (caps); i++)
    if (!aacd_gst_caps_decodable (gst_caps_get_structure (caps, i), why))
      return FALSE;
  return TRUE;
}

/* Accept-caps: the pad's own answer against its template (set up in init),
 * then the codec_data check, which only the element can make. */
static gboolean
gst_aacd_dec_sink_query (GstAudioDecoder * dec, GstQuery * query)
{
  GstCaps *caps = NULL;
  gboolean ok = FALSE;
  gchar *why = NULL;

  if (!GST_AUDIO_DECODER_CLASS (gst_aacd_dec_parent_class)->sink_query (dec, query))
    return FALSE;
  if (GST_QUERY_TYPE (query) != GST_QUERY_ACCEPT_CAPS)
    return TRUE;
  gst_query_parse_accept_caps_result (query, &ok);
  if (!ok)
    return TRUE;
  gst_query_parse_accept_caps (query, &caps);
  for (guint i = 0; ok && i < gst_caps_get_size (caps); i++)
    ok = aacd_gst_caps_decodable (gst_caps_get_structure (caps, i), &why);
  if (!ok) {
    GST_INFO_OBJECT (dec, "refusing %" GST_PTR_FORMAT ": %s", caps, why);
    gst_query_set_accept_caps_result (query, FALSE);
  }
  g_free (why);
  return TRUE;
}

static gboolean
set_u32 (GstAacdDec * self, uint32_t id, guint32 value)
{
  StatusCode st = self->lib.ops.set_para (self->inst, id, &value);
  if (st != STATUS_OK)
    GST_WARNING_OBJECT (self, "parameter 0x%x = %u refused: %s", id, value, aacd_host_status_name (st));
  return st == STATUS_OK;
}

/* Ends the decoding of the stream before new caps: whatever the old
 * instance still holds belongs to the old stream and goes out first. */
static GstFlowReturn drain (GstAacdDec * self);

static void
end_stream (GstAacdDec * self)
{
  if (self->inst != NULL && !self->refused)
    drain (self);
  destroy_instance (self);
  clear_stream_state (self);
}

/* How the caps present the stream: its format and whether each buffer
 * holds whole frames. FALSE, with an error posted, for caps the library
 * cannot be set up from. */
static gboolean
caps_stream_format (GstAacdDec * self, GstCaps * caps, guint32 * stream_format,
    gboolean * framed)
{
  GstStructure *s = gst_caps_get_structure (caps, 0);
  const gchar *format = gst_structure_get_string (s, "stream-format");
  gint rate = 0, channels = 0;

  *framed = FALSE;
  gst_structure_get_boolean (s, "framed", framed);
  if (g_strcmp0 (format, "adts") == 0) {
    *stream_format = STREAM_FORMAT_ADTS;
    return TRUE;
  }
  if (g_strcmp0 (format, "adif") == 0) {
    *stream_format = STREAM_FORMAT_ADIF;
    *framed = FALSE;            /* one header, then frames without boundaries */
    return TRUE;
  }
  if (g_strcmp0 (format, "raw") == 0) {
    *stream_format = STREAM_FORMAT_RAW;
    *framed = TRUE;             /* raw frames can only be told apart by their container */
    gst_structure_get_int (s, "rate", &rate);
    gst_structure_get_int (s, "channels", &channels);
    if (gst_structure_get_value (s, "codec_data") != NULL || (rate > 0 && channels > 0))
      return TRUE;
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
        ("raw AAC needs codec_data, or rate and channels, in its caps: %" GST_PTR_FORMAT, caps));
    return FALSE;
  }
  GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL), ("unsupported stream-format %s",
          GST_STR_NULL (format)));
  return FALSE;
}

/* Hands the caps' codec_data to the instance. The library reads it at the
 * first decode call, so the element keeps its own copy until then. */
static void
set_codec_data (GstAacdDec * self, const GValue * cd)
{
  GstBuffer *buf;
  gsize size;
  guint8 *bytes;
  CodecData rec;

  if (cd == NULL || !G_VALUE_HOLDS (cd, GST_TYPE_BUFFER))
    return;
  buf = gst_value_get_buffer (cd);
  size = gst_buffer_get_size (buf);
  if (size == 0 || size > G_MAXUINT32)
    return;
  bytes = g_malloc (size);
  gst_buffer_extract (buf, 0, bytes, size);
  self->codec_data = g_bytes_new_take (bytes, size);
  memset (&rec, 0, sizeof rec);
  rec.size = (uint32_t) size;
  rec.data = g_bytes_get_data (self->codec_data, NULL);
  self->lib.ops.set_para (self->inst, PARAM_CODEC_DATA, &rec);
}

/* A new instance for the stream the caps describe, with its parameters. */
static gboolean
create_instance (GstAacdDec * self, GstCaps * caps, guint32 stream_format, gboolean framed)
{
  GstStructure *s = gst_caps_get_structure (caps, 0);
  gint rate = 0, channels = 0;

  self->inst = self->lib.ops.create (&host_memory);
  if (self->inst == NULL) {
    GST_ELEMENT_ERROR (self, RESOURCE, NO_SPACE_LEFT, (NULL), ("could not create a decoder instance"));
    return FALSE;
  }
  self->sink_caps = gst_caps_ref (caps);
  self->framed = framed;
  self->adif = stream_format == STREAM_FORMAT_ADIF;
  start_loop (self);

  set_u32 (self, PARAM_STREAM_FORMAT, stream_format);
  set_u32 (self, PARAM_FRAMED_INPUT, framed ? 1 : 0);
  if (gst_structure_get_int (s, "rate", &rate) && rate > 0)
    set_u32 (self, PARAM_SAMPLE_RATE, (guint32) rate);
  if (gst_structure_get_int (s, "channels", &channels) && channels > 0)
    set_u32 (self, PARAM_CHANNELS, (guint32) channels);
  aacd_gst_channel_tables (&self->tables);
  self->lib.ops.set_para (self->inst, PARAM_CHANNEL_TABLES, &self->tables);
  set_codec_data (self, gst_structure_get_value (s, "codec_data"));
  return TRUE;
}

/* New input caps: the old stream ends and a new instance decodes the new
 * one. The same caps again keep the instance. */
static gboolean
gst_aacd_dec_set_format (GstAudioDecoder * dec, GstCaps * caps)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  gchar *why = NULL;
  guint32 stream_format;
  gboolean framed;

  if (self->inst != NULL && self->sink_caps != NULL && gst_caps_is_equal (caps, self->sink_caps))
    return TRUE;
  if (!caps_acceptable (self, caps, &why)) {
    /* The pad refuses such caps at accept-caps already; this guards
     * against a caller that configures the element some other way. */
    GST_ELEMENT_ERROR (self, STREAM, CODEC_NOT_FOUND, ("This AAC stream is not supported: %s.",
            why), ("refused caps %" GST_PTR_FORMAT, caps));
    g_free (why);
    return FALSE;
  }
  end_stream (self);
  if (!caps_stream_format (self, caps, &stream_format, &framed)
      || !create_instance (self, caps, stream_format, framed))
    return FALSE;
  GST_INFO_OBJECT (self, "configured for %s, %s: %" GST_PTR_FORMAT,
      gst_structure_get_string (gst_caps_get_structure (caps, 0), "stream-format"),
      framed ? "framed" : "unframed", caps);
  return TRUE;
}

/* Decodes one input buffer's bytes: the stream's first bytes are kept for
 * the words of a refusal, the buffer's span is added to the pending ones,
 * and the buffers the library has used up are finished. */
static GstFlowReturn
decode_bytes (GstAacdDec * self, const guint8 * data, guint32 size)
{
  GstFlowReturn ret;

  /* FAAC's first frame carries its signature and one frame of encoder
   * delay, which avdec_aac drops too. Only the stream's first buffer (no
   * head kept yet: the start, or the first after a flush) can be that
   * frame; a framed buffer is decoded whole before the next one comes, so
   * the skip never outlives its frame. */
  if (self->framed)
    self->loop.skip_samples = self->head_len == 0
        ? aacd_host_faac_delay (data, size, aacd_host_adts_sync (data, size)) : 0;
  if (self->head_len < sizeof self->head) {
    gsize n = MIN ((gsize) size, sizeof self->head - self->head_len);
    memcpy (self->head + self->head_len, data, n);
    self->head_len += n;
  }
  aacd_gst_spans_push (&self->spans, size);
  ret = run_decoder (self, data, size);
  if (ret != GST_FLOW_OK)
    return ret;
  /* Buffers whose bytes the library has all consumed are done, with
   * whatever they gave (a framed buffer that gave nothing leaves a gap). */
  return finish_ended (self, self->spans.used);
}

/* Drain: null input until the library has nothing left, then every input
 * buffer is done. */
static GstFlowReturn
drain (GstAacdDec * self)
{
  GstFlowReturn ret = run_decoder (self, NULL, 0);

  return ret == GST_FLOW_OK ? finish_all (self) : ret;
}

static GstFlowReturn
gst_aacd_dec_handle_frame (GstAudioDecoder * dec, GstBuffer * buffer)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GstFlowReturn ret;
  GstMemory *mem;
  GstMapInfo map;

  if (self->inst == NULL) {
    if (buffer == NULL)
      return GST_FLOW_OK;
    GST_ELEMENT_ERROR (self, CORE, NEGOTIATION, (NULL), ("no input caps before data"));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  /* The stream has failed and said so once: what still comes (the rest of
   * a buffer, the drain) is not decoded. */
  if (self->refused)
    return buffer == NULL ? GST_FLOW_OK : GST_FLOW_ERROR;
  if (buffer == NULL)
    return drain (self);

  /* The input's memory, held while decoding: finishing the buffer hands
   * the base class's reference back before the decoding is done. One
   * memory (as parsers and demuxers give) is read in place. */
  mem = gst_buffer_n_memory (buffer) == 1 ? gst_memory_ref (gst_buffer_peek_memory (buffer, 0))
      : gst_buffer_get_all_memory (buffer);
  if (mem == NULL || !gst_memory_map (mem, &map, GST_MAP_READ)) {
    if (mem != NULL)
      gst_memory_unref (mem);
    return GST_FLOW_ERROR;
  }
  if (map.size > G_MAXUINT32) {
    GST_ELEMENT_ERROR (self, STREAM, DECODE, (NULL), ("input buffer too large"));
    ret = GST_FLOW_ERROR;
  } else {
    ret = decode_bytes (self, map.data, (guint32) map.size);
  }
  gst_memory_unmap (mem, &map);
  gst_memory_unref (mem);
  return ret;
}

/* A flush, from the base class or from FLUSH_STOP: the library drops what
 * it holds and the pending buffers are finished. Finishing them also ends
 * the base class's count of the current buffer's output parts, which a
 * flush leaves as it was: the first output after the flush must start a
 * buffer's output, so that the new segment goes out before it. Called with
 * the stream lock held. */
static void
drop_stream (GstAacdDec * self)
{
  if (self->inst != NULL)
    self->lib.ops.reset (self->inst);
  finish_all (self);
  clear_stream_state (self);
}

static void
gst_aacd_dec_flush (GstAudioDecoder * dec, gboolean hard)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  GST_DEBUG_OBJECT (self, "%s flush", hard ? "hard" : "soft");
  drop_stream (self);
}

static gboolean
gst_aacd_dec_sink_event (GstAudioDecoder * dec, GstEvent * event)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  /* After a refused stream, EOS goes straight on: the base class would
   * add an error of its own for a stream that gave no audio. */
  if (GST_EVENT_TYPE (event) == GST_EVENT_EOS && self->refused)
    return gst_pad_push_event (GST_AUDIO_DECODER_SRC_PAD (dec), event);

  /* The base class passes a flush on only once it has output samples;
   * bytes the library holds from before the flush must go in any case. */
  if (GST_EVENT_TYPE (event) == GST_EVENT_FLUSH_STOP) {
    GST_AUDIO_DECODER_STREAM_LOCK (dec);
    drop_stream (self);
    GST_AUDIO_DECODER_STREAM_UNLOCK (dec);
  }
  return GST_AUDIO_DECODER_CLASS (gst_aacd_dec_parent_class)->sink_event (dec, event);
}

/* ---- GObject ----------------------------------------------------------- */

static void
gst_aacd_dec_set_property (GObject * object, guint prop_id, const GValue * value,
    GParamSpec * pspec)
{
  GstAacdDec *self = GST_AACD_DEC (object);

  switch (prop_id) {
    case PROP_LIBRARY:
      GST_OBJECT_LOCK (self);
      g_free (self->library);
      self->library = g_value_dup_string (value);
      GST_OBJECT_UNLOCK (self);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
}

static void
gst_aacd_dec_get_property (GObject * object, guint prop_id, GValue * value, GParamSpec * pspec)
{
  GstAacdDec *self = GST_AACD_DEC (object);

  switch (prop_id) {
    case PROP_LIBRARY:
      GST_OBJECT_LOCK (self);
      /* Once loaded, the file actually in use. */
      g_value_set_string (value, self->lib_loaded ? self->lib.path : self->library);
      GST_OBJECT_UNLOCK (self);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, pspec);
      break;
  }
}

static void
gst_aacd_dec_finalize (GObject * object)
{
  GstAacdDec *self = GST_AACD_DEC (object);

  destroy_instance (self);
  aacd_gst_lib_close (&self->lib);
  g_free (self->library);
  release_output (self);
  set_pool (self, NULL);
  aacd_gst_spans_clear (&self->spans);
  G_OBJECT_CLASS (gst_aacd_dec_parent_class)->finalize (object);
}

static void
gst_aacd_dec_class_init (GstAacdDecClass * klass)
{
  GObjectClass *gobject_class = G_OBJECT_CLASS (klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstAudioDecoderClass *dec_class = GST_AUDIO_DECODER_CLASS (klass);

  GST_DEBUG_CATEGORY_INIT (gst_aacd_dec_debug, "aacddec", 0, "AAC decoder through libaacd_wrap");

  gobject_class->set_property = gst_aacd_dec_set_property;
  gobject_class->get_property = gst_aacd_dec_get_property;
  gobject_class->finalize = gst_aacd_dec_finalize;
  element_class->change_state = GST_DEBUG_FUNCPTR (gst_aacd_dec_change_state);
  element_class->post_message = GST_DEBUG_FUNCPTR (gst_aacd_dec_post_message);

  g_object_class_install_property (gobject_class, PROP_LIBRARY,
      g_param_spec_string ("library", "Library",
          "Path of libaacd_wrap.so; NULL: beside the plugin, one directory above it, "
          "the install tree's lib directory, then the dynamic loader's search path",
          NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));

  gst_element_class_add_static_pad_template (element_class, &sink_template);
  gst_element_class_add_static_pad_template (element_class, &src_template);
  gst_element_class_set_static_metadata (element_class, "AAC decoder (aacd)",
      "Codec/Decoder/Audio", "Decodes MPEG-2/4 AAC LC and HE-AAC (v1, v2), 1 to 6 channels, "
      "through the aacd wrapper library",
      "aacd project");

  dec_class->open = GST_DEBUG_FUNCPTR (gst_aacd_dec_open);
  dec_class->close = GST_DEBUG_FUNCPTR (gst_aacd_dec_close);
  dec_class->start = GST_DEBUG_FUNCPTR (gst_aacd_dec_start);
  dec_class->stop = GST_DEBUG_FUNCPTR (gst_aacd_dec_stop);
  dec_class->set_format = GST_DEBUG_FUNCPTR (gst_aacd_dec_set_format);
  dec_class->handle_frame = GST_DEBUG_FUNCPTR (gst_aacd_dec_handle_frame);
  dec_class->flush = GST_DEBUG_FUNCPTR (gst_aacd_dec_flush);
  dec_class->sink_event = GST_DEBUG_FUNCPTR (gst_aacd_dec_sink_event);
  dec_class->sink_query = GST_DEBUG_FUNCPTR (gst_aacd_dec_sink_query);
  dec_class->decide_allocation = GST_DEBUG_FUNCPTR (gst_aacd_dec_decide_allocation);
}

static void
gst_aacd_dec_init (GstAacdDec * self)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);

  aacd_gst_spans_init (&self->spans);
  /* Accept-caps by the pad's own handler: caps that meet the template
   * (fields they leave out are not held against them). */
  gst_audio_decoder_set_use_default_pad_acceptcaps (dec, TRUE);
  GST_PAD_SET_ACCEPT_TEMPLATE (GST_AUDIO_DECODER_SINK_PAD (dec));
  GST_PAD_SET_ACCEPT_INTERSECT (GST_AUDIO_DECODER_SINK_PAD (dec));
  gst_audio_decoder_set_drainable (dec, TRUE);
  gst_audio_decoder_set_needs_format (dec, TRUE);
}
