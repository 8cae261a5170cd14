/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* Why the library refused a stream, read from the stream's headers. */
#include "aacd_gst_refusal.h"

#include <gst/base/gstbitreader.h>
#include "aacd_host_loop.h"
#include <string.h>

/* The 2-bit profile of ADTS headers and of program configurations. */
static const gchar *
profile_name (guint profile, gboolean mpeg2)
{
  switch (profile) {
    case 0: return "AAC Main";
    case 1: return "AAC LC";
    case 2: return "AAC SSR";
    default: return mpeg2 ? "reserved" : "AAC LTP";
  }
}

/* The first ADTS header (sync word, layer 0) whose profile is not LC. */
static gchar *
adts_cause (const guint8 * p, gsize size)
{
  for (gsize i = 0; i + 3 <= size; i++) {
    guint profile;
    if (!aacd_host_adts_sync (p + i, size - i))
      continue;
    profile = p[i + 2] >> 6;
    if (profile != 1)
      return g_strdup_printf ("its ADTS headers name the %s profile (profile %u); only "
          "AAC LC, also with SBR and PS, is decoded",
          profile_name (profile, (p[i + 1] & 0x08) != 0), profile);
  }
  return NULL;
}

#define GET(br, n, v) gst_bit_reader_get_bits_uint32 ((br), (v), (n))

/* Skips count entries of an element list, each a 4-bit tag, with a flag
 * bit ahead of it when flagged. */
static gboolean
skip_list (GstBitReader * br, guint32 count, gboolean flagged)
{
  return gst_bit_reader_skip (br, count * (flagged ? 5u : 4u));
}

/* One program configuration: its fields outside the library's limits are
 * added to why. FALSE when the bytes end inside it. */
static gboolean
read_pce (GstBitReader * br, guint index, GString * why)
{
  guint32 tag, profile, sfi, front, side, back, lfe, assoc, cc, flag, comment;
  gchar *at = index > 0 ? g_strdup_printf (" in program configuration %u", index + 1)
      : g_strdup ("");

  if (!GET (br, 4, &tag) || !GET (br, 2, &profile) || !GET (br, 4, &sfi) || !GET (br, 4, &front)
      || !GET (br, 4, &side) || !GET (br, 4, &back) || !GET (br, 2, &lfe)
      || !GET (br, 3, &assoc) || !GET (br, 4, &cc)) {
    g_free (at);
    return FALSE;
  }
#define ADD(...) g_string_append_printf (why, "%s", why->len > 0 ? ", " : ""), \
    g_string_append_printf (why, __VA_ARGS__)
  if (profile != 1)
    ADD ("the %s profile%s", profile_name (profile, TRUE), at);
  if (sfi == 12)
    ADD ("sampling frequency index 12 (7350 Hz)%s", at);
  else if (sfi > 12)
    ADD ("sampling frequency index %u (reserved)%s", sfi, at);
  if (front > AACD_ADIF_MAX_FRONT_ELEMENTS)
    ADD ("%u front channel elements%s (at most %u)", front, at, AACD_ADIF_MAX_FRONT_ELEMENTS);
  if (side > AACD_ADIF_MAX_SIDE_ELEMENTS)
    ADD ("%u side channel elements%s (at most %u)", side, at, AACD_ADIF_MAX_SIDE_ELEMENTS);
  if (back > AACD_ADIF_MAX_BACK_ELEMENTS)
    ADD ("%u back channel elements%s (at most %u)", back, at, AACD_ADIF_MAX_BACK_ELEMENTS);
  if (lfe > AACD_ADIF_MAX_LFE_ELEMENTS)
    ADD ("%u LFE channel elements%s (at most %u)", lfe, at, AACD_ADIF_MAX_LFE_ELEMENTS);
  if (cc > AACD_ADIF_MAX_COUPLING_ELEMENTS)
    ADD ("%u coupling channel element%s%s", cc, cc == 1 ? "" : "s", at);
#undef ADD
  g_free (at);

  /* The rest of the element, to reach the next one: mixdowns, the element
   * lists, byte alignment (from the header's start) and the comment. */
  for (guint i = 0; i < 2; i++)
    if (!GET (br, 1, &flag) || (flag && !gst_bit_reader_skip (br, 4)))
      return FALSE;
  if (!GET (br, 1, &flag) || (flag && !gst_bit_reader_skip (br, 3)))
    return FALSE;
  if (!skip_list (br, front, TRUE) || !skip_list (br, side, TRUE) || !skip_list (br, back, TRUE)
      || !skip_list (br, lfe, FALSE) || !skip_list (br, assoc, FALSE)
      || !skip_list (br, cc, TRUE))
    return FALSE;
  if (!gst_bit_reader_skip_to_byte (br) || !GET (br, 8, &comment))
    return FALSE;
  return gst_bit_reader_skip (br, comment * 8u);
}

/* Every field of the ADIF header outside what the library decodes. */
static gchar *
adif_cause (const guint8 * p, gsize size)
{
  GstBitReader br;
  GString *why = g_string_new (NULL);
  guint32 copyright, type, count;
  gboolean whole;

  if (size < 4 || memcmp (p, "ADIF", 4) != 0) {
    g_string_free (why, TRUE);
    return g_strdup ("the stream does not start with an ADIF header");
  }
  gst_bit_reader_init (&br, p + 4, (guint) MIN (size - 4, (gsize) G_MAXUINT / 8));
  whole = GET (&br, 1, &copyright) && (!copyright || gst_bit_reader_skip (&br, 72))
      && gst_bit_reader_skip (&br, 2) && GET (&br, 1, &type) && gst_bit_reader_skip (&br, 23)
      && GET (&br, 4, &count);
  for (guint i = 0; whole && i <= count; i++)
    whole = (type != 0 || gst_bit_reader_skip (&br, 20)) && read_pce (&br, i, why);
  if (why->len > 0) {
    g_string_prepend (why, "its ADIF header describes ");
    g_string_append_printf (why, ", outside what the library decodes (AAC LC, sampling "
        "frequency index 0 to 11, at most %u front, %u side, %u back and %u LFE channel "
        "elements, no coupling channel elements)", AACD_ADIF_MAX_FRONT_ELEMENTS,
        AACD_ADIF_MAX_SIDE_ELEMENTS, AACD_ADIF_MAX_BACK_ELEMENTS, AACD_ADIF_MAX_LFE_ELEMENTS);
    return g_string_free (why, FALSE);
  }
  g_string_free (why, TRUE);
  /* Nothing outside the limits in the bytes there are: a header that ends
   * before the stream does is cut short; one longer than the bytes kept
   * is not judged. */
  return whole || size >= AACD_GST_HEAD_BYTES ? NULL : g_strdup ("its ADIF header is cut short");
}

#undef GET

gchar *
aacd_gst_refusal_cause (StatusCode status, gboolean adif, const guint8 * head, gsize size)
{
  if (head == NULL)
    return NULL;
  if (status == STATUS_UNSUPPORTED_PROFILE)
    return adts_cause (head, size);
  if (status == STATUS_BAD_PARAMETER && adif)
    return adif_cause (head, size);
  return NULL;
}
