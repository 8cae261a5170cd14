/* aacddec: the GstAudioDecoder element around libaacd_wrap.so. */
#include "gstaacddec.h"

#include <string.h>

GST_DEBUG_CATEGORY_STATIC (gst_aacd_dec_debug);
#define GST_CAT_DEFAULT gst_aacd_dec_debug

enum
{
  PROP_0,
  PROP_LIBRARY,
};

/* Unframed input carries no per-frame timestamps: the output runs on from
 * the first timestamp by sample count, and only a jump larger than this
 * resynchronises it. */
#define UNFRAMED_TOLERANCE (10 * GST_SECOND)

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE ("sink",
    GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS ("audio/mpeg, mpegversion = (int) { 2, 4 }, "
        "stream-format = (string) { adts, adif, raw }"));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE ("src",
    GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS ("audio/x-raw, format = (string) " GST_AUDIO_NE (S16) ", "
        "layout = (string) interleaved, rate = (int) [ 1, MAX ], channels = (int) [ 1, 8 ]"));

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

static const char *
status_name (StatusCode st)
{
  switch (st) {
    case STATUS_OK: return "STATUS_OK";
    case STATUS_STREAM_ERROR: return "STATUS_STREAM_ERROR";
    case STATUS_BAD_PARAMETER: return "STATUS_BAD_PARAMETER";
    case STATUS_NO_MEMORY: return "STATUS_NO_MEMORY";
    case STATUS_SETUP_ERROR: return "STATUS_SETUP_ERROR";
    case STATUS_UNSUPPORTED_PROFILE: return "STATUS_UNSUPPORTED_PROFILE";
    case STATUS_INIT_ERROR: return "STATUS_INIT_ERROR";
    case STATUS_NEED_MORE_DATA: return "STATUS_NEED_MORE_DATA";
    case STATUS_FORMAT_CHANGED: return "STATUS_FORMAT_CHANGED";
    case STATUS_END_OF_STREAM: return "STATUS_END_OF_STREAM";
    default: return "unknown status";
  }
}

static void
destroy_instance (GstAacdDec * self)
{
  if (self->inst != NULL)
    self->lib.ops.destroy (self->inst);
  self->inst = NULL;
  gst_caps_replace (&self->sink_caps, NULL);
  g_clear_pointer (&self->codec_data, g_bytes_unref);
}

static void
clear_stream_state (GstAacdDec * self)
{
  if (self->accum != NULL)
    g_byte_array_set_size (self->accum, 0);
  self->queued = 0;
  self->pending = 0;
}

/* Reports a failed decode call through the base class's error counting. */
static GstFlowReturn
report_error (GstAacdDec * self, StatusCode st)
{
  GstFlowReturn ret = GST_FLOW_OK;
  const char *core = NULL;

  if (st == STATUS_STREAM_ERROR || st == STATUS_SETUP_ERROR || st == STATUS_INIT_ERROR)
    core = self->lib.ops.last_error (self->inst);
  /* The core's last error is kept until the next one: a failure of the
   * library's own (no header, channel tables) leaves "no error" there. */
  if (core != NULL && strcmp (core, "AACD_ERROR_NO_ERROR") != 0) {
    GST_AUDIO_DECODER_ERROR (self, 1, STREAM, DECODE, ("Could not decode AAC frame (%s).", core),
        ("AAC decoding failed: %s, core error %s", status_name (st), core), ret);
  } else {
    GST_AUDIO_DECODER_ERROR (self, 1, STREAM, DECODE, ("Could not decode AAC frame (%s).",
            status_name (st)), ("AAC decoding failed: %s (%d)", status_name (st), (int) st), ret);
  }
  return ret;
}

/* Pushes the gathered PCM: as a whole output for `frames` input buffers, or,
 * with frames 0, as part of the current input buffer's output (or of the
 * drain, when no input buffer is pending). */
static GstFlowReturn
push_accum (GstAacdDec * self, gint frames)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);
  GstBuffer *out = NULL;

  if (self->accum->len > 0) {
    out = gst_audio_decoder_allocate_output_buffer (dec, self->accum->len);
    if (out == NULL)
      return GST_FLOW_ERROR;
    gst_buffer_fill (out, 0, self->accum->data, self->accum->len);
    g_byte_array_set_size (self->accum, 0);
  }
  if (frames == 0 && self->queued > 0)
    return out != NULL ? gst_audio_decoder_finish_subframe (dec, out) : GST_FLOW_OK;
  /* Draining, no input buffer is pending any more; the base class takes the
   * output as the drain's. */
  if (frames == 0 && out == NULL)
    return GST_FLOW_OK;
  return gst_audio_decoder_finish_frame (dec, out, MAX (frames, 1));
}

