// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * The aacddec element in real GStreamer pipelines and in a harness.
 *
 *   element_test basic    loading and channel layout checks (no AAC core needed)
 *   element_test decode   decoding through the library (needs the stand-in core;
 *                         exits 77, "skipped", when AACD_HAVE_CORE is not 1)
 */
#include <gst/audio/audio.h>
#include <gst/check/gstcheck.h>
#include <gst/base/gstbitwriter.h>
#include <gst/check/gstharness.h>
#include <math.h>
#include <string.h>

#include "aacd_gst_layout.h"
#include "aacd_gst_refusal.h"
#include "aacd_gst_verdict.h"
#include "fixture.h"
#include "test_util.h"

#define SKIP_CODE 77

/* ---- basic ------------------------------------------------------------- */

GST_START_TEST (test_missing_library_fails_cleanly)
{
  /* Neither a missing file nor a file that is not the library may get the
   * element past READY; both say why on the bus, in one error message. */
  const gchar *paths[] = { "/nonexistent/libaacd_wrap.so", "/etc/hostname" };
  for (guint i = 0; i < G_N_ELEMENTS (paths); i++) {
    GstElement *dec = fixture_element ("aacddec");
    GstBus *bus = fixture_take (gst_bus_new (), gst_object_unref);
    const gchar *dbg = NULL;

    gst_element_set_bus (dec, bus);
    g_object_set (dec, "library", paths[i], NULL);
    fail_unless_equals_int (gst_element_set_state (dec, GST_STATE_READY),
        GST_STATE_CHANGE_FAILURE);
    fail_unless (pop_error (bus, NULL, &dbg), "no error message for %s", paths[i]);
    fail_unless (dbg != NULL && strstr (dbg, paths[i]) != NULL, "debug text '%s'", dbg);
    fail_if (pop_error (bus, NULL, NULL), "a second error for %s", paths[i]);
    gst_element_set_state (dec, GST_STATE_NULL);
    gst_element_set_bus (dec, NULL);
  }
}

GST_END_TEST;

GST_START_TEST (test_library_property_reports_loaded_file)
{
  GstElement *dec = fixture_element ("aacddec");
  gchar *path = NULL;
  const gchar *lib = g_getenv ("AACD_LIB");

  /* Default search finds the build tree's library beside the plugin. */
  g_object_get (dec, "library", &path, NULL);
  fail_unless (path == NULL);
  fail_unless_equals_int (gst_element_set_state (dec, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  g_object_get (dec, "library", &path, NULL);
  fail_unless (path != NULL);
  fixture_take (path, g_free);
  fail_unless_equals_string (fixture_take (g_canonicalize_filename (path, NULL), g_free),
      fixture_take (g_canonicalize_filename (lib, NULL), g_free));

  /* Closing unloads it (the property reads as set again); opening again
   * loads it again. */
  fail_unless_equals_int (gst_element_set_state (dec, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  g_object_get (dec, "library", &path, NULL);
  fail_unless (path == NULL, "'%s' still loaded after close", path);
  fail_unless_equals_int (gst_element_set_state (dec, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  g_object_get (dec, "library", &path, NULL);
  fail_unless (path != NULL);
  fixture_take (path, g_free);
}

GST_END_TEST;

static guint64
mask_of (const GstAudioChannelPosition * pos, guint n)
{
  guint64 mask = 0;
  fail_unless (gst_audio_channel_positions_to_mask (pos, n, FALSE, &mask));
  return mask;
}

GST_START_TEST (test_channel_tables_match_core_order)
{
  /* Each table holds exactly the codes of the core's layout, in GStreamer's
   * canonical order, so the library can reorder into it and the element can
   * announce it unchanged. */
  ChannelTables t;
  aacd_gst_channel_tables (&t);
  fail_unless (t.count >= 8);
  for (guint n = 1; n <= 6; n++) {
    const gint32 *core = aacd_gst_core_layout (n);
    GstAudioChannelPosition pos[8];
    fail_unless (t.layouts[n] != NULL && core != NULL);
    for (guint i = 0; i < n; i++) {
      guint hits = 0;
      for (guint j = 0; j < n; j++)
        hits += core[j] == t.layouts[n][i];
      fail_unless_equals_int (hits, 1);
    }
    fail_unless (aacd_gst_codes_to_positions (t.layouts[n], n, pos));
    if (n > 1)
      fail_unless (gst_audio_check_valid_channel_positions (pos, n, TRUE), "%u channels", n);
  }
  fail_unless (t.layouts[7] == NULL && t.layouts[8] == NULL);
}

GST_END_TEST;

GST_START_TEST (test_core_layouts_as_positions)
{
  static const struct
  {
    guint n;
    guint64 mask;
  } cases[] = {
    {2, 0x3},                   /* FL FR */
    {3, 0x7},                   /* FC FL FR */
    {4, 0x107},                 /* FC FL FR RC */
    {5, 0x37},                  /* FC FL FR RL RR */
    {6, 0x3F},                  /* FC FL FR RL RR LFE */
    {8, 0xFF},                  /* FC FLC FRC FL FR RL RR LFE (7.1 wide) */
  };
  GstAudioChannelPosition pos[8];
  static const gint32 unknown[] = { 1, 12 }, twice[] = { 1, 1 };

  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    fail_unless (aacd_gst_codes_to_positions (aacd_gst_core_layout (cases[i].n), cases[i].n, pos));
    fail_unless_equals_uint64 (mask_of (pos, cases[i].n) & 0xFFFFFFFF, cases[i].mask);
  }
  fail_unless (aacd_gst_core_layout (7) == NULL);
  fail_unless (aacd_gst_codes_to_positions (aacd_gst_core_layout (1), 1, pos));
  fail_unless_equals_int (pos[0], GST_AUDIO_CHANNEL_POSITION_MONO);
  fail_if (aacd_gst_codes_to_positions (unknown, 2, pos));
  fail_if (aacd_gst_codes_to_positions (twice, 2, pos));
}

GST_END_TEST;

/* An ADIF header (bitstream type 1) with one program configuration per
 * entry of pces: {profile, sfi, front, side, back, lfe, cc}; cut to `cut`
 * bytes when not 0. */
static GBytes *
adif_header (const guint (*pces)[7], guint count, gsize cut)
{
  GstBitWriter bw;
  GBytes *out;
  gsize size;
  guint8 *data;

  gst_bit_writer_init (&bw);
  for (const char *c = "ADIF"; *c; c++)
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) *c, 8);
  gst_bit_writer_put_bits_uint8 (&bw, 0, 3);    /* no copyright id, copy, home */
  gst_bit_writer_put_bits_uint8 (&bw, 1, 1);    /* bitstream type: variable rate */
  gst_bit_writer_put_bits_uint32 (&bw, 128000, 23);
  gst_bit_writer_put_bits_uint8 (&bw, (guint8) (count - 1), 4);
  for (guint i = 0; i < count; i++) {
    const guint *e = pces[i];
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) i, 4);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[0], 2);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[1], 4);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[2], 4);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[3], 4);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[4], 4);
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[5], 2);
    gst_bit_writer_put_bits_uint8 (&bw, 0, 3);  /* no data elements */
    gst_bit_writer_put_bits_uint8 (&bw, (guint8) e[6], 4);
    gst_bit_writer_put_bits_uint8 (&bw, 0, 3);  /* no mixdowns */
    for (guint k = 0; k < e[2] + e[3] + e[4]; k++)
      gst_bit_writer_put_bits_uint8 (&bw, (guint8) (0x10 | k), 5);     /* CPEs */
    for (guint k = 0; k < e[5]; k++)
      gst_bit_writer_put_bits_uint8 (&bw, (guint8) k, 4);
    for (guint k = 0; k < e[6]; k++)
      gst_bit_writer_put_bits_uint8 (&bw, (guint8) k, 5);
    gst_bit_writer_align_bytes (&bw, 0);
    gst_bit_writer_put_bits_uint8 (&bw, 3, 8);  /* a comment of 3 bytes */
    for (guint k = 0; k < 3; k++)
      gst_bit_writer_put_bits_uint8 (&bw, 'x', 8);
  }
  size = gst_bit_writer_get_size (&bw) / 8;
  data = gst_bit_writer_reset_and_get_data (&bw);
  out = g_bytes_new (data, cut != 0 && cut < size ? cut : size);
  g_free (data);
  return out;
}

/* why (taken) holds want, or is NULL when want is. */
static void
expect_cause (gchar * why, const gchar * want, const gchar * what, guint i)
{
  if (want == NULL)
    fail_unless (why == NULL, "%s case %u: '%s'", what, i, why);
  else
    fail_unless (why != NULL && strstr (why, want) != NULL, "%s case %u: '%s'", what, i,
        GST_STR_NULL (why));
  g_free (why);
}

