/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* Whether a decode call costs its frame or ends the stream. */
#include "aacd_gst_verdict.h"

static AacdGstVerdict
verdict (AacdGstAction action)
{
  AacdGstVerdict v = { action, action == AACD_GST_DROP_FRAME ? 1 : 0 };
  return v;
}

/* Statuses by which the library refuses the stream itself, whatever the
 * call took: no later call can decode it. Once frames have decoded, a
 * header of another profile (a parser may have renegotiated for it in
 * between) or a refused ADIF header is damage in a stream the library
 * decodes, and costs its frame only. A core that cannot state its memory
 * needs will not for the next frame either. */
static gboolean
refuses_stream (StatusCode st, gboolean adif, gboolean decoded_any)
{
  if (st == STATUS_UNSUPPORTED_PROFILE || (st == STATUS_BAD_PARAMETER && adif))
    return !decoded_any;
  return st == STATUS_SETUP_ERROR;
}

AacdGstVerdict
aacd_gst_verdict (StatusCode st, gboolean progressed, gboolean adif, gboolean decoded_any)
{
  switch (st) {
    case STATUS_OK:
    case STATUS_FORMAT_CHANGED:
      /* Decoded without progress: the library broke its rule. */
      return verdict (progressed ? AACD_GST_GO_ON : AACD_GST_STOP_FAULT);
    case STATUS_NEED_MORE_DATA:
    case STATUS_END_OF_STREAM:
      /* Also an incomplete last frame at the end of the stream: it could
       * never have decoded. */
      return verdict (AACD_GST_GO_ON);
    default:
      break;
  }
  if (refuses_stream (st, adif, decoded_any))
    return verdict (AACD_GST_STOP_REFUSED);
  if (st == STATUS_NO_MEMORY)
    /* With progress the frame stays staged and the next call tries it
     * again; without, memory is short now. */
    return verdict (progressed ? AACD_GST_GO_ON : AACD_GST_STOP_NO_MEMORY);
  return verdict (progressed ? AACD_GST_DROP_FRAME : AACD_GST_STOP_SETUP);
}

const gchar *
aacd_gst_action_name (AacdGstAction action)
{
  switch (action) {
    case AACD_GST_GO_ON:
      return "go on";
    case AACD_GST_DROP_FRAME:
      return "drop the frame";
    case AACD_GST_STOP_REFUSED:
      return "stop: stream refused";
    case AACD_GST_STOP_SETUP:
      return "stop: set-up refused";
    case AACD_GST_STOP_NO_MEMORY:
      return "stop: no memory";
    case AACD_GST_STOP_FAULT:
      return "stop: library fault";
  }
  return "unknown";
}