/* Works out how the PCM of the last decode call is laid out, from the
 * library's output format record. Returns FALSE when it describes no
 * usable format. */
static gboolean
current_format (GstAacdDec * self, GstAudioInfo * info, gboolean * reorder,
    GstAudioChannelPosition * from)
{
  OutputFormat fmt;
  GstAudioChannelPosition pos[AACD_GST_MAX_CHANNELS];
  const gint32 *codes = NULL;
  gboolean positioned = FALSE;
  guint n;

  memset (&fmt, 0, sizeof fmt);
  self->lib.ops.get_para (self->inst, PARAM_OUTPUT_FORMAT, &fmt);
  n = fmt.channels;
  if (n == 0 || n > AACD_GST_MAX_CHANNELS || fmt.sample_rate == 0 || fmt.sample_rate > G_MAXINT)
    return FALSE;

  /* With layout_from_table set, the library has put the channels into the
   * record's layout; otherwise they are in the core's order, whatever the
   * record's layout says (the library clears the flag when it could not
   * reorder). */
  if (fmt.layout_from_table == 1)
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

/* Takes the PCM of one decode call: new output caps first when its format
 * differs from the current one, then the samples in GStreamer's order. */
static GstFlowReturn
take_pcm (GstAacdDec * self, guint8 * data, guint32 bytes)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);
  GstAudioInfo info;
  GstAudioChannelPosition from[AACD_GST_MAX_CHANNELS];
  gboolean reorder = FALSE;
  GstFlowReturn ret = GST_FLOW_OK;

  if (bytes > AACD_OUTPUT_BUFFER_SIZE) {
    GST_WARNING_OBJECT (self, "library reports %u PCM bytes, more than its buffer", bytes);
    return GST_FLOW_OK;
  }
  if (!current_format (self, &info, &reorder, from)) {
    GST_WARNING_OBJECT (self, "dropping %u PCM bytes without an announced format", bytes);
    return GST_FLOW_OK;
  }
  if (bytes % (guint32) GST_AUDIO_INFO_BPF (&info) != 0) {
    GST_WARNING_OBJECT (self, "dropping %u PCM bytes: not whole %d-channel samples",
        bytes, GST_AUDIO_INFO_CHANNELS (&info));
    return GST_FLOW_OK;
  }

  if (!self->have_out_info || !gst_audio_info_is_equal (&info, &self->out_info)) {
    /* PCM of the previous format goes out under the previous caps. */
    if (self->accum->len > 0 && (ret = push_accum (self, 0)) != GST_FLOW_OK)
      return ret;
    GST_INFO_OBJECT (self, "output format: %d Hz, %d channels%s",
        GST_AUDIO_INFO_RATE (&info), GST_AUDIO_INFO_CHANNELS (&info),
        reorder ? ", reordered by the element" : "");
    if (!gst_audio_decoder_set_output_format (dec, &info))
      return GST_FLOW_NOT_NEGOTIATED;
    self->out_info = info;
    self->have_out_info = TRUE;
  }
  if (reorder)
    gst_audio_reorder_channels (data, bytes, GST_AUDIO_FORMAT_S16,
        GST_AUDIO_INFO_CHANNELS (&info), from, info.position);
  g_byte_array_append (self->accum, data, bytes);
  return GST_FLOW_OK;
}

/* Runs decode calls over one input buffer (or, with data NULL, over what
 * the library still holds) until the input is used up and no call makes
 * progress. */