GST_START_TEST (test_refusal_names_the_cause)
{
  /* The words for a refused stream name the header field that is refused
   * (every one of them), and nothing when the header has none. */
  static const struct
  {
    guint pce[2][7];
    guint count;
    gsize cut;
    const gchar *want;          /* NULL: no cause found */
  } adif[] = {
    {{{1, 4, 1, 0, 1, 1, 0}}, 1, 0, NULL},
    {{{0, 4, 1, 0, 0, 0, 0}}, 1, 0, "the AAC Main profile"},
    {{{2, 4, 1, 0, 0, 0, 0}}, 1, 0, "the AAC SSR profile"},
    {{{1, 12, 1, 0, 0, 0, 0}}, 1, 0, "sampling frequency index 12 (7350 Hz)"},
    {{{1, 13, 1, 0, 0, 0, 0}}, 1, 0, "sampling frequency index 13 (reserved)"},
    {{{1, 3, 4, 0, 0, 0, 0}}, 1, 0, "4 front channel elements (at most 3)"},
    {{{1, 3, 1, 2, 1, 1, 0}}, 1, 0, NULL},     /* 5.1 with side pairs decodes */
    {{{1, 3, 1, 3, 0, 0, 0}}, 1, 0, "3 side channel elements (at most 2)"},
    {{{1, 3, 1, 0, 3, 0, 0}}, 1, 0, "3 back channel elements (at most 2)"},
    {{{1, 3, 1, 0, 0, 2, 0}}, 1, 0, "2 LFE channel elements (at most 1)"},
    {{{1, 3, 1, 0, 0, 0, 1}}, 1, 0, "1 coupling channel element,"},
    {{{0, 12, 1, 3, 0, 0, 0}}, 1, 0, "the AAC Main profile, sampling frequency index 12 "
          "(7350 Hz), 3 side channel elements (at most 2),"},
    {{{1, 4, 1, 0, 0, 0, 0}, {1, 4, 1, 0, 3, 0, 0}}, 2, 0,
        "3 back channel elements in program configuration 2"},
    {{{1, 4, 1, 0, 1, 1, 0}}, 1, 12, "its ADIF header is cut short"},
  };
  static const struct
  {
    guint8 bytes[12];
    gsize size;
    const gchar *want;
  } adts[] = {
    {{0xFF, 0xF1, 0x50, 0x80}, 4, NULL},        /* LC */
    {{0xFF, 0xF1, 0x10, 0x80}, 4, "the AAC Main profile (profile 0)"},
    {{0xFF, 0xF1, 0xD0, 0x80}, 4, "the AAC LTP profile (profile 3)"},
    {{0xFF, 0xF9, 0xD0, 0x80}, 4, "the reserved profile (profile 3)"},  /* MPEG-2 */
    {{0x12, 0x34, 0xFF, 0xF1, 0x90, 0x80}, 6, "the AAC SSR profile (profile 2)"},
  };

  for (guint i = 0; i < G_N_ELEMENTS (adif); i++) {
    GBytes *h = adif_header (adif[i].pce, adif[i].count, adif[i].cut);
    gsize n;
    const guint8 *p = g_bytes_get_data (h, &n);
    expect_cause (aacd_gst_refusal_cause (STATUS_BAD_PARAMETER, TRUE, p, n), adif[i].want,
        "ADIF", i);
    /* The same bytes under another status, or not as ADIF, name nothing. */
    fail_unless (aacd_gst_refusal_cause (STATUS_BAD_PARAMETER, FALSE, p, n) == NULL);
    fail_unless (aacd_gst_refusal_cause (STATUS_SETUP_ERROR, TRUE, p, n) == NULL);
    g_bytes_unref (h);
  }
  expect_cause (aacd_gst_refusal_cause (STATUS_BAD_PARAMETER, TRUE, (const guint8 *) "ADTS....",
          8), "does not start with an ADIF header", "not ADIF", 0);

  for (guint i = 0; i < G_N_ELEMENTS (adts); i++) {
    expect_cause (aacd_gst_refusal_cause (STATUS_UNSUPPORTED_PROFILE, FALSE, adts[i].bytes,
            adts[i].size), adts[i].want, "ADTS", i);
  }
}

GST_END_TEST;

GST_START_TEST (test_accept_caps)
{
  /* The sink pad accepts what the library decodes (AAC LC, with SBR or PS
   * signalled in codec_data, one to six channels, fields left out) and
   * refuses the rest before data flows, so decodebin tries another
   * decoder. codec_data bytes are AudioSpecificConfigs: object type,
   * rate index, channel configuration (and, under SBR/PS, the extension
   * rate and the core object type). */
  static const struct
  {
    const gchar *caps;
    gboolean accepted;
  } cases[] = {
    {"audio/mpeg,mpegversion=4,stream-format=adts,framed=false", TRUE},
    {"audio/mpeg,mpegversion=2,stream-format=adts,profile=lc,channels=2,rate=44100", TRUE},
    {"audio/mpeg,mpegversion=4,stream-format=adif", TRUE},
    {"audio/mpeg,mpegversion=4,stream-format=adts,profile=main", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=adts,profile=ssr", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=adts,profile=ltp", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=adts,channels=6", TRUE},
    {"audio/mpeg,mpegversion=4,stream-format=adts,channels=8", FALSE},
    {"audio/mpeg,mpegversion=1,layer=3", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=loas", FALSE},
    /* LC stereo, 44.1 kHz */
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)1210", TRUE},
    /* SBR over LC (24 -> 48 kHz), stereo; PS over LC, mono core */
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)2b1188", TRUE},
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)eb0988", TRUE},
    /* Main, LTP, SBR over Main */
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)0a10", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)2210", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)2b1184", FALSE},
    /* LC 7.1 (configuration 7), LC 6.1 (configuration 11), a reserved one (8) */
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)11b8", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)11d8", FALSE},
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)11c0", FALSE},
    /* too short to hold a channel configuration */
    {"audio/mpeg,mpegversion=4,stream-format=raw,codec_data=(buffer)12", FALSE},
  };
  GstElement *dec = fixture_element ("aacddec");
  GstPad *pad = fixture_take (gst_element_get_static_pad (dec, "sink"), gst_object_unref);

  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    GstCaps *caps = fixture_take (gst_caps_from_string (cases[i].caps),
        (GDestroyNotify) gst_caps_unref);
    fail_unless (caps != NULL, "%s", cases[i].caps);
    fail_unless (gst_pad_query_accept_caps (pad, caps) == cases[i].accepted, "%s: %s",
        cases[i].caps, cases[i].accepted ? "refused" : "accepted");
  }
}

GST_END_TEST;

GST_START_TEST (test_verdict_follows_status_and_progress)
{
  /* A failure with progress costs its frame, one without stops the stream
   * (aacd_host.h, "What the host does next"); a stream the library refuses
   * itself stops at once, but a refused header after decoded frames is
   * damage and costs its frame only. */
  enum { GO = AACD_GST_GO_ON, DROP = AACD_GST_DROP_FRAME, REFUSED = AACD_GST_STOP_REFUSED,
    SETUP = AACD_GST_STOP_SETUP, NOMEM = AACD_GST_STOP_NO_MEMORY, FAULT = AACD_GST_STOP_FAULT };
  static const struct
  {
    StatusCode st;
    gboolean progressed, adif, decoded_any;
    gint action;
  } cases[] = {
    {STATUS_OK, TRUE, FALSE, FALSE, GO},
    {STATUS_OK, FALSE, FALSE, TRUE, FAULT},
    {STATUS_FORMAT_CHANGED, FALSE, FALSE, TRUE, FAULT},
    {STATUS_NEED_MORE_DATA, TRUE, FALSE, TRUE, GO},
    {STATUS_NEED_MORE_DATA, FALSE, FALSE, TRUE, GO},
    {STATUS_END_OF_STREAM, TRUE, FALSE, TRUE, GO},
    {STATUS_STREAM_ERROR, TRUE, FALSE, FALSE, DROP},
    {STATUS_STREAM_ERROR, FALSE, FALSE, TRUE, SETUP},
    {STATUS_INIT_ERROR, TRUE, FALSE, FALSE, DROP},
    {STATUS_BAD_PARAMETER, TRUE, FALSE, FALSE, DROP},
    {STATUS_BAD_PARAMETER, FALSE, FALSE, FALSE, SETUP},
    {STATUS_BAD_PARAMETER, TRUE, TRUE, FALSE, REFUSED},
    {STATUS_BAD_PARAMETER, FALSE, TRUE, FALSE, REFUSED},
    {STATUS_BAD_PARAMETER, TRUE, TRUE, TRUE, DROP},
    {STATUS_BAD_PARAMETER, FALSE, TRUE, TRUE, SETUP},
    {STATUS_UNSUPPORTED_PROFILE, TRUE, FALSE, FALSE, REFUSED},
    {STATUS_UNSUPPORTED_PROFILE, TRUE, FALSE, TRUE, DROP},
    {STATUS_SETUP_ERROR, TRUE, FALSE, TRUE, REFUSED},
    {STATUS_NO_MEMORY, TRUE, FALSE, FALSE, GO},
    {STATUS_NO_MEMORY, FALSE, FALSE, TRUE, NOMEM},
    {99, TRUE, FALSE, TRUE, DROP},
    {99, FALSE, FALSE, TRUE, SETUP},
  };
  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    AacdGstVerdict v = aacd_gst_verdict (cases[i].st, cases[i].progressed, cases[i].adif,
        cases[i].decoded_any);
    fail_unless (v.action == (AacdGstAction) cases[i].action, "case %u (status %d): %s, "
        "expected %s", i, cases[i].st, aacd_gst_action_name (v.action),
        aacd_gst_action_name ((AacdGstAction) cases[i].action));
    fail_unless_equals_int (v.weight, v.action == AACD_GST_DROP_FRAME ? 1 : 0);
  }
}

