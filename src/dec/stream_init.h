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

/* STATUS_OK (initialized set), STATUS_SETUP_ERROR, STATUS_NO_MEMORY,
 * STATUS_INIT_ERROR or STATUS_BAD_PARAMETER. */
StatusCode initAACDec(struct DecoderInstance *inst);

/* The raw stream parameters: when the sampling index or the channel
 * configuration is still -1, both come from inst->sample_rate and
 * inst->channels (index 13 for an unmatched rate). Returns 0. */
int32_t get_samplerate_channel(struct DecoderInstance *inst, CoreConfig *config);

#ifdef __cplusplus
}
#endif

#endif /* AACD_STREAM_INIT_H */