static GstFlowReturn
run_decoder (GstAacdDec * self, const guint8 * data, guint32 size)
{
  guint32 offset = 0;
  GstFlowReturn ret = GST_FLOW_OK;
  /* Every call that goes on takes or consumes at least one byte, so this
   * many calls can only mean a library that reports progress it did not
   * make. */
  guint64 calls_left = (guint64) size + self->pending + AACD_OUTPUT_BUFFER_SIZE;

  for (;;) {
    guint32 before = offset, bytes = 0, consumed = 0;
    guint8 *out = self->pcm;
    gboolean progress;
    StatusCode st;

    if (calls_left-- == 0) {
      GST_ELEMENT_ERROR (self, STREAM, DECODE, (NULL),
          ("library keeps reporting progress on the same input"));
      return GST_FLOW_ERROR;
    }
    st = self->lib.ops.decode (self->inst, data, size, &offset, &out, &bytes);
    self->lib.ops.get_para (self->inst, PARAM_CONSUMED_BYTES, &consumed);
    if (offset < before || offset > size) {
      GST_ELEMENT_ERROR (self, STREAM, DECODE, (NULL),
          ("library moved the input offset from %u to %u of %u", before, offset, size));
      return GST_FLOW_ERROR;
    }
    self->pending += offset - before;
    self->pending -= MIN ((guint64) consumed, self->pending);
    progress = offset != before || consumed != 0;
    GST_LOG_OBJECT (self, "%s: took %u, consumed %u, %u PCM bytes, %" G_GUINT64_FORMAT
        " held", status_name (st), offset - before, consumed, bytes, self->pending);

    if (bytes > 0 && out != NULL && (ret = take_pcm (self, out, bytes)) != GST_FLOW_OK)
      return ret;
    if (out != NULL && out != self->pcm)
      host_free (out);          /* a buffer the library obtained itself */

    switch (st) {
      case STATUS_OK:
      case STATUS_FORMAT_CHANGED:
        /* Everything taken and consumed: a further call would only find
         * nothing to work on. */
        if (!progress || (data != NULL && offset >= size && self->pending == 0))
          return GST_FLOW_OK;
        break;
      case STATUS_NEED_MORE_DATA:
        if (data == NULL || offset >= size)
          return GST_FLOW_OK;
        break;
      case STATUS_END_OF_STREAM:
        return GST_FLOW_OK;
      default:
        /* A call that finds nothing left to work on (framed input, all of it
         * consumed) ends the buffer; it is not a decoding error. */
        if (!progress && self->pending == 0 && (data == NULL || offset >= size))
          return GST_FLOW_OK;
        /* Draining, bytes that no call can take any further are the tail
         * of the stream (a cut frame, junk after the last one): drop them. */
        if (!progress && data == NULL) {
          GST_DEBUG_OBJECT (self, "dropping %" G_GUINT64_FORMAT " trailing bytes: %s",
              self->pending, status_name (st));
          self->lib.ops.reset (self->inst);
          self->pending = 0;
          return GST_FLOW_OK;
        }
        if ((ret = report_error (self, st)) != GST_FLOW_OK)
          return ret;
        if (self->framed && data != NULL) {
          /* A framed buffer is one frame: once it has failed, what is left
           * of it is no frame of its own and would only fail again. */
          GST_DEBUG_OBJECT (self, "dropping the rest of a failed frame (%" G_GUINT64_FORMAT
              " bytes)", self->pending);
          if (self->pending > 0)
            self->lib.ops.reset (self->inst);
          self->pending = 0;
          return GST_FLOW_OK;
        }
        if (!progress) {
          /* The library keeps bytes it cannot decode and would refuse them
           * again on every call: drop them. */
          GST_DEBUG_OBJECT (self, "dropping %" G_GUINT64_FORMAT " undecodable bytes", self->pending);
          self->lib.ops.reset (self->inst);
          self->pending = 0;
          if (data == NULL || offset >= size)
            return GST_FLOW_OK;
        }
        break;
    }
  }
}

/* ---- GstAudioDecoder vfuncs -------------------------------------------- */

static gboolean
gst_aacd_dec_open (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GError *err = NULL;

  if (!aacd_gst_lib_open (&self->lib, self->library, &err)) {
    GST_ELEMENT_ERROR (self, LIBRARY, INIT, ("Could not load the AAC decoder library."),
        ("%s", err->message));
    g_error_free (err);
    return FALSE;
  }
  self->lib_loaded = TRUE;
  GST_INFO_OBJECT (self, "loaded %s: %s", self->lib.path, self->lib.ops.version ());
  return TRUE;
}

static gboolean
gst_aacd_dec_close (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  destroy_instance (self);
  aacd_gst_lib_close (&self->lib);
  self->lib_loaded = FALSE;
  return TRUE;
}

static gboolean
gst_aacd_dec_start (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  self->pcm = g_malloc (AACD_OUTPUT_BUFFER_SIZE);
  self->accum = g_byte_array_new ();
  self->have_out_info = FALSE;
  clear_stream_state (self);
  return TRUE;
}

static gboolean
gst_aacd_dec_stop (GstAudioDecoder * dec)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  destroy_instance (self);
  g_clear_pointer (&self->pcm, g_free);
  if (self->accum != NULL)
    g_byte_array_unref (self->accum);
  self->accum = NULL;
  self->have_out_info = FALSE;
  return TRUE;
}

static gboolean
set_u32 (GstAacdDec * self, uint32_t id, guint32 value)
{
  StatusCode st = self->lib.ops.set_para (self->inst, id, &value);
  if (st != STATUS_OK)
    GST_WARNING_OBJECT (self, "parameter 0x%x = %u refused: %s", id, value, status_name (st));
  return st == STATUS_OK;
}