GST_END_TEST;

/* ---- decode ------------------------------------------------------------ */

static GstBuffer *
slice (GBytes * data, gsize offset, gsize length)
{
  GBytes *part = g_bytes_new_from_bytes (data, offset, length);
  GstBuffer *b = gst_buffer_new_wrapped_bytes (part);
  g_bytes_unref (part);
  return b;
}

/* Decodes `in` through `demux ! aacddec ! wavenc` into the WAV file
 * wav_name (in the work directory) and reads it back; its data is the
 * fixture's. */
static void
decode_to_wav (const gchar * demux, const gchar * in, const gchar * wav_name, WavInfo * wav)
{
  gchar *wav_path = fixture_take (work_path (wav_name), g_free);
  gchar *desc = fixture_printf ("filesrc location=\"%s\" ! %s ! aacddec ! wavenc ! "
      "filesink location=\"%s\"", in, demux, wav_path);
  RunResult r = run_pipeline (desc, 30);
  fail_unless (r.eos && !r.error, "%s: %s", desc, GST_STR_NULL (r.error_text));
  fail_unless_equals_int (r.warnings, 0);
  run_result_clear (&r);
  fail_unless (read_wav (wav_path, wav), "bad WAV from %s", desc);
  fixture_take (wav->data, (GDestroyNotify) g_bytes_unref);
}

GST_START_TEST (test_adts_pipelines_match_library)
{
  /* filesrc ! aacparse ! aacddec ! wavenc ! filesink gives the library's
   * PCM: that of ref_decode (unframed input, detected format, reordered
   * here into GStreamer's order) and, when it is built, of aacdec. */
  static const struct
  {
    const gchar *name;
    guint rate, channels;
  } cases[] = {
    {"stereo44.aac", 44100, 2},
    {"mono22.aac", 22050, 1},
    {"surround51.aac", 48000, 6},
  };
  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    Input *in = input_stream (cases[i].name, INPUT_REF_GST_ORDER);
    GBytes *tool;
    WavInfo wav;

    decode_to_wav ("aacparse", in->path, fixture_printf ("%s.wav", cases[i].name), &wav);
    fail_unless_equals_int (in->rate, cases[i].rate);
    fail_unless_equals_int (in->channels, cases[i].channels);
    fail_unless_equals_int (wav.rate, cases[i].rate);
    fail_unless_equals_int (wav.channels, cases[i].channels);
    fail_unless_equals_int (wav.bits, 16);
    fail_unless (g_bytes_get_size (in->ref) > 0);
    fail_unless (same_bytes (wav.data, in->ref, cases[i].name), "%s differs", cases[i].name);
    tool = fixture_take (aacdec_pcm (in->path), (GDestroyNotify) g_bytes_unref);
    if (tool != NULL) {
      fail_unless (same_bytes (wav.data, tool, "vs aacdec"), "%s differs from aacdec",
          cases[i].name);
    } else if (i == 0) {
      g_print ("aacdec is not built: compared with ref_decode only\n");
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_adts_fixtures_match_library)
{
  /* The project's ADTS fixtures (rates from 8 to 96 kHz, CRC, MPEG-2,
   * an ID3 tag, 5.1 by configuration and by PCE, rate and channel changes,
   * a cut stream), through aacparse and unframed from an appsrc: the
   * element gives what aacdec gives (or ref_decode, when aacdec is not
   * built). aacparse 1.22 cannot frame the PCE 5.1 stream for any decoder,
   * so that one goes unframed only; its channel order comes from the PCE,
   * which only aacdec's reading gives, so without aacdec it is left out. */
  static const struct
  {
    const gchar *name;
    gboolean parser;
    gboolean needs_aacdec;
  } cases[] = {
    {"mono_8000.aac", TRUE, FALSE}, {"mono_22050.aac", TRUE, FALSE},
    {"mono_32000.aac", TRUE, FALSE}, {"mono_48000.aac", TRUE, FALSE},
    {"stereo_16000.aac", TRUE, FALSE}, {"stereo_24000.aac", TRUE, FALSE},
    {"stereo_44100.aac", TRUE, FALSE}, {"stereo_48000.aac", TRUE, FALSE},
    {"stereo_88200.aac", TRUE, FALSE}, {"stereo_96000.aac", TRUE, FALSE},
    {"stereo_44100_crc.aac", TRUE, FALSE}, {"stereo_44100_mpeg2.aac", TRUE, FALSE},
    {"stereo_44100_id3.aac", TRUE, FALSE}, {"ch6_48000.aac", TRUE, FALSE},
    {"ch6side_48000.aac", FALSE, TRUE}, {"rate_change.aac", TRUE, FALSE},
    {"channel_change.aac", TRUE, FALSE}, {"truncated.aac", TRUE, FALSE},
  };
  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    Input *in = input_fixture (cases[i].name, 0);
    GBytes *ref = fixture_take (aacdec_pcm (in->path), (GDestroyNotify) g_bytes_unref);

    if (ref == NULL && cases[i].needs_aacdec) {
      g_print ("aacdec is not built: %s left out\n", cases[i].name);
      continue;
    }
    if (ref == NULL)
      ref = input_fixture (cases[i].name, INPUT_REF_GST_ORDER)->ref;
    fail_unless (g_bytes_get_size (ref) > 0, "%s: no reference PCM", cases[i].name);
    for (guint way = cases[i].parser ? 0 : 1; way < 2; way++) {
      Run *run = way == 0 ? run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! "
          "aacparse ! aacddec ! appsink name=sink", in->path)
          : run_fed ("audio/mpeg,mpegversion=4,stream-format=adts,framed=false", in->bytes, 1500);
      fail_unless (!run->r.timed_out && !run->r.error, "%s: %s", cases[i].name,
          GST_STR_NULL (run->r.error_text));
      fail_unless (same_bytes (run->pcm, ref, cases[i].name), "%s (%s) differs", cases[i].name,
          way == 0 ? "aacparse" : "unframed");
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_adif_fixtures_match_library)
{
  /* ADIF (one header, then frames without boundaries) from the project's
   * fixtures: aacparse passes it on unframed and the element gives the
   * library's PCM. */
  static const gchar *names[] = { "stereo_44100.adif", "mono_22050.adif", "ch6_48000.adif" };
  for (guint i = 0; i < G_N_ELEMENTS (names); i++) {
    Input *in = input_fixture (names[i], INPUT_REF_GST_ORDER);
    WavInfo wav;

    decode_to_wav ("aacparse", in->path, fixture_printf ("%s.wav", names[i]), &wav);
    fail_unless_equals_int (wav.rate, in->rate);
    fail_unless_equals_int (wav.channels, in->channels);
    fail_unless (g_bytes_get_size (in->ref) > 0);
    fail_unless (same_bytes (wav.data, in->ref, names[i]), "%s differs", names[i]);
  }
}

GST_END_TEST;

/* Zero crossings per second of one channel: twice the tone's frequency. */
static double
tone_of (GBytes * pcm, guint channels, guint channel, guint rate)
{
  gsize n;
  const gint16 *s = g_bytes_get_data (pcm, &n);
  gsize frames = n / (2 * channels), crossings = 0;
  /* Skip the first and last tenth: the encoder's start-up and tail. */
  gsize from = frames / 10, to = frames - frames / 10;
  for (gsize f = from + 1; f < to; f++) {
    gint a = s[(f - 1) * channels + channel], b = s[f * channels + channel];
    crossings += (a < 0 && b >= 0) || (a >= 0 && b < 0);
  }
  return crossings * (double) rate / (2.0 * (to - from));
}

GST_START_TEST (test_surround_channel_positions)
{
  /* surround51.aac carries 200, 300, 400, 60, 500 and 700 Hz on front left,
   * front right, center, LFE, rear left and rear right. The element
   * announces those six positions (mask 0x3F, GStreamer's order FL FR FC
   * LFE RL RR) and each channel of its output carries the tone of its
   * position. */
  static const double tones[6] = { 200, 300, 400, 60, 500, 700 };
  gchar *in = fixture_take (stream_path ("surround51.aac"), g_free);
  Run *run = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! aacparse ! aacddec ! "
      "appsink name=sink", in);
  GArray *s = run->samples;

  fail_unless (run->r.eos && !run->r.error, "%s", GST_STR_NULL (run->r.error_text));
  fail_unless (s->len > 0);
  for (guint i = 0; i < s->len; i++) {
    fail_unless_equals_int (g_array_index (s, Sample, i).channels, 6);
    fail_unless_equals_uint64 (g_array_index (s, Sample, i).channel_mask, 0x3F);
  }
  for (guint c = 0; c < 6; c++) {
    double f = tone_of (run->pcm, 6, c, 48000);
    fail_unless (fabs (f - tones[c]) < tones[c] * 0.05, "channel %u: %.1f Hz, expected %.0f",
        c, f, tones[c]);
  }
}

