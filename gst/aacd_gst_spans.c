/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* Stream positions of the element's pending input buffers. */
#include "aacd_gst_spans.h"

void
aacd_gst_spans_init (AacdGstSpans * spans)
{
  spans->ends = g_array_new (FALSE, FALSE, sizeof (guint64));
  spans->first = 0;
  spans->fed = 0;
  spans->used = 0;
}

void
aacd_gst_spans_clear (AacdGstSpans * spans)
{
  if (spans->ends != NULL)
    g_array_unref (spans->ends);
  spans->ends = NULL;
}

void
aacd_gst_spans_reset (AacdGstSpans * spans)
{
  g_array_set_size (spans->ends, 0);
  spans->first = 0;
  spans->fed = 0;
  spans->used = 0;
}

void
aacd_gst_spans_push (AacdGstSpans * spans, gsize size)
{
  /* Drop the finished entries once they are the larger part. */
  if (spans->first > 64 && spans->first * 2 > spans->ends->len) {
    g_array_remove_range (spans->ends, 0, spans->first);
    spans->first = 0;
  }
  spans->fed += size;
  g_array_append_val (spans->ends, spans->fed);
}

void
aacd_gst_spans_consume (AacdGstSpans * spans, guint64 n)
{
  spans->used = MIN (spans->used + n, spans->fed);
}

guint
aacd_gst_spans_pending (const AacdGstSpans * spans)
{
  return spans->ends->len - spans->first;
}

guint
aacd_gst_spans_ended_by (const AacdGstSpans * spans, guint64 pos)
{
  guint n = 0;
  while (spans->first + n < spans->ends->len
      && g_array_index (spans->ends, guint64, spans->first + n) <= pos)
    n++;
  return n;
}

void
aacd_gst_spans_pop (AacdGstSpans * spans, guint n)
{
  spans->first = MIN (spans->first + n, spans->ends->len);
  if (spans->first == spans->ends->len) {
    g_array_set_size (spans->ends, 0);
    spans->first = 0;
  }
}
