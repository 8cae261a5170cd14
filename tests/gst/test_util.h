// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * test_util.h - helpers for the element's tests: test inputs, the reference
 * decode, ADTS frame walking, WAV reading and running real pipelines.
 *
 * Paths come from the environment that CTest sets:
 *   AACD_LIB      libaacd_wrap.so
 *   AACD_REF      the ref_decode program
 *   AACD_STREAMS  the directory make_streams.sh filled
 *   AACD_WORK     a scratch directory
 */
#ifndef AACD_GST_TEST_UTIL_H
#define AACD_GST_TEST_UTIL_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* $AACD_STREAMS/name, or $AACD_WORK/name; free with g_free. */
gchar *stream_path (const gchar * name);
gchar *work_path (const gchar * name);

/* The whole file; aborts the test when it cannot be read. */
GBytes *read_file (const gchar * path);
void write_file (const gchar * path, GBytes * data);

/* The library's own PCM for a file, decoded by ref_decode with unframed
 * input in chunks of `chunk` bytes; rate and channels of its last format. */
GBytes *reference_pcm (const gchar * path, gsize chunk, guint * rate, guint * channels);

/* The PCM of the project's aacdec tool (raw S16LE, channels in WAV order,
 * which is GStreamer's), or NULL when $AACD_AACDEC is not set (the tool is
 * not built). */
GBytes *aacdec_pcm (const gchar * path);

/* One ADTS frame inside a file's bytes. */
typedef struct AdtsFrame
{
  gsize offset;                 /* of the header */
  gsize length;                 /* whole frame, header included */
  gsize header;                 /* 7 or 9 */
  guint profile, sfi, channel_config;
} AdtsFrame;

/* The frames of an ADTS stream, in order (an array of AdtsFrame). */
GArray *adts_frames (GBytes * stream);
/* The AudioSpecificConfig that describes the frames of an ADTS stream. */
GBytes *adts_codec_data (const AdtsFrame * frame);

/* A WAV file as wavenc writes it. (wavenc 1.22 leaves the extensible
 * header's channel mask 0, so positions are checked on caps instead.) */
typedef struct WavInfo
{
  guint channels, rate, bits;
  GBytes *data;
} WavInfo;
gboolean read_wav (const gchar * path, WavInfo * wav);

/* How a pipeline ended. */
typedef struct RunResult
{
  gboolean eos;
  gboolean error;
  guint decoder_errors;         /* ERROR messages that aacddec posted */
  gboolean timed_out;
  gchar *error_text;            /* message and debug text of the error */
  guint warnings;
  GString *warning_text;
} RunResult;

/* Runs a gst_parse_launch description to EOS or error (at most timeout
 * seconds). */
RunResult run_pipeline (const gchar * description, guint timeout);
void run_result_clear (RunResult * r);

/* One buffer that reached an appsink, with the caps it came under. */
typedef struct Sample
{
  GstClockTime pts, duration;
  guint rate, channels;
  guint64 channel_mask;
  GBytes *data;
} Sample;

/* Runs a description with an appsink named "sink" and collects what
 * reaches it; when seek_to is valid, prerolls, seeks there (flushing,
 * accurate) and collects only what follows. The array holds Samples;
 * result describes how the run ended. */
GArray *collect_samples (const gchar * description, GstClockTime seek_to, RunResult * result);
/* Feeds `feed` in buffers of `chunk` bytes (timestamp 0 on the first, none
 * on the others), from an appsrc with the given caps, to aacddec and an
 * appsink, and collects what comes out. */
GArray *collect_fed (const gchar * caps, GBytes * feed, gsize chunk, RunResult * result);
/* The same with a whole description of one's own, which has an appsrc
 * named "src" and an appsink named "sink". */
GArray *collect_fed_desc (const gchar * description, GBytes * feed, gsize chunk,
    RunResult * result);
void samples_free (GArray * samples);
/* All the samples' bytes, one after another. */
GBytes *samples_concat (GArray * samples, guint from, guint to);

/* True when a and b hold the same bytes; reports the first difference. */
gboolean same_bytes (GBytes * a, GBytes * b, const gchar * what);

/* Reorders interleaved S16 PCM: output channel i is input channel map[i]. */
GBytes *permute_channels (GBytes * pcm, guint channels, const guint * map);

G_END_DECLS

#endif /* AACD_GST_TEST_UTIL_H */