GST_END_TEST;

GST_START_TEST (test_m4a_matches_adts)
{
  /* The same frames, once raw with codec_data from qtdemux and once in
   * ADTS, give the same PCM. */
  WavInfo a, b;

  decode_to_wav ("qtdemux", fixture_take (stream_path ("stereo44.m4a"), g_free), "m4a.wav", &a);
  decode_to_wav ("aacparse", fixture_take (stream_path ("stereo44.aac"), g_free), "adts.wav", &b);
  fail_unless_equals_int (a.rate, 44100);
  fail_unless_equals_int (a.channels, 2);
  fail_unless (same_bytes (a.data, b.data, "m4a vs adts"));
}

GST_END_TEST;

/* Timestamps of buffers that follow each other: each starts where the last
 * ended and lasts as long as its samples, within 1 us (segment clipping
 * rounds a few ns). Returns where the last one ends. */
#define TS_SLACK 1000
static GstClockTime
check_contiguous (GArray * s, guint from, GstClockTime start, const gchar * what)
{
  GstClockTime next = start;
  for (guint i = from; i < s->len; i++) {
    Sample *x = &g_array_index (s, Sample, i);
    guint64 frames = g_bytes_get_size (x->data) / (2 * x->channels);
    GstClockTime expect = gst_util_uint64_scale (frames, GST_SECOND, x->rate);
    fail_unless (GST_CLOCK_TIME_IS_VALID (x->pts), "%s: buffer %u has no timestamp", what, i);
    fail_unless (x->pts + TS_SLACK >= next && x->pts <= next + TS_SLACK, "%s: buffer %u at %"
        GST_TIME_FORMAT ", expected %" GST_TIME_FORMAT, what, i, GST_TIME_ARGS (x->pts),
        GST_TIME_ARGS (next));
    fail_unless (x->duration + TS_SLACK >= expect && x->duration <= expect + TS_SLACK,
        "%s: buffer %u lasts %" GST_TIME_FORMAT " for %" G_GUINT64_FORMAT " samples", what, i,
        GST_TIME_ARGS (x->duration), frames);
    next = x->pts + x->duration;
  }
  return next;
}

GST_START_TEST (test_timestamps_and_durations)
{
  /* Framed input (aacparse): every output buffer carries the time of the
   * frame it came from, so the output runs without gaps or overlaps up to
   * the end of the last input frame (a core that holds back its first
   * frame starts one frame late). Unframed input: the output starts at the
   * first input timestamp and runs on by sample count. Durations always
   * match the samples. */
  Input *in = input_stream ("stereo44.aac", INPUT_FRAMES | INPUT_REF);
  GstClockTime stream_end = gst_util_uint64_scale (in->frames->len * 1024, GST_SECOND, 44100);

  for (guint i = 0; i < 2; i++) {
    Run *run = i == 0 ? run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! aacparse ! "
        "aacddec ! appsink name=sink", in->path)
        : run_fed ("audio/mpeg,mpegversion=4,stream-format=adts,framed=false", in->bytes, 1500);
    GArray *s = run->samples;
    const gchar *what = i == 0 ? "framed" : "unframed";
    GstClockTime first_pts, end;
    fail_unless (run->r.eos && !run->r.error, "%s", GST_STR_NULL (run->r.error_text));
    fail_unless (s->len > 10);
    first_pts = g_array_index (s, Sample, 0).pts;
    end = check_contiguous (s, 0, first_pts, what);
    if (i == 0) {
      fail_unless (end + TS_SLACK >= stream_end && end <= stream_end + TS_SLACK,
          "output ends at %" GST_TIME_FORMAT ", the frames at %" GST_TIME_FORMAT,
          GST_TIME_ARGS (end), GST_TIME_ARGS (stream_end));
    } else {
      fail_unless_equals_uint64 (first_pts, 0);
    }
    fail_unless (same_bytes (run->pcm, in->ref, what));
  }
}

GST_END_TEST;

/* Output timestamps of `element` fed the ADTS frames of `in` in buffers
 * of `per_buffer` frames with caps `caps`, each buffer stamped with its
 * first frame's time, plus `jump` from frame `jump_at` on. Returns the
 * output PTS values (the fixture's). */
static GArray *
pts_after_jump (const gchar * element, const gchar * caps, const Input * in, guint per_buffer,
    guint jump_at, GstClockTime jump)
{
  GstHarness *h = harness_of (element, caps);
  GArray *pts = fixture_take (g_array_new (FALSE, FALSE, sizeof (GstClockTime)),
      (GDestroyNotify) g_array_unref);
  GstBuffer *b;

  for (guint i = 0; i < in->frames->len; i += per_buffer) {
    b = input_frames_buffer (in, i, MIN (i + per_buffer, in->frames->len) - 1, FALSE);
    GST_BUFFER_PTS (b) = gst_util_uint64_scale (i * 1024, GST_SECOND, 44100)
        + (i >= jump_at ? jump : 0);
    fail_unless_equals_int (gst_harness_push (h, b), GST_FLOW_OK);
  }
  fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
  while ((b = gst_harness_try_pull (h)) != NULL) {
    GstClockTime t = GST_BUFFER_PTS (b);
    g_array_append_val (pts, t);
    gst_buffer_unref (b);
  }
  return pts;
}

GST_START_TEST (test_timestamp_gap_kept)
{
  /* Upstream timestamps jump 0.5 s forward at frame 30: the output jumps
   * with them, framed (one frame a buffer, as aacparse gives) and unframed
   * (three frames a buffer, as a demuxer's PES packets hold them). Every
   * output frame carries the time of its input frame; avdec_aac, given the
   * framed stream, does the same. */
  static const struct
  {
    const gchar *element, *caps;
    guint per_buffer;
  } cases[] = {
    {"aacddec", "audio/mpeg,mpegversion=4,stream-format=adts,framed=true", 1},
    {"aacddec", "audio/mpeg,mpegversion=4,stream-format=adts,framed=false", 3},
    {"avdec_aac", "audio/mpeg,mpegversion=4,stream-format=adts,framed=true,rate=44100,"
          "channels=2", 1},
  };
  const GstClockTime jump = GST_SECOND / 2;
  const guint jump_at = 30;
  Input *in = input_stream ("stereo44.aac", INPUT_FRAMES);

  for (guint c = 0; c < G_N_ELEMENTS (cases); c++) {
    GArray *pts = pts_after_jump (cases[c].element, cases[c].caps, in, cases[c].per_buffer,
        jump_at, jump);
    /* Frames the decoder delivered no PCM for come first. */
    guint lead = in->frames->len - pts->len;
    fail_unless (pts->len + 2 >= in->frames->len, "%s: %u buffers for %u frames",
        cases[c].element, pts->len, in->frames->len);
    for (guint k = 0; k < pts->len; k++) {
      guint f = k + lead;
      GstClockTime want = gst_util_uint64_scale (f * 1024, GST_SECOND, 44100)
          + (f >= jump_at ? jump : 0);
      GstClockTime got = g_array_index (pts, GstClockTime, k);
      fail_unless (got + TS_SLACK >= want && got <= want + TS_SLACK, "%s, %u a buffer: frame %u at %"
          GST_TIME_FORMAT ", expected %" GST_TIME_FORMAT, cases[c].element, cases[c].per_buffer,
          f, GST_TIME_ARGS (got), GST_TIME_ARGS (want));
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_ts_jump_as_avdec)
{
  /* An MPEG-TS whose timestamps jump 0.45 s forward mid-stream, from
   * tsdemux (unframed ADTS, several frames a PES packet): aacddec's output
   * buffers carry the same timestamps as avdec_aac's behind aacparse, the
   * jump included. */
  gchar *in = fixture_take (stream_path ("jump.ts"), g_free);
  Run *ours = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! tsdemux ! aacddec ! "
      "appsink name=sink", in);
  Run *theirs = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! tsdemux ! aacparse ! "
      "avdec_aac ! audioconvert ! audio/x-raw,format=S16LE,layout=interleaved ! "
      "appsink name=sink", in);
  GArray *a = ours->samples, *b = theirs->samples;
  guint jumps = 0;

  fail_unless (ours->r.eos && !ours->r.error, "%s", GST_STR_NULL (ours->r.error_text));
  fail_unless (theirs->r.eos && !theirs->r.error, "%s", GST_STR_NULL (theirs->r.error_text));
  fail_unless_equals_int (a->len, b->len);
  for (guint i = 0; i < a->len; i++) {
    GstClockTime x = g_array_index (a, Sample, i).pts, y = g_array_index (b, Sample, i).pts;
    fail_unless (x + TS_SLACK >= y && x <= y + TS_SLACK, "buffer %u at %" GST_TIME_FORMAT
        ", avdec_aac's at %" GST_TIME_FORMAT, i, GST_TIME_ARGS (x), GST_TIME_ARGS (y));
    if (i > 0) {
      Sample *p = &g_array_index (a, Sample, i - 1);
      jumps += x > p->pts + p->duration + GST_SECOND / 10;
    }
  }
  fail_unless_equals_int (jumps, 1);
}

