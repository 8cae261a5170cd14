/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * aacd_gst_refusal.h - why the library refused a stream, in words, from
 * the stream's first bytes.
 *
 * The library answers a refused stream with a status alone: an ADTS frame
 * of a profile other than AAC LC (STATUS_UNSUPPORTED_PROFILE), an ADIF
 * header outside what it decodes (STATUS_BAD_PARAMETER: a profile other
 * than AAC LC, a sampling index above 11, side or coupling channel
 * elements, more than 3 front, 2 back or 1 LFE elements, a header cut
 * short, no "ADIF" where the caps promise one). The core has no error of
 * its own for these: the element reads the header itself to name the
 * field that is refused, so that a user learns what the stream is rather
 * than a status code.
 */
#ifndef AACD_GST_REFUSAL_H
#define AACD_GST_REFUSAL_H

#include <glib.h>

#include "aacd_host.h"

G_BEGIN_DECLS

/* The first bytes of a stream that the element keeps for the words: enough
 * for an ADIF header with several program configurations and comments, or
 * for the first ADTS headers behind junk. */
#define AACD_GST_HEAD_BYTES 4096

/* A sentence fragment naming why the library refused a stream whose first
 * bytes are head (size bytes: AACD_GST_HEAD_BYTES, or all the stream had
 * when it was shorter): for status STATUS_UNSUPPORTED_PROFILE the profile of the
 * first ADTS header whose profile is not AAC LC; for STATUS_BAD_PARAMETER
 * with adif set every field of the ADIF header outside what the library
 * decodes. NULL when the bytes show no such cause (free with g_free). */
gchar *aacd_gst_refusal_cause (StatusCode status, gboolean adif, const guint8 * head,
    gsize size);

G_END_DECLS

#endif /* AACD_GST_REFUSAL_H */
