// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The stages of one AACDecFrameDecode call, in the order a call reaches
 * them. Each stage returns STATUS_OK to let the call go on, or the status
 * that ends the call. "Consume" always means: move the front of the staged
 * bytes forward and count the bytes in consumed_bytes, never more than is
 * staged.
 */
#ifndef AACD_DECODE_STEPS_H
#define AACD_DECODE_STEPS_H

#include "instance.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the front of the staged bytes stood, with the call's count then. */
typedef struct StagingMark {
    uint32_t read_offset;
    uint32_t data_length;
    uint32_t consumed_bytes;
} StagingMark;

StagingMark aacd_decode_mark(const DecoderInstance *inst);

/* Gives back, uncounted, every byte consumed since the mark: they are still
 * in place, since nothing is staged between the two. */
void aacd_decode_give_back(DecoderInstance *inst, const StagingMark *mark);

/* Consumes min(n, data_length) staged bytes and counts them. */
void aacd_decode_consume(DecoderInstance *inst, uint32_t n);

/* Consumes every staged byte: what a drain can never turn into a frame. */
void aacd_decode_drop_staged(DecoderInstance *inst);

/* Consumes the bytes the core reports as used (bits_consumed / 8): at
 * least one for a raw or ADIF frame; for an ADTS frame, whose header was
 * consumed before the core was called, none when the core reports none. */
void aacd_decode_consume_core_used(DecoderInstance *inst);

/* Records `taken` bytes just staged from the host's buffer; a buffer
 * staged from its offset 0 with framed input is a new frame, and where its
 * bytes begin is kept while it is staged (up to AACD_MAX_BUFFER_STARTS
 * buffers; behind that many, a buffer's start is not kept and it shares the
 * fate of the one before it). */
void aacd_decode_note_staged(DecoderInstance *inst, int new_buffer, uint32_t taken);

/* Staged bytes from the front up to the first byte of the next staged host
 * buffer of framed input; every staged byte when none follows. */
uint32_t aacd_decode_rest_of_buffer(const DecoderInstance *inst);

/* Codec data announced by size alone and not yet captured. */
int aacd_decode_wants_codec_data(const DecoderInstance *inst);

/* Copies codec_data.size bytes from the start of the host's buffer into a
 * block of the instance's own and advances the host's offset past them.
 * STATUS_OK; STATUS_BAD_PARAMETER (null or short input: nothing captured,
 * offset unchanged); STATUS_NO_MEMORY. (A drain call never gets here: it
 * ends the stream, or drops what is staged, before a capture.) */
StatusCode aacd_decode_capture_codec_data(DecoderInstance *inst, const uint8_t *input,
                                     uint32_t input_length, uint32_t *input_offset);

/* The decode preamble (initialized 0): skips leading ID3v2 tags, then runs
 * core set-up (initAACDec). STATUS_NEED_MORE_DATA while a tag is being
 * skipped or its header is not all staged (with input), or while an
 * automatic detection (or an ADIF header) has too few bytes to look at
 * (with input; the core is not set up yet), else the status
 * of initAACDec; after STATUS_SETUP_ERROR or STATUS_INIT_ERROR the staged
 * bytes are consumed. A refused ADIF header (STATUS_BAD_PARAMETER) marks the
 * stream refused: every staged byte is consumed, now and on each later
 * call, until a reset or a new stream format. */
StatusCode aacd_decode_preamble(DecoderInstance *inst, int draining);

/* ADTS framing (is_adts 1): finds and reads the next header, consumes it
 * and the bytes before it when its whole frame is staged. When no header
 * is found, a stream configured as ADTS or confirmed by a decoded frame
 * drops what cannot hold one (STATUS_STREAM_ERROR); an auto-detected,
 * unconfirmed stream switches to raw frames. While draining, staged bytes
 * that can never complete a frame are dropped and STATUS_END_OF_STREAM is
 * returned. */
StatusCode aacd_decode_adts_frame(DecoderInstance *inst, int draining);

#ifdef __cplusplus
}
#endif

#endif /* AACD_DECODE_STEPS_H */