static gboolean
gst_aacd_dec_set_format (GstAudioDecoder * dec, GstCaps * caps)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GstStructure *s = gst_caps_get_structure (caps, 0);
  const gchar *format = gst_structure_get_string (s, "stream-format");
  const GValue *cd = gst_structure_get_value (s, "codec_data");
  gboolean framed = FALSE;
  gint rate = 0, channels = 0;
  guint32 stream_format;

  if (self->inst != NULL && self->sink_caps != NULL && gst_caps_is_equal (caps, self->sink_caps))
    return TRUE;

  /* Whatever the old instance still holds belongs to the old stream. */
  if (self->inst != NULL)
    run_decoder (self, NULL, 0);
  if (self->accum->len > 0)
    push_accum (self, self->queued > 0 ? (gint) self->queued : 1);
  destroy_instance (self);
  clear_stream_state (self);

  gst_structure_get_boolean (s, "framed", &framed);
  gst_structure_get_int (s, "rate", &rate);
  gst_structure_get_int (s, "channels", &channels);

  if (g_strcmp0 (format, "adts") == 0) {
    stream_format = STREAM_FORMAT_ADTS;
  } else if (g_strcmp0 (format, "adif") == 0) {
    stream_format = STREAM_FORMAT_ADIF;
    framed = FALSE;             /* one header, then frames without boundaries */
  } else if (g_strcmp0 (format, "raw") == 0) {
    stream_format = STREAM_FORMAT_RAW;
    framed = TRUE;              /* raw frames can only be told apart by their container */
    if (cd == NULL && (rate <= 0 || channels <= 0)) {
      GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL),
          ("raw AAC needs codec_data, or rate and channels, in its caps: %" GST_PTR_FORMAT, caps));
      return FALSE;
    }
  } else {
    GST_ELEMENT_ERROR (self, STREAM, FORMAT, (NULL), ("unsupported stream-format %s",
            GST_STR_NULL (format)));
    return FALSE;
  }

  self->inst = self->lib.ops.create (&host_memory);
  if (self->inst == NULL) {
    GST_ELEMENT_ERROR (self, RESOURCE, NO_SPACE_LEFT, (NULL), ("could not create a decoder instance"));
    return FALSE;
  }
  self->sink_caps = gst_caps_ref (caps);
  self->framed = framed;

  set_u32 (self, PARAM_STREAM_FORMAT, stream_format);
  set_u32 (self, PARAM_FRAMED_INPUT, framed ? 1 : 0);
  if (rate > 0)
    set_u32 (self, PARAM_SAMPLE_RATE, (guint32) rate);
  if (channels > 0)
    set_u32 (self, PARAM_CHANNELS, (guint32) channels);
  aacd_gst_channel_tables (&self->tables);
  self->lib.ops.set_para (self->inst, PARAM_CHANNEL_TABLES, &self->tables);

  if (cd != NULL && G_VALUE_HOLDS (cd, GST_TYPE_BUFFER)) {
    GstBuffer *buf = gst_value_get_buffer (cd);
    gsize size = gst_buffer_get_size (buf);
    if (size > 0 && size <= G_MAXUINT32) {
      CodecData rec;
      guint8 *bytes = g_malloc (size);
      gst_buffer_extract (buf, 0, bytes, size);
      self->codec_data = g_bytes_new_take (bytes, size);
      memset (&rec, 0, sizeof rec);
      rec.size = (uint32_t) size;
      rec.data = g_bytes_get_data (self->codec_data, NULL);
      self->lib.ops.set_para (self->inst, PARAM_CODEC_DATA, &rec);
    }
  }

  /* Timestamps follow the input frames when they are framed; otherwise the
   * output runs on by sample count. A tolerance the application set is
   * left alone. */
  if (!framed && gst_audio_decoder_get_tolerance (dec) == 0) {
    gst_audio_decoder_set_tolerance (dec, UNFRAMED_TOLERANCE);
    self->own_tolerance = TRUE;
  } else if (framed && self->own_tolerance) {
    gst_audio_decoder_set_tolerance (dec, 0);
    self->own_tolerance = FALSE;
  }
  GST_INFO_OBJECT (self, "configured for %s, %s: %" GST_PTR_FORMAT, format,
      framed ? "framed" : "unframed", caps);
  return TRUE;
}

