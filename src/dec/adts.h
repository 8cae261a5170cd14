// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * ADTS transport: the sync search over the staged bytes and the header
 * reader that fills BlockParams for the core before each frame.
 */
#ifndef AACD_ADTS_H
#define AACD_ADTS_H

#include "aacd_core.h"
#include "buf/staging_buffer.h"
#include "bit_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The fixed start of every ADTS header at p (two bytes): the sync word
 * 0xFFF and layer 0; the ID and protection bits may be anything. */
static inline int adts_sync_at(const uint8_t *p)
{
    return p[0] == 0xFF && (p[1] & 0xF6) == 0xF0;
}

/* The sampling index of the ADTS header at p (three bytes). */
static inline uint32_t adts_sampling_index(const uint8_t *p)
{
    return (p[2] >> 2) & 0xFu;
}

/* Moves the front of the staging buffer to the first ADTS sync pattern:
 * a 0xFF followed, inside the staged bytes, by a byte whose four high bits
 * are set. The bytes passed over are consumed (read_offset, data_length)
 * and added to *consumed_bytes; when there is no pattern every staged
 * byte is. 0 when one was found, -1 when none. */
int32_t seek_sync(StagingBuffer *staging, uint32_t *consumed_bytes);

/* Searches from the reader for the next acceptable ADTS header and writes
 * it into params (pce_count, channel_config, sample_rate_index,
 * stream_flag, bitrate 0, buffer_fullness x 32, protection_absent, crc,
 * payload_length = frame_length - 7 or - 9; pce_list is not touched).
 *
 * Before the call: the reader started on the staged_length staged bytes,
 * bits_read 0.
 * 0 on success: the reader stands byte-aligned past the header and
 * bits_read / 8 is the byte count from the front to the end of the header,
 * skipped bytes included. A header found at the very end of the staged
 * bytes is read on through zero bits, so that count may exceed what is
 * staged, and payload_length is negative when frame_length is below the
 * header's own size: the caller checks both.
 * -1 when no acceptable header starts within the first 36864 bits (or the
 * staged bits); params is then unchanged.
 *
 * Candidates with layer != 0, sampling index > 11 or frame_length > 4608
 * are rejected and the search goes on after their last field read.
 * *profile_unsupported tells whether the header found has a profile other
 * than 1 (AAC LC); each header found sets it afresh, so one damaged header
 * does not refuse the LC headers after it. A rejected candidate clears it. */
int32_t get_adts_header(BitReader *reader, int32_t *bits_read, uint32_t staged_length,
                        uint32_t *profile_unsupported, BlockParams *params);

/* The usual case without a reader: a valid header (as get_adts_header
 * accepts) starting at data[0] and held whole by the `length` bytes is
 * written into params and *profile_unsupported as get_adts_header writes
 * them; returns its size in bytes (7, or 9 with a CRC). 0, with nothing
 * changed, for anything else: the caller then runs the search. */
uint32_t aacd_adts_header_at(const uint8_t *data, uint32_t length, uint32_t *profile_unsupported,
                        BlockParams *params);

/* The fixed fields of an ADTS header without a CRC (bytes 1 and 2, and the
 * channel configuration's last bits in byte 3) as a key, with the values
 * they give: every header of a stream has the same, only the frame's own
 * fields (length, fullness, copyright bits) change. valid 0: no key. */
typedef struct AdtsUsualKey {
    uint8_t byte1, byte2, byte3_high;
    uint8_t valid;
    int32_t channel_config;
    int32_t sample_rate_index;
} AdtsUsualKey;

/* Keeps the key of the AAC LC header without a CRC at data[0] (one that
 * aacd_adts_header_at has just accepted); any other header clears the key. */
void aacd_adts_usual_keep(AdtsUsualKey *key, const uint8_t *data);

/* aacd_adts_header_at for a header whose fixed fields are the key's: the same
 * result and the same fields written, from the key and the frame's own
 * fields. 0, with nothing changed, when the header is not such a one. */
uint32_t aacd_adts_usual_header_at(const AdtsUsualKey *key, const uint8_t *data, uint32_t length,
                              uint32_t *profile_unsupported, BlockParams *params);

#ifdef __cplusplus
}
#endif

#endif /* AACD_ADTS_H */