GST_END_TEST;

/* The PCM a fresh instance gives for the ADTS input `in` from frame
 * `first` on (the fixture's). */
static GBytes *
reference_from_frame (const Input * in, guint first)
{
  gchar *path = fixture_take (work_path (fixture_printf ("from-frame-%u.aac", first)), g_free);
  gsize at = g_array_index (in->frames, AdtsFrame, first).offset;
  GBytes *tail = g_bytes_new_from_bytes (in->bytes, at, g_bytes_get_size (in->bytes) - at);
  guint rate, channels;

  write_file (path, tail);
  g_bytes_unref (tail);
  return fixture_take (reference_pcm (path, 4096, &rate, &channels),
      (GDestroyNotify) g_bytes_unref);
}

GST_START_TEST (test_seek_resumes)
{
  /* A flushing seek to 1 s in the middle of the file: no error, output
   * from about 1 s on with contiguous timestamps, and the PCM bit for bit
   * that of a fresh instance fed from one of the frames just before the
   * seek point (the reset instance is a fresh one; the core's output after
   * a restart differs slightly from an uninterrupted decode, so that is
   * not the reference). */
  Input *in = input_stream ("stereo44.aac", INPUT_FRAMES | INPUT_REF);
  guint rate = in->rate, channels = in->channels;
  /* What the core holds back at the start of a stream, in samples. */
  gsize delay = in->frames->len * 1024 - g_bytes_get_size (in->ref) / (2 * channels);
  Run *run = run_collect (GST_SECOND, "filesrc location=\"%s\" ! aacparse ! aacddec ! "
      "appsink name=sink", in->path);
  GArray *s = run->samples;
  GstClockTime frame = gst_util_uint64_scale (1024, GST_SECOND, rate);
  guint k1, matched = G_MAXUINT;

  fail_unless (run->r.eos && !run->r.error, "%s", GST_STR_NULL (run->r.error_text));
  fail_unless (s->len > 5, "%u buffers after the seek", s->len);
  {
    Sample *first = &g_array_index (s, Sample, 0);
    fail_unless (first->pts + frame >= GST_SECOND && first->pts <= GST_SECOND + frame,
        "first buffer after the seek at %" GST_TIME_FORMAT, GST_TIME_ARGS (first->pts));
  }
  check_contiguous (s, 0, g_array_index (s, Sample, 0).pts, "after seek");

  /* Buffer 1 is the first whole one; its timestamp names its frame. */
  k1 = (guint) gst_util_uint64_scale_round (g_array_index (s, Sample, 1).pts, rate,
      GST_SECOND * 1024);
  for (guint k0 = k1 > delay / 1024 + 1 ? k1 - delay / 1024 - 1 : 0; k0 + 12 > k1 && matched == G_MAXUINT;
      k0--) {
    GBytes *fresh = reference_from_frame (in, k0);
    gsize len;
    const guint8 *want = g_bytes_get_data (fresh, &len);
    gboolean all = TRUE;
    gsize prev_at = 0;
    for (guint i = 1; i < s->len && all; i++) {
      Sample *x = &g_array_index (s, Sample, i);
      gsize n, pos = (gsize) gst_util_uint64_scale_round (x->pts, rate, GST_SECOND);
      const guint8 *p = g_bytes_get_data (x->data, &n);
      gsize at;
      all = pos >= (gsize) k0 * 1024 + delay;
      at = (pos - (gsize) k0 * 1024 - delay) * 2 * channels;
      all = all && at + n <= len && memcmp (p, want + at, n) == 0;
      if (i == 1)
        prev_at = at;
    }
    if (all) {
      /* The clipped first buffer is the end of the frame before buffer 1. */
      gsize n0;
      const guint8 *p0 = g_bytes_get_data (g_array_index (s, Sample, 0).data, &n0);
      fail_unless (prev_at >= n0 && memcmp (p0, want + prev_at - n0, n0) == 0,
          "the first buffer after the seek does not end where the second begins");
      matched = k0;
    }
    if (k0 == 0)
      break;
  }
  fail_unless (matched != G_MAXUINT, "no fresh decode from a frame before %u matches the "
      "output after the seek", k1);
  g_print ("seek: output after the seek matches a fresh decode from frame %u\n", matched);
}

GST_END_TEST;