static GstFlowReturn
gst_aacd_dec_handle_frame (GstAudioDecoder * dec, GstBuffer * buffer)
{
  GstAacdDec *self = GST_AACD_DEC (dec);
  GstFlowReturn ret;
  GstMapInfo map;

  if (self->inst == NULL) {
    if (buffer == NULL)
      return GST_FLOW_OK;
    GST_ELEMENT_ERROR (self, CORE, NEGOTIATION, (NULL), ("no input caps before data"));
    return GST_FLOW_NOT_NEGOTIATED;
  }

  if (buffer == NULL) {
    /* Drain: null input until the library has nothing left. */
    ret = run_decoder (self, NULL, 0);
    if (ret == GST_FLOW_OK && (self->accum->len > 0 || self->queued > 0))
      ret = push_accum (self, self->queued > 0 ? (gint) self->queued : 1);
    self->queued = 0;
    return ret;
  }

  if (!gst_buffer_map (buffer, &map, GST_MAP_READ))
    return GST_FLOW_ERROR;
  self->queued++;
  if (map.size > G_MAXUINT32) {
    gst_buffer_unmap (buffer, &map);
    GST_ELEMENT_ERROR (self, STREAM, DECODE, (NULL), ("input buffer too large"));
    return GST_FLOW_ERROR;
  }
  ret = run_decoder (self, map.data, (guint32) map.size);
  gst_buffer_unmap (buffer, &map);
  if (ret != GST_FLOW_OK)
    return ret;

  /* A framed buffer is finished with whatever it gave, also nothing (its
   * timestamp then leaves a gap). Unframed buffers wait until PCM comes, so
   * the first output takes the timestamp of the oldest of them. */
  if (self->framed || self->accum->len > 0) {
    ret = push_accum (self, (gint) self->queued);
    self->queued = 0;
  }
  return ret;
}

static void
gst_aacd_dec_flush (GstAudioDecoder * dec, gboolean hard)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  GST_DEBUG_OBJECT (self, "%s flush", hard ? "hard" : "soft");
  if (self->inst != NULL)
    self->lib.ops.reset (self->inst);
  clear_stream_state (self);
}

static gboolean
gst_aacd_dec_sink_event (GstAudioDecoder * dec, GstEvent * event)
{
  GstAacdDec *self = GST_AACD_DEC (dec);

  /* The base class passes a flush on only once it has output samples;
   * bytes the library holds from before the flush must go in any case. */
  if (GST_EVENT_TYPE (event) == GST_EVENT_FLUSH_STOP) {
    GST_AUDIO_DECODER_STREAM_LOCK (dec);
    if (self->inst != NULL)
      self->lib.ops.reset (self->inst);
    clear_stream_state (self);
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
  g_free (self->pcm);
  if (self->accum != NULL)
    g_byte_array_unref (self->accum);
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

  g_object_class_install_property (gobject_class, PROP_LIBRARY,
      g_param_spec_string ("library", "Library",
          "Path of libaacd_wrap.so; NULL: beside the plugin, one directory above it, "
          "the install tree's lib directory, then the dynamic loader's search path",
          NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));

  gst_element_class_add_static_pad_template (element_class, &sink_template);
  gst_element_class_add_static_pad_template (element_class, &src_template);
  gst_element_class_set_static_metadata (element_class, "AAC decoder (aacd)",
      "Codec/Decoder/Audio", "Decodes AAC LC through the aacd wrapper library",
      "aacd project");

  dec_class->open = GST_DEBUG_FUNCPTR (gst_aacd_dec_open);
  dec_class->close = GST_DEBUG_FUNCPTR (gst_aacd_dec_close);
  dec_class->start = GST_DEBUG_FUNCPTR (gst_aacd_dec_start);
  dec_class->stop = GST_DEBUG_FUNCPTR (gst_aacd_dec_stop);
  dec_class->set_format = GST_DEBUG_FUNCPTR (gst_aacd_dec_set_format);
  dec_class->handle_frame = GST_DEBUG_FUNCPTR (gst_aacd_dec_handle_frame);
  dec_class->flush = GST_DEBUG_FUNCPTR (gst_aacd_dec_flush);
  dec_class->sink_event = GST_DEBUG_FUNCPTR (gst_aacd_dec_sink_event);
}

static void
gst_aacd_dec_init (GstAacdDec * self)
{
  GstAudioDecoder *dec = GST_AUDIO_DECODER (self);

  gst_audio_decoder_set_drainable (dec, TRUE);
  gst_audio_decoder_set_needs_format (dec, TRUE);
  GST_PAD_SET_ACCEPT_TEMPLATE (GST_AUDIO_DECODER_SINK_PAD (self));
}
