// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * Core set-up: the core's memory, configuration and initialisation, then
 * stream detection (dec/stream_detect.h), which it calls; unlike the decode
 * preamble (decode_preamble.cpp) it looks at no tags and never waits.
 *
 * Once per stream on the first staged bytes: the codec
 * data's parameters, the core's memory requests and blocks, output_bits
 * and block_params, core initialisation, then stream detection.
 */
#ifndef AACD_CORE_SETUP_H
#define AACD_CORE_SETUP_H

#include "instance.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The stream kind is decided on whatever is staged: the driver calls once
 * enough bytes for an automatic detection are staged, or while draining.
 * STATUS_OK (initialized set), STATUS_SETUP_ERROR (the core refused its
 * memory query, or asked for more than eight or a negative-size block),
 * STATUS_NO_MEMORY (a core block or the ADIF records), STATUS_INIT_ERROR
 * (the core's init; last_error holds its code) or STATUS_BAD_PARAMETER (an
 * ADIF header that cannot be read). A failed attempt returns the core
 * blocks it obtained, so that the next decode call can simply retry. */
StatusCode initAACDec(DecoderInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* AACD_CORE_SETUP_H */