GST_START_TEST (test_accurate_seek_starts_at_target)
{
  /* An accurate flushing seek: the first buffer after it starts at the
   * target exactly, in MP4, ADTS and Matroska, LC and HE-AAC, as avdec_aac's
   * does (which is checked too, as the yardstick). */
  static const struct
  {
    const gchar *file, *demux;
    gboolean fixture;
  } cases[] = {
    {"stereo44.m4a", "qtdemux", FALSE},
    {"stereo44.aac", "aacparse", FALSE},
    {"stereo44.mkv", "matroskademux", FALSE},
    {"he1_stereo_48000.m4a", "qtdemux", TRUE},
  };
  static const gchar *decoders[] = { "avdec_aac", "aacddec" };
  /* Targets on and between frame boundaries of either rate. */
  static const GstClockTime targets[] = { GST_SECOND / 2, GST_SECOND, 1370 * GST_MSECOND };

  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    gchar *in = fixture_take (cases[i].fixture ? g_build_filename (g_getenv ("AACD_FIXTURES"),
            cases[i].file, NULL) : stream_path (cases[i].file), g_free);
    if (cases[i].fixture && !g_file_test (in, G_FILE_TEST_EXISTS))
      continue;
    for (guint d = 0; d < G_N_ELEMENTS (decoders) * G_N_ELEMENTS (targets); d++) {
      GstClockTime target = targets[d % G_N_ELEMENTS (targets)];
      const gchar *decoder = decoders[d / G_N_ELEMENTS (targets)];
      /* avdec_aac gives planar floats: both go out as interleaved S16. */
      Run *run = run_collect (target, "filesrc location=\"%s\" ! %s ! %s ! audioconvert ! "
          "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=sink", in, cases[i].demux,
          decoder);
      gchar *what = fixture_printf ("%s ! %s ! %s", cases[i].file, cases[i].demux, decoder);
      GstClockTime first;

      fail_unless (run->r.eos && !run->r.error, "%s: %s", what,
          GST_STR_NULL (run->r.error_text));
      fail_unless (run->samples->len > 0, "%s: nothing after the seek", what);
      first = g_array_index (run->samples, Sample, 0).pts;
      fail_unless (first + TS_SLACK >= target && first <= target + TS_SLACK,
          "%s: first buffer after the seek to %" GST_TIME_FORMAT " at %" GST_TIME_FORMAT, what,
          GST_TIME_ARGS (target), GST_TIME_ARGS (first));
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_format_change_new_caps_first)
{
  /* Two streams back to back: stereo 44100 Hz then mono 22050 Hz, and
   * stereo 44100 Hz then 5.1 at 48000 Hz. Unframed, the library itself
   * announces the change; through aacparse, new input caps bring a new
   * instance. Either way all PCM of the first part comes under the first
   * caps and all of the second under the second (5.1 with its positions),
   * each part the library's own PCM of that stream alone. */
  static const struct
  {
    const gchar *both, *first, *second;
    guint rate, channels;
    guint64 mask;
  } cases[] = {
    {"change.aac", "stereo44.aac", "mono22.aac", 22050, 1, 0},
    {"change51.aac", "stereo44.aac", "surround51.aac", 48000, 6, 0x3F},
  };
  for (guint c = 0; c < G_N_ELEMENTS (cases); c++) {
    Input *both = input_stream (cases[c].both, 0);
    GBytes *ref1 = input_stream (cases[c].first, INPUT_REF_GST_ORDER)->ref;
    GBytes *ref2 = input_stream (cases[c].second, INPUT_REF_GST_ORDER)->ref;

    for (guint f = 0; f < 2; f++) {
      gchar *what = fixture_printf ("%s %s", cases[c].both, f == 0 ? "unframed" : "aacparse");
      Run *run = f == 0 ? run_fed ("audio/mpeg,mpegversion=4,stream-format=adts,framed=false",
          both->bytes, 1500) : run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! "
          "aacparse ! aacddec ! appsink name=sink", both->path);
      GArray *s = run->samples;
      guint split = 0;
      GBytes *a, *b;

      fail_unless (run->r.eos && !run->r.error, "%s: %s", what, GST_STR_NULL (run->r.error_text));
      while (split < s->len && g_array_index (s, Sample, split).rate == 44100) {
        fail_unless_equals_int (g_array_index (s, Sample, split).channels, 2);
        fail_unless_equals_uint64 (g_array_index (s, Sample, split++).channel_mask, 0x3);
      }
      for (guint i = split; i < s->len; i++) {
        Sample *x = &g_array_index (s, Sample, i);
        fail_unless (x->rate == cases[c].rate && x->channels == cases[c].channels
            && x->channel_mask == cases[c].mask, "%s: buffer %u: %u Hz, %u channels, mask 0x%"
            G_GINT64_MODIFIER "x", what, i, x->rate, x->channels, x->channel_mask);
      }
      fail_unless (split > 0 && split < s->len, "%s: no format change seen", what);
      a = fixture_take (samples_concat (s, 0, split), (GDestroyNotify) g_bytes_unref);
      b = fixture_take (samples_concat (s, split, s->len), (GDestroyNotify) g_bytes_unref);
      fail_unless (same_bytes (a, ref1, "first part"), "%s", what);
      fail_unless (same_bytes (b, ref2, "second part"), "%s", what);
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_raw_fixture_match_library)
{
  /* The project's raw-frame fixture as a demuxer delivers it: one frame per
   * buffer (sizes from stereo_44100.raw.sizes), caps with the 5-byte
   * codec_data of stereo_44100.raw.asc. The element gives aacdec's PCM for
   * the same bytes and AudioSpecificConfig. */
  Input *raw = input_fixture ("stereo_44100.raw", 0);
  GBytes *asc = input_fixture ("stereo_44100.raw.asc", 0)->bytes;
  GBytes *sizes = input_fixture ("stereo_44100.raw.sizes", 0)->bytes;
  gchar *asc_hex = fixture_take (g_strstrip (g_strndup (g_bytes_get_data (asc, NULL),
              g_bytes_get_size (asc))), g_free);
  gchar **lines = fixture_take (g_strsplit (g_bytes_get_data (sizes, NULL), "\n", -1),
      (GDestroyNotify) g_strfreev);
  GstHarness *h = harness_with_caps (fixture_printf ("audio/mpeg,mpegversion=4,"
          "stream-format=raw,framed=true,codec_data=(buffer)%s", asc_hex));
  gchar *out = fixture_take (work_path ("raw-aacdec.pcm"), g_free);
  gchar *argv[] = { (gchar *) g_getenv ("AACD_AACDEC"), (gchar *) "-q", (gchar *) "--library",
    (gchar *) g_getenv ("AACD_LIB"), (gchar *) "--asc", asc_hex, (gchar *) "-f",
    (gchar *) "s16le", (gchar *) "-o", out, raw->path, NULL
  };
  gsize at = 0;
  gint status = 0;
  GBytes *pcm;

  for (guint i = 0; lines[i] != NULL; i++) {
    gsize n = (gsize) g_ascii_strtoull (lines[i], NULL, 10);
    if (n == 0)
      continue;
    fail_unless (at + n <= g_bytes_get_size (raw->bytes));
    fail_unless_equals_int (gst_harness_push (h, slice (raw->bytes, at, n)), GST_FLOW_OK);
    at += n;
  }
  fail_unless_equals_uint64 (at, g_bytes_get_size (raw->bytes));
  fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
  pcm = harness_pull_all (h);
  fail_unless (g_bytes_get_size (pcm) > 0);
  fail_unless (g_spawn_sync (NULL, argv, NULL, G_SPAWN_DEFAULT, NULL, NULL, NULL, NULL,
          &status, NULL) && g_spawn_check_wait_status (status, NULL), "aacdec failed");
  fail_unless (same_bytes (pcm, input_path (out, 0)->bytes, "raw fixture vs aacdec"));
}

GST_END_TEST;

GST_START_TEST (test_caps_negotiation)
{
  /* Framed ADTS, raw with codec_data and raw with only rate and channels
   * all negotiate S16 native-endian interleaved output with the stream's
   * rate, channels and positions, and give the library's PCM. */
  static const struct
  {
    const gchar *name;
    guint rate, channels;
    guint64 mask;
  } cases[] = {
    {"stereo44.aac", 44100, 2, 0x3},
    {"mono22.aac", 22050, 1, 0},
    {"surround51.aac", 48000, 6, 0x3F},
  };
  for (guint i = 0; i < G_N_ELEMENTS (cases); i++) {
    Input *in = input_stream (cases[i].name, INPUT_FRAMES | INPUT_REF_GST_ORDER);
    GBytes *asc = fixture_take (adts_codec_data (&g_array_index (in->frames, AdtsFrame, 0)),
        (GDestroyNotify) g_bytes_unref);
    const guint8 *cd = g_bytes_get_data (asc, NULL);
    const gchar *caps[3];

    caps[0] = "audio/mpeg,mpegversion=4,stream-format=adts,framed=true";
    caps[1] = fixture_printf ("audio/mpeg,mpegversion=4,stream-format=raw,framed=true,"
        "codec_data=(buffer)%02x%02x", cd[0], cd[1]);
    caps[2] = fixture_printf ("audio/mpeg,mpegversion=4,stream-format=raw,rate=%u,channels=%u",
        cases[i].rate, cases[i].channels);
    for (guint k = 0; k < 3; k++) {
      GstHarness *h = harness_with_caps (caps[k]);
      GstCaps *out;
      GstAudioInfo info;
      guint64 mask = 0;

      for (guint j = 0; j < in->frames->len; j++) {
        GstBuffer *b = input_frames_buffer (in, j, j, k != 0);
        GST_BUFFER_PTS (b) = gst_util_uint64_scale (j * 1024, GST_SECOND, cases[i].rate);
        fail_unless_equals_int (gst_harness_push (h, b), GST_FLOW_OK);
      }
      fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
      out = fixture_take (gst_pad_get_current_caps (h->sinkpad), (GDestroyNotify) gst_caps_unref);
      fail_unless (out != NULL, "%s: no output caps", caps[k]);
      fail_unless (gst_audio_info_from_caps (&info, out));
      fail_unless_equals_int (GST_AUDIO_INFO_FORMAT (&info), GST_AUDIO_FORMAT_S16);
      fail_unless_equals_int (GST_AUDIO_INFO_LAYOUT (&info), GST_AUDIO_LAYOUT_INTERLEAVED);
      fail_unless_equals_int (GST_AUDIO_INFO_RATE (&info), cases[i].rate);
      fail_unless_equals_int (GST_AUDIO_INFO_CHANNELS (&info), cases[i].channels);
      fail_unless_equals_string (gst_structure_get_string (gst_caps_get_structure (out, 0),
              "format"), G_BYTE_ORDER == G_LITTLE_ENDIAN ? "S16LE" : "S16BE");
      if (cases[i].channels > 1)
        fail_unless (gst_audio_channel_positions_to_mask (info.position, info.channels, TRUE, &mask));
      fail_unless_equals_uint64 (mask, cases[i].mask);
      fail_unless (same_bytes (harness_pull_all (h), in->ref, caps[k]), "%s: %s", cases[i].name,
          caps[k]);
    }
  }
}

GST_END_TEST;

GST_START_TEST (test_drain_at_eos)
{
  /* Unframed ADTS in small buffers: the library holds back what does not
   * yet reach its staging size, and only EOS (null input until the end of
   * its data) brings out the last frames, exactly the library's PCM. */
  Input *in = input_stream ("stereo44.aac", INPUT_REF);
  GstHarness *h = harness_with_caps ("audio/mpeg,mpegversion=4,stream-format=adts,framed=false");
  gsize len = g_bytes_get_size (in->bytes), before;
  GBytes *head, *tail;
  GByteArray *all = g_byte_array_new ();

  for (gsize off = 0; off < len; off += 1000) {
    GstBuffer *b = slice (in->bytes, off, MIN ((gsize) 1000, len - off));
    if (off == 0)
      GST_BUFFER_PTS (b) = 0;
    fail_unless_equals_int (gst_harness_push (h, b), GST_FLOW_OK);
  }
  head = harness_pull_all (h);
  before = g_bytes_get_size (head);
  fail_unless (before > 0 && before < g_bytes_get_size (in->ref),
      "%" G_GSIZE_FORMAT " of %" G_GSIZE_FORMAT " bytes before EOS", before,
      g_bytes_get_size (in->ref));
  fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
  tail = harness_pull_all (h);
  fail_unless (g_bytes_get_size (tail) > 0, "EOS drained nothing");
  g_byte_array_append (all, g_bytes_get_data (head, NULL), (guint) before);
  g_byte_array_append (all, g_bytes_get_data (tail, NULL), (guint) g_bytes_get_size (tail));
  fail_unless (same_bytes (fixture_take (g_byte_array_free_to_bytes (all),
              (GDestroyNotify) g_bytes_unref), in->ref, "drained"));
}

GST_END_TEST;

/* Sends FLUSH_START on the first buffer that reaches the element, before
 * the element sees it: the buffer then decodes while the flush is on, and
 * its output caps meet a flushing pad. */
static GstPadProbeReturn
flush_on_first_buffer (GstPad * pad, GstPadProbeInfo * info, gpointer user)
{
  GstHarness *h = user;
  (void) pad;
  (void) info;
  fail_unless (gst_pad_push_event (h->srcpad, gst_event_new_flush_start ()));
  return GST_PAD_PROBE_REMOVE;
}

GST_START_TEST (test_flush_during_negotiation)
{
  /* A flush while the element negotiates an output format (upstream
   * flushing as a seek does, or an application's flush): the buffer ends
   * with GST_FLOW_FLUSHING, which every element takes as a flush, not with
   * a negotiation error, which stops the pipeline. After the flush the
   * element negotiates again and the stream decodes whole, as the
   * library's own decode, its buffers timed at the stream's rate: also
   * when the format that met the flush was another one (a 48 kHz frame
   * after 44.1 kHz had been negotiated), which the base class would
   * otherwise keep timing by. */
  static const gchar *const flushed[] = { "stereo_44100.aac", "stereo_48000.aac" };
  Input *in = input_fixture ("stereo_44100.aac", INPUT_FRAMES | INPUT_REF);
  guint rate = in->rate, channels = in->channels;

  for (guint c = 0; c < G_N_ELEMENTS (flushed); c++) {
    Input *other = input_fixture (flushed[c], INPUT_FRAMES);
    GstHarness *h = harness_with_caps ("audio/mpeg,mpegversion=4,stream-format=adts,framed=true");
    GstPad *sink = fixture_take (gst_element_get_static_pad (h->element, "sink"),
        gst_object_unref);
    GByteArray *all = g_byte_array_new ();
    GstSegment seg;
    GstBuffer *b;

    if (c > 0) {
      fail_unless_equals_int (gst_harness_push (h, input_frames_buffer (in, 0, 0, FALSE)),
          GST_FLOW_OK);
      harness_pull_all (h);
    }
    gst_pad_add_probe (sink, GST_PAD_PROBE_TYPE_BUFFER, flush_on_first_buffer, h, NULL);
    fail_unless_equals_int (gst_harness_push (h, input_frames_buffer (other, 0, 0, FALSE)),
        GST_FLOW_FLUSHING);
    fail_unless (gst_harness_push_event (h, gst_event_new_flush_stop (TRUE)));
    gst_segment_init (&seg, GST_FORMAT_TIME);
    fail_unless (gst_harness_push_event (h, gst_event_new_segment (&seg)));
    for (guint i = 0; i < in->frames->len; i++) {
      b = input_frames_buffer (in, i, i, FALSE);
      GST_BUFFER_PTS (b) = gst_util_uint64_scale (i * 1024, GST_SECOND, rate);
      fail_unless_equals_int (gst_harness_push (h, b), GST_FLOW_OK);
    }
    fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
    while ((b = gst_harness_try_pull (h)) != NULL) {
      GstMapInfo map;
      GstClockTime want;
      gst_buffer_map (b, &map, GST_MAP_READ);
      want = gst_util_uint64_scale_round (map.size / (2 * channels), GST_SECOND, rate);
      fail_unless (GST_BUFFER_DURATION (b) + 1 >= want && GST_BUFFER_DURATION (b) <= want + 1,
          "%s: a buffer of %u bytes lasts %" GST_TIME_FORMAT, flushed[c], (guint) map.size,
          GST_TIME_ARGS (GST_BUFFER_DURATION (b)));
      g_byte_array_append (all, map.data, (guint) map.size);
      gst_buffer_unmap (b, &map);
      gst_buffer_unref (b);
    }
    fail_unless (same_bytes (fixture_take (g_byte_array_free_to_bytes (all),
                (GDestroyNotify) g_bytes_unref), in->ref, flushed[c]));
  }
}

GST_END_TEST;

GST_START_TEST (test_flush_resets)
{
  /* Half a frame, a flush, then the whole stream from its start: the
   * stale bytes are gone and the output is the library's PCM of the stream. */
  Input *in = input_stream ("stereo44.aac", INPUT_FRAMES | INPUT_REF);
  GstHarness *h = harness_with_caps ("audio/mpeg,mpegversion=4,stream-format=adts,framed=false");
  AdtsFrame *f5 = &g_array_index (in->frames, AdtsFrame, 5);
  GstSegment seg;

  fail_unless_equals_int (gst_harness_push (h, slice (in->bytes, f5->offset, f5->length / 2)),
      GST_FLOW_OK);
  fail_unless (gst_harness_push_event (h, gst_event_new_flush_start ()));
  fail_unless (gst_harness_push_event (h, gst_event_new_flush_stop (TRUE)));
  gst_segment_init (&seg, GST_FORMAT_TIME);
  fail_unless (gst_harness_push_event (h, gst_event_new_segment (&seg)));
  harness_pull_all (h);
  fail_unless_equals_int (gst_harness_push (h, slice (in->bytes, 0, g_bytes_get_size (in->bytes))),
      GST_FLOW_OK);
  fail_unless (gst_harness_push_event (h, gst_event_new_eos ()));
  fail_unless (same_bytes (harness_pull_all (h), in->ref, "after flush"));
}

GST_END_TEST;

/* stereo44.aac with every header's profile set to 0 (AAC Main), written
 * to the work directory. */
static Input *
main_profile_stream (void)
{
  Input *lc = input_stream ("stereo44.aac", INPUT_FRAMES);
  gchar *out = fixture_take (work_path ("main-profile.aac"), g_free);
  gsize len;
  guint8 *p = g_memdup2 (g_bytes_get_data (lc->bytes, &len), g_bytes_get_size (lc->bytes));
  GBytes *stream;

  for (guint i = 0; i < lc->frames->len; i++)
    p[g_array_index (lc->frames, AdtsFrame, i).offset + 2] &= 0x3F;
  stream = g_bytes_new_take (p, len);
  write_file (out, stream);
  g_bytes_unref (stream);
  return input_path (out, INPUT_FRAMES);
}

/* Whether an error text names the refusal's cause, a Main-profile
 * header, and the library's status, and no core error that is none. */
static gboolean
names_main_profile (const gchar * text, const gchar * status)
{
  return strstr (text, "AAC Main profile") != NULL && strstr (text, status) != NULL
      && strstr (text, "AACD_ERROR_NO_ERROR") == NULL;
}

/* Counts the ERROR messages on a bus, checking that each names the
 * refusal's cause and the library's status. */
static guint
count_refusals (GstBus * bus)
{
  const gchar *message;
  guint errors = 0;
  while (pop_error (bus, &message, NULL)) {
    fail_unless (names_main_profile (message, "STATUS_UNSUPPORTED_PROFILE"), "%s", message);
    errors++;
  }
  return errors;
}

GST_START_TEST (test_refused_stream_one_error)
{
  /* Main-profile frames behind caps that do not say so: the library
   * refuses the stream, and whatever max-errors says, decoding stops at
   * the first frame with one error that names the cause (the profile) and
   * the library's status (the first on the bus; no second one at the drain or at
   * EOS), and no PCM. Unframed in a pipeline (appsrc in 1500-byte
   * buffers) and framed in a harness. */
  static const gint max_errors[] = { -1, 0, 10 };
  Input *in = main_profile_stream ();

  for (guint i = 0; i < G_N_ELEMENTS (max_errors); i++) {
    Run *run = run_fed_desc (fixture_printf ("appsrc name=src format=time caps=\"audio/mpeg,"
            "mpegversion=4,stream-format=adts,framed=false\" ! aacddec max-errors=%d ! "
            "appsink name=sink", max_errors[i]), in->bytes, 1500);
    GstHarness *h = harness_with_caps ("audio/mpeg,mpegversion=4,stream-format=adts,framed=true");
    GstBus *bus = harness_bus (h);
    GstFlowReturn ret = GST_FLOW_OK;
    guint pushed = 0;

    fail_unless (run->r.error && !run->r.timed_out, "max-errors %d: no error", max_errors[i]);
    fail_unless (names_main_profile (run->r.error_text, "STATUS_UNSUPPORTED_PROFILE"), "%s",
        run->r.error_text);
    /* The source then stops with GStreamer's generic flow error, which
     * every element posts that stops on a downstream failure. */
    fail_unless_equals_int (run->r.decoder_errors, 1);
    fail_unless_equals_int (run->samples->len, 0);

    g_object_set (h->element, "max-errors", max_errors[i], NULL);
    for (; pushed < in->frames->len && ret == GST_FLOW_OK; pushed++)
      ret = gst_harness_push (h, input_frames_buffer (in, pushed, pushed, FALSE));
    fail_unless_equals_int (ret, GST_FLOW_ERROR);
    fail_unless_equals_int (pushed, 1);
    fail_unless_equals_int (gst_harness_buffers_received (h), 0);
    fail_unless_equals_int (count_refusals (bus), 1);
  }
}

GST_END_TEST;

GST_START_TEST (test_damaged_mp4_costs_its_frames_only)
{
  /* 300 random bytes in the middle of an MP4's audio: the element, fed by
   * qtdemux one frame a buffer, gives exactly what aacdec gives for the same
   * file (the same frames, the same PCM), and keeps playing with the
   * default max-errors. */
  Input *in = input_stream ("stereo44.m4a", 0);
  gchar *out = fixture_take (work_path ("damaged.m4a"), g_free);
  gsize len = g_bytes_get_size (in->bytes);
  guint8 *p = g_memdup2 (g_bytes_get_data (in->bytes, NULL), len);
  GRand *rand = fixture_take (g_rand_new_with_seed (5), (GDestroyNotify) g_rand_free);
  gsize at = len * 2 / 5;
  GBytes *file, *want;
  Run *run;

  for (gsize k = at; k < at + 300; k++)
    p[k] = (guint8) g_rand_int (rand);
  file = fixture_take (g_bytes_new_take (p, len), (GDestroyNotify) g_bytes_unref);
  write_file (out, file);
  run = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! qtdemux ! aacddec ! "
      "appsink name=sink", out);
  fail_unless (run->r.eos && !run->r.error, "%s", GST_STR_NULL (run->r.error_text));
  want = fixture_take (aacdec_pcm (out), (GDestroyNotify) g_bytes_unref);
  fail_unless (g_bytes_get_size (want) > 0);
  g_print ("damaged MP4: element %" G_GSIZE_FORMAT " samples, aacdec %" G_GSIZE_FORMAT "\n",
      g_bytes_get_size (run->pcm) / 4, g_bytes_get_size (want) / 4);
  fail_unless (same_bytes (run->pcm, want, "damaged MP4, element vs aacdec"));
}

GST_END_TEST;

GST_START_TEST (test_corrupted_streams)
{
  /* Raw frames whose payload is noise: the core fails them, failures count
   * against max-errors (3 in a row are let through, a 4th stops the flow)
   * and the message names the core's error. ADTS frames with noise
   * payloads must not crash or hang the pipeline. */
  Input *in = input_stream ("stereo44.aac", INPUT_FRAMES);
  GBytes *asc = fixture_take (adts_codec_data (&g_array_index (in->frames, AdtsFrame, 0)),
      (GDestroyNotify) g_bytes_unref);
  const guint8 *a = g_bytes_get_data (asc, NULL);
  GstHarness *h = harness_with_caps (fixture_printf ("audio/mpeg,mpegversion=4,"
          "stream-format=raw,framed=true,codec_data=(buffer)%02x%02x", a[0], a[1]));
  GstBus *bus = harness_bus (h);
  GRand *rand = fixture_take (g_rand_new_with_seed (7), (GDestroyNotify) g_rand_free);
  gsize len = g_bytes_get_size (in->bytes);
  guint8 *noisy = fixture_take (g_memdup2 (g_bytes_get_data (in->bytes, NULL), len), g_free);
  gchar *out = fixture_take (work_path ("noisy.aac"), g_free);
  GstFlowReturn ret = GST_FLOW_OK;
  guint pushed = 0;
  const gchar *message, *dbg;
  RunResult r;

  for (guint i = 0; i < in->frames->len; i++) {
    AdtsFrame *f = &g_array_index (in->frames, AdtsFrame, i);
    for (gsize k = f->offset + f->header; k < f->offset + f->length; k++)
      noisy[k] = (guint8) g_rand_int (rand);
  }
  g_object_set (h->element, "max-errors", 3, NULL);
  for (guint i = 0; i < in->frames->len && ret == GST_FLOW_OK; i++) {
    AdtsFrame *f = &g_array_index (in->frames, AdtsFrame, i);
    GstBuffer *b = gst_buffer_new_memdup (noisy + f->offset + f->header, f->length - f->header);
    ret = gst_harness_push (h, b);
    pushed++;
  }
  /* The shared loop counts failed frames (a damaged frame that the
   * library walks through and partly decodes may count more than once);
   * past three in a row the flow stops. */
  fail_unless_equals_int (ret, GST_FLOW_ERROR);
  fail_unless (pushed < in->frames->len, "the flow never stopped");
  fail_unless (pop_error (bus, &message, &dbg));
  fail_unless (dbg != NULL && strstr (dbg, "core error AAC") != NULL, "%s", dbg);
  fail_unless (strstr (message, "AAC") != NULL && strstr (message, "_ERROR_") != NULL,
      "message '%s' does not name the core's error", message);

  write_file (out, fixture_take (g_bytes_new (noisy, len), (GDestroyNotify) g_bytes_unref));
  r = run_pipeline (fixture_printf ("filesrc location=\"%s\" ! aacparse ! aacddec ! fakesink",
          out), 30);
  fail_unless (!r.timed_out && (r.eos || r.error), "noisy ADTS did not end");
  run_result_clear (&r);
}

GST_END_TEST;

static Suite *
basic_suite (void)
{
  Suite *s = suite_create ("aacddec-basic");
  TCase *tc = tcase_create ("basic");
  suite_add_tcase (s, tc);
  tcase_add_checked_fixture (tc, fixture_setup, fixture_teardown);
  tcase_add_test (tc, test_missing_library_fails_cleanly);
  tcase_add_test (tc, test_library_property_reports_loaded_file);
  tcase_add_test (tc, test_channel_tables_match_core_order);
  tcase_add_test (tc, test_core_layouts_as_positions);
  tcase_add_test (tc, test_accept_caps);
  tcase_add_test (tc, test_refusal_names_the_cause);
  tcase_add_test (tc, test_verdict_follows_status_and_progress);
  return s;
}

GST_START_TEST (test_refused_adif_header_one_error)
{
  /* An ADIF stream whose header the library refuses (Main profile, a side
   * channel in its PCE, 7350 Hz): aacparse states no profile for ADIF, so
   * the caps let it through; the element then ends it with one error that
   * names the refused field and the library's status, not with the base
   * class's "no valid frames". */
  gchar *in = fixture_take (g_build_filename (g_getenv ("AACD_FIXTURES"),
          "adif_refused_main.adif", NULL), g_free);
  Run *run = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! aacparse ! aacddec ! "
      "appsink name=sink", in);

  fail_unless (run->r.error && !run->r.timed_out, "no error");
  fail_unless (names_main_profile (run->r.error_text, "STATUS_BAD_PARAMETER"), "%s",
      run->r.error_text);
  fail_unless_equals_int (run->r.decoder_errors, 1);
  fail_unless_equals_int (run->samples->len, 0);
}

