/*
 * Stream initialisation, once per stream on the first staged bytes: the
 * core's memory requests and blocks, output_bits and block_params, core
 * initialisation, then the stream kind (ADTS, ADIF or raw) by
 * configuration or by detection.
 */
#ifndef AACD_STREAM_INIT_H
#define AACD_STREAM_INIT_H

#include "aacd_core.h"
#include "aacd_host.h"

struct DecoderInstance;

#ifdef __cplusplus
extern "C" {
#endif

/* STATUS_OK (initialized set), STATUS_SETUP_ERROR (the core refused its
 * memory query, or asked for more than eight or a negative-size block),
 * STATUS_NO_MEMORY (a core block or the ADIF records), STATUS_INIT_ERROR
 * (the core's init; last_error holds its code) or STATUS_BAD_PARAMETER (an
 * ADIF header that cannot be read). A failed attempt returns the core
 * blocks it obtained, so that the next decode call can simply retry. */
StatusCode initAACDec(struct DecoderInstance *inst);

/* The raw stream parameters: when the sampling index or the channel
 * configuration is still -1, both come from inst->sample_rate and
 * inst->channels (index 13 for an unmatched rate). Returns 0. */
int32_t get_samplerate_channel(struct DecoderInstance *inst, CoreConfig *config);

/* Takes the stream as raw frames: is_raw set (is_adts cleared), the
 * sampling index and channel configuration completed by
 * get_samplerate_channel, the raw stream parameters written into
 * block_params and the core's aux word cleared. Consumes nothing. */
void stream_set_raw(struct DecoderInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* AACD_STREAM_INIT_H */
