/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * aacd_gst_spans.h - where each pending input buffer lies in the byte
 * stream, so that decoded frames can be matched to the buffers they
 * started in.
 *
 * The element hands the library input buffers of any size; the library
 * reports, call by call, how many bytes it consumed. A frame decoded by a
 * call starts where the consumed bytes stood before that call. The buffer
 * that holds that position gives the frame its timestamp; buffers that end
 * at or before it can hold no later frame and are finished.
 */
#ifndef AACD_GST_SPANS_H
#define AACD_GST_SPANS_H

#include <glib.h>

G_BEGIN_DECLS

typedef struct AacdGstSpans
{
  guint64 *ends;                /* stream position after each pending buffer */
  guint capacity;               /* entries ends has room for */
  guint first;                  /* index of the oldest pending buffer in ends */
  guint count;                  /* pending buffers */
  guint64 fed;                  /* bytes of all buffers pushed */
  guint64 used;                 /* bytes the library has consumed (at most fed) */
} AacdGstSpans;

/* An empty record; clear releases what the record holds. */
void aacd_gst_spans_init (AacdGstSpans * spans);
void aacd_gst_spans_clear (AacdGstSpans * spans);
/* Forgets every pending buffer and starts the byte count again at 0. */
void aacd_gst_spans_reset (AacdGstSpans * spans);

/* A new input buffer of size bytes follows the others. */
void aacd_gst_spans_push (AacdGstSpans * spans, gsize size);

/* The small queries and updates are inline: they run several times for
 * every frame. */

/* The library has consumed the stream's bytes up to pos. */
static inline void
aacd_gst_spans_used_up_to (AacdGstSpans * spans, guint64 pos)
{
  spans->used = MIN (pos, spans->fed);
}

static inline guint
aacd_gst_spans_pending (const AacdGstSpans * spans)
{
  return spans->count;
}

/* Pending buffers, oldest first, that end at or before pos. */
static inline guint
aacd_gst_spans_ended_by (const AacdGstSpans * spans, guint64 pos)
{
  guint n = 0;
  while (n < spans->count && spans->ends[spans->first + n] <= pos)
    n++;
  return n;
}

/* Removes the n oldest pending buffers. */
static inline void
aacd_gst_spans_pop (AacdGstSpans * spans, guint n)
{
  n = MIN (n, spans->count);
  spans->first += n;
  spans->count -= n;
  if (spans->count == 0)
    spans->first = 0;
}

G_END_DECLS

#endif /* AACD_GST_SPANS_H */
