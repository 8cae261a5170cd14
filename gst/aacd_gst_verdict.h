/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * aacd_gst_verdict.h - what the element does about a decode call that did
 * not simply decode: go on, drop the frame, or stop the stream.
 *
 * The library says what a call came to by its status and by whether the
 * call made progress (aacd_host.h, "What the host does next"). A failure
 * with progress costs its frame: the element counts it against max-errors
 * (GST_AUDIO_DECODER_ERROR) and goes on. A failure without progress is a
 * refusal of the element's own set-up, which the element has no other way
 * to offer: the stream stops. On top of that table the element stops the
 * stream, rather than dropping frame after frame, where the library has
 * refused the stream itself: a profile it does not decode before any frame
 * decoded, an ADIF header it refuses (the one header of the stream), or a
 * core that cannot be set up at all.
 */
#ifndef AACD_GST_VERDICT_H
#define AACD_GST_VERDICT_H

#include <glib.h>

#include "aacd_host.h"

G_BEGIN_DECLS

typedef enum AacdGstAction
{
  AACD_GST_GO_ON = 0,           /* nothing is lost: call on */
  AACD_GST_DROP_FRAME,          /* the frame is lost: counted with weight, then on */
  AACD_GST_STOP_REFUSED,        /* the library cannot decode this stream */
  AACD_GST_STOP_SETUP,          /* the library refused the element's set-up */
  AACD_GST_STOP_NO_MEMORY,      /* the library could not get memory */
  AACD_GST_STOP_FAULT           /* the library broke its progress rule */
} AacdGstAction;

typedef struct AacdGstVerdict
{
  AacdGstAction action;
  gint weight;                  /* for AACD_GST_DROP_FRAME: GST_AUDIO_DECODER_ERROR's weight */
} AacdGstVerdict;

/* The verdict on one decode call that ended with status st. progressed:
 * the call made progress. adif: the stream is ADIF (one header for all of
 * it). decoded_any: a frame has decoded since the element started. */
AacdGstVerdict aacd_gst_verdict (StatusCode st, gboolean progressed, gboolean adif,
    gboolean decoded_any);

/* "go on", "drop the frame", "stop: stream refused", "stop: set-up
 * refused", "stop: no memory", "stop: library fault". */
const gchar *aacd_gst_action_name (AacdGstAction action);

G_END_DECLS

#endif /* AACD_GST_VERDICT_H */
