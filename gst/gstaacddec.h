/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * gstaacddec.h - aacddec, a GstAudioDecoder that decodes AAC through
 * libaacd_wrap.so.
 *
 * Sink: audio/mpeg, mpegversion 2 or 4, AAC LC with or without SBR and PS,
 * one to six channels, stream-format adts, adif or raw (raw with
 * codec_data, or with rate and channels), framed or not. Caps that name
 * another profile or object type or more channels are refused at
 * accept-caps (aacd_gst_caps.h), so that decodebin picks another decoder.
 * Source: audio/x-raw, S16 in native byte order, interleaved, with channel
 * positions.
 *
 * The library is loaded when the element opens (NULL to READY) and
 * unloaded when it closes (property "library"; NULL searches beside the
 * plugin, the install tree and the loader path); a library that does not
 * load is one error. One decoder
 * instance lives from the input caps to the stop of the element; new input
 * caps make a new instance, flushes reset it, draining feeds it null input
 * until it reports the end of its data. The calls go through the shared
 * host loop (aacd_host_loop.h): a failed frame is counted once against
 * max-errors and costs that frame only; a stream the library refuses
 * (profile, set-up, memory) ends with one error naming the cause (the
 * header field refused, read from the stream's first bytes, or the core's
 * error) and the library's status. Which of the two a failed call is,
 * aacd_gst_verdict.h decides, from the library's status and whether the
 * call made progress.
 *
 * Each frame is decoded straight into its own output buffer and takes the
 * timestamp of the input buffer it starts in, when it is the first frame
 * to start there; later frames of the same buffer follow it by sample
 * count. Framed or not, a jump in the input timestamps is a jump in the
 * output.
 */
#ifndef GST_AACD_DEC_H
#define GST_AACD_DEC_H

#include <gst/audio/gstaudiodecoder.h>
#include <gst/gst.h>

#include "aacd_gst_layout.h"
#include "aacd_gst_lib.h"
#include "aacd_gst_refusal.h"
#include "aacd_gst_spans.h"
#include "aacd_host_loop.h"

G_BEGIN_DECLS

#define GST_TYPE_AACD_DEC (gst_aacd_dec_get_type ())
G_DECLARE_FINAL_TYPE (GstAacdDec, gst_aacd_dec, GST, AACD_DEC, GstAudioDecoder)

struct _GstAacdDec
{
  GstAudioDecoder parent;

  /* property */
  gchar *library;

  /* the loaded library, between open and close */
  AacdGstLib lib;
  gboolean lib_loaded;          /* under the object lock: "library" reads lib.path */
  gboolean open_failed;         /* open posted its error; the base class's follows */

  /* the decoder instance and what it was configured from */
  DecoderInstance *inst;
  GstCaps *sink_caps;
  GBytes *codec_data;           /* kept alive: the library reads it later */
  ChannelTables tables;
  gboolean framed;
  gboolean refused;             /* the library refused the stream: it has failed */
  gboolean decoded_any;         /* a frame has decoded since start, whatever the caps */
  gboolean adif;                /* the caps say ADIF: one header for the whole stream */
  guint8 head[AACD_GST_HEAD_BYTES];     /* the stream's first bytes since the last reset, */
  gsize head_len;               /* to name why the library refuses it */

  /* decoding state */
  GstBufferPool *pool;          /* whole-size output buffers, once the output is negotiated */
  GstBuffer *out;               /* the buffer the next frame is decoded into, or NULL */
  GstMapInfo out_map;           /* out, mapped for writing while it is held */
  AacdGstSpans spans;           /* the pending input buffers in the byte stream */
  AacdHostLoop loop;            /* the shared host loop over inst */
  guint64 frame_pos;            /* where the next decoded frame starts in the stream */
  GstFlowReturn flow;           /* why a loop hook stopped the loop */
  gboolean head_output;         /* the oldest pending buffer has given PCM */

  /* the output format last set on the source pad */
  GstAudioInfo out_info;
  gboolean have_out_info;
  gboolean out_current;         /* out_info is still the library's format */
  gboolean out_reorder;         /* the element puts the library's order into out_info's */
  GstAudioChannelPosition out_from[AACD_GST_MAX_CHANNELS];      /* the library's order */
};

GST_ELEMENT_REGISTER_DECLARE (aacddec);

G_END_DECLS

#endif /* GST_AACD_DEC_H */