GST_END_TEST;

GST_START_TEST (test_damaged_header_profile_costs_its_frame_only)
{
  /* A damaged ADTS stream in which one header reads as Main profile after
   * frames have decoded (aacparse renegotiates for it): that header costs
   * its frame, not the stream, and the element gives what aacdec gives. */
  gchar *in = fixture_take (g_build_filename (g_getenv ("AACD_FIXTURES"), "corrupt_any.aac",
          NULL), g_free);
  Run *run = run_collect (GST_CLOCK_TIME_NONE, "filesrc location=\"%s\" ! aacparse ! aacddec ! "
      "appsink name=sink", in);
  GBytes *want;

  fail_unless (run->r.eos && !run->r.error, "%s", GST_STR_NULL (run->r.error_text));
  want = fixture_take (aacdec_pcm (in), (GDestroyNotify) g_bytes_unref);
  fail_unless (g_bytes_get_size (want) > 0);
  fail_unless (same_bytes (run->pcm, want, "damaged headers, element vs aacdec"));
}

GST_END_TEST;

static Suite *
decode_suite (void)
{
  Suite *s = suite_create ("aacddec-decode");
  TCase *tc = tcase_create ("decode");
  suite_add_tcase (s, tc);
  tcase_add_checked_fixture (tc, fixture_setup, fixture_teardown);
  tcase_set_timeout (tc, 120);
  tcase_add_test (tc, test_adts_pipelines_match_library);
  if (g_getenv ("AACD_FIXTURES") != NULL) {
    tcase_add_test (tc, test_adts_fixtures_match_library);
    if (g_getenv ("AACD_AACDEC") != NULL)
      tcase_add_test (tc, test_raw_fixture_match_library);
    tcase_add_test (tc, test_adif_fixtures_match_library);
    tcase_add_test (tc, test_refused_adif_header_one_error);
  }
  tcase_add_test (tc, test_surround_channel_positions);
  tcase_add_test (tc, test_m4a_matches_adts);
  tcase_add_test (tc, test_timestamps_and_durations);
  tcase_add_test (tc, test_timestamp_gap_kept);
  tcase_add_test (tc, test_ts_jump_as_avdec);
  tcase_add_test (tc, test_seek_resumes);
  tcase_add_test (tc, test_accurate_seek_starts_at_target);
  tcase_add_test (tc, test_format_change_new_caps_first);
  tcase_add_test (tc, test_caps_negotiation);
  tcase_add_test (tc, test_drain_at_eos);
  tcase_add_test (tc, test_flush_resets);
  tcase_add_test (tc, test_flush_during_negotiation);
  tcase_add_test (tc, test_refused_stream_one_error);
  tcase_add_test (tc, test_corrupted_streams);
  if (g_getenv ("AACD_AACDEC") != NULL) {
    tcase_add_test (tc, test_damaged_mp4_costs_its_frames_only);
    if (g_getenv ("AACD_FIXTURES") != NULL)
      tcase_add_test (tc, test_damaged_header_profile_costs_its_frame_only);
  }
  return s;
}

int
main (int argc, char **argv)
{
  Suite *s;
  SRunner *sr;
  int failed;
  const gchar *which = argc > 1 ? argv[1] : "basic";

  if (g_strcmp0 (which, "decode") == 0 && g_strcmp0 (g_getenv ("AACD_HAVE_CORE"), "1") != 0) {
    g_print ("the stand-in AAC core is not built: decoding tests skipped\n");
    return SKIP_CODE;
  }
  gst_check_init (&argc, &argv);
  s = g_strcmp0 (which, "decode") == 0 ? decode_suite () : basic_suite ();
  sr = srunner_create (s);
  srunner_run_all (sr, CK_NORMAL);
  failed = srunner_ntests_failed (sr);
  srunner_free (sr);
  return failed == 0 ? 0 : 1;
}
