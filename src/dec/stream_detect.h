// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Stream detection: which kind of stream the staged bytes are; unlike core
 * set-up (wrap/core_setup.h) it never calls the core, and unlike the decode
 * preamble (wrap/decode_preamble.cpp) it never waits for bytes.
 *
 * Once per stream on the first staged bytes after the core has been set up: the stream kind (ADTS, ADIF or raw) by
 * configuration or by a look at the bytes, and the raw stream parameters.
 * Works on the whole instance: the kind, the parameters and the staged
 * bytes are all its fields.
 */
#ifndef AACD_STREAM_DETECT_H
#define AACD_STREAM_DETECT_H

#include "aacd_core.h"
#include "aacd_host.h"

struct DecoderInstance;

#ifdef __cplusplus
extern "C" {
#endif

/* Decides the stream kind from stream_format, or, for STREAM_FORMAT_AUTO,
 * from the staged bytes: an ADIF header is read and consumed (counted in
 * consumed_bytes); with codec data set, the stream is ADTS only when an
 * ADTS header starts at the first staged byte and raw frames otherwise,
 * nothing consumed; without, bytes before an ADTS sync pattern are
 * consumed, and a stream without one is raw frames. An unknown format chooses no
 * kind. Expects bits_read zeroed. STATUS_OK, STATUS_NO_MEMORY (the ADIF
 * records) or STATUS_BAD_PARAMETER (an ADIF header that cannot be read);
 * a refused header leaves no memory behind. */
StatusCode aacd_detect_stream(struct DecoderInstance *inst);

/* The raw stream parameters: when the sampling index or the channel
 * configuration is still -1, both come from inst->sample_rate and
 * inst->channels (index 13 for an unmatched rate). Returns 0. */
int32_t get_samplerate_channel(struct DecoderInstance *inst, CoreConfig *config);

/* Takes the stream as raw frames: is_raw set (is_adts cleared), the
 * sampling index and channel configuration completed by
 * get_samplerate_channel, the raw stream parameters written into
 * block_params and the core's aux word cleared. Consumes nothing. */
void aacd_stream_set_raw(struct DecoderInstance *inst);

/* The channel count the stream states for its next frame before the core
 * decodes it: the channel configuration of the ADTS header just read (ADTS
 * streams) or of the codec data (raw frames), or the channels of the first
 * program of an ADIF header, the one the core decodes. 0 when nothing
 * states it: configuration 0 (a PCE inside the frames), raw frames
 * described by the host's channel parameter alone. The core may still
 * deliver more (parametric stereo makes two channels of one). */
uint32_t aacd_stream_stated_channels(const struct DecoderInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* AACD_STREAM_DETECT_H */
