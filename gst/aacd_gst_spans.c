/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* Stream positions of the element's pending input buffers: a queue of end
 * positions in one growing array, kept in order from `first`. */
#include "aacd_gst_spans.h"

#include <string.h>

void
aacd_gst_spans_init (AacdGstSpans * spans)
{
  memset (spans, 0, sizeof *spans);
}

void
aacd_gst_spans_clear (AacdGstSpans * spans)
{
  g_free (spans->ends);
  memset (spans, 0, sizeof *spans);
}

void
aacd_gst_spans_reset (AacdGstSpans * spans)
{
  spans->first = spans->count = 0;
  spans->fed = spans->used = 0;
}

void
aacd_gst_spans_push (AacdGstSpans * spans, gsize size)
{
  if (spans->first + spans->count == spans->capacity) {
    if (spans->first > 0) {
      /* Move the pending entries to the front before growing. */
      memmove (spans->ends, spans->ends + spans->first, spans->count * sizeof spans->ends[0]);
      spans->first = 0;
    }
    if (spans->count == spans->capacity) {
      spans->capacity = spans->capacity == 0 ? 16 : spans->capacity * 2;
      spans->ends = g_renew (guint64, spans->ends, spans->capacity);
    }
  }
  spans->fed += size;
  spans->ends[spans->first + spans->count++] = spans->fed;
}
