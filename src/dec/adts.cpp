// SPDX-License-Identifier: LGPL-2.1-or-later
#include "adts.h"

#include <string.h>

// One header search gives up after this many bits (4608 bytes, the largest
// frame), so the work of a call is bounded whatever the input holds.
static const uint32_t kSearchLimitBits = 36864u;
static const uint32_t kMaxFrameLength = 4608u;
static const uint32_t kSyncWord = 0xFFFu;
static const uint32_t kVariableRateFullness = 0x7FFu;

extern "C" int32_t seek_sync(StagingBuffer *staging, uint32_t *consumed_bytes)
{
    uint32_t i = 0;
    bool found = false;
    // A pattern needs its second byte inside the staged data, so a 0xFF in
    // the last staged byte does not match. memchr jumps from one 0xFF to
    // the next, so junk is passed over at memory speed.
    const uint32_t n = staging->buffer != nullptr ? staging->data_length : 0u;
    const uint8_t *data = n != 0 ? staging_data(staging) : nullptr;
    while (i + 1 < n) {
        const void *ff = memchr(data + i, 0xFF, n - 1 - i);
        if (ff == nullptr)
            break;
        i = static_cast<uint32_t>(static_cast<const uint8_t *>(ff) - data);
        if ((data[i + 1] & 0xF0) == 0xF0) {
            found = true;
            break;
        }
        ++i;
    }
    if (!found)
        i = staging->data_length;
    *consumed_bytes += aacd_staging_consume(staging, i);
    return found ? 0 : -1;
}

// Reads n bits and adds them to the call's own count.
static inline uint32_t take(BitReader *reader, int32_t *bits_read, uint32_t *count, int32_t n)
{
    *count += static_cast<uint32_t>(n);
    return bs_read_bits(reader, bits_read, n);
}

// The width-bit field that starts offset bits below the top of a peek.
static inline uint32_t field(uint32_t peek, uint32_t offset, uint32_t width)
{
    return (peek >> (32 - offset - width)) & ((1u << width) - 1u);
}

// A valid header that `available` bytes at `h` hold whole, read straight
// from the bytes: its size (7 or 9), or 0 (nothing changed) when it is not.
static uint32_t header_from_bytes(const uint8_t *h, size_t available, uint32_t *profile_unsupported,
                                  BlockParams *params)
{
    if (available < 7)
        return 0;
    // Sync word and layer 0; sampling index and frame length in range.
    if (!adts_sync_at(h))
        return 0;
    const uint32_t protection_absent = h[1] & 1u;
    const uint32_t header_bytes = protection_absent != 0 ? 7 : 9;
    const uint32_t sampling_index = adts_sampling_index(h);
    const uint32_t frame_length = (static_cast<uint32_t>(h[3] & 3u) << 11) | (static_cast<uint32_t>(h[4]) << 3) |
                                  (h[5] >> 5);
    if (available < header_bytes || sampling_index > 11 || frame_length > kMaxFrameLength)
        return 0;
    *profile_unsupported = (h[2] >> 6) != 1 ? 1u : 0u;
    const uint32_t fullness = (static_cast<uint32_t>(h[5] & 0x1Fu) << 6) | (h[6] >> 2);
    params->pce_count = 0;
    params->channel_config = static_cast<int32_t>(((h[2] & 1u) << 2) | (h[3] >> 6));
    params->sample_rate_index = static_cast<int32_t>(sampling_index);
    params->stream_flag = fullness == kVariableRateFullness ? 1 : 0;
    params->bitrate = 0;
    params->buffer_fullness = static_cast<int32_t>(fullness << 5);
    params->protection_absent = static_cast<int32_t>(protection_absent);
    params->crc = protection_absent == 0 ? static_cast<int32_t>((static_cast<uint32_t>(h[7]) << 8) | h[8]) : 0;
    params->payload_length = static_cast<int32_t>(frame_length) - static_cast<int32_t>(header_bytes);
    return header_bytes;
}

// The usual case: the reader stands on a byte boundary at the start of a
// valid header that the staged bytes hold whole. The fields are taken from
// the bytes and the reader is started again behind the header. 0 when it
// was not that case (nothing is then changed) and the general search must
// run.
static int32_t header_in_place(BitReader *reader, int32_t *bits_read, uint32_t *profile_unsupported,
                               BlockParams *params)
{
    const int32_t held = 24 - reader->bit_pos; // bits loaded and not yet read
    if (held % 8 != 0)
        return 0;
    const uintptr_t at = reinterpret_cast<uintptr_t>(reader->next) - static_cast<uintptr_t>(held / 8);
    const uintptr_t end = reinterpret_cast<uintptr_t>(reader->end);
    if (at > end)
        return 0;
    const uint8_t *h = reinterpret_cast<const uint8_t *>(at);
    const uint32_t header_bytes = header_from_bytes(h, end - at, profile_unsupported, params);
    if (header_bytes == 0)
        return 0;
    *bits_read += static_cast<int32_t>(8 * header_bytes);
    bs_readinit(reader, h + header_bytes, static_cast<int32_t>(end - at - header_bytes));
    return 1;
}

extern "C" uint32_t aacd_adts_header_at(const uint8_t *data, uint32_t length, uint32_t *profile_unsupported,
                                   BlockParams *params)
{
    return data != nullptr ? header_from_bytes(data, length, profile_unsupported, params) : 0u;
}

extern "C" void aacd_adts_usual_keep(AdtsUsualKey *key, const uint8_t *h)
{
    // Only AAC LC without a CRC: the header the usual frame of a stream has.
    key->valid = 0;
    if (h == nullptr || (h[1] & 1u) == 0 || (h[2] >> 6) != 1)
        return;
    key->byte1 = h[1];
    key->byte2 = h[2];
    key->byte3_high = static_cast<uint8_t>(h[3] & 0xC0u);
    key->channel_config = static_cast<int32_t>(((h[2] & 1u) << 2) | (h[3] >> 6));
    key->sample_rate_index = static_cast<int32_t>((h[2] >> 2) & 0xFu);
    key->valid = 1;
}

extern "C" uint32_t aacd_adts_usual_header_at(const AdtsUsualKey *key, const uint8_t *h, uint32_t length,
                                         uint32_t *profile_unsupported, BlockParams *params)
{
    if (key->valid == 0 || h == nullptr || length < 7 || h[0] != 0xFF || h[1] != key->byte1 ||
        h[2] != key->byte2 || (h[3] & 0xC0u) != key->byte3_high)
        return 0;
    const uint32_t frame_length = (static_cast<uint32_t>(h[3] & 3u) << 11) | (static_cast<uint32_t>(h[4]) << 3) |
                                  (h[5] >> 5);
    if (frame_length > kMaxFrameLength)
        return 0;
    // As header_from_bytes writes them for this header.
    const uint32_t fullness = (static_cast<uint32_t>(h[5] & 0x1Fu) << 6) | (h[6] >> 2);
    *profile_unsupported = 0;
    params->pce_count = 0;
    params->channel_config = key->channel_config;
    params->sample_rate_index = key->sample_rate_index;
    params->stream_flag = fullness == kVariableRateFullness ? 1 : 0;
    params->bitrate = 0;
    params->buffer_fullness = static_cast<int32_t>(fullness << 5);
    params->protection_absent = 1;
    params->crc = 0;
    params->payload_length = static_cast<int32_t>(frame_length) - 7;
    return 7;
}

// Otherwise the header is read in a few wide reads: the window that the reader holds
// (at least 24 bits after any read or align) is looked at first, so that a
// candidate is still rejected exactly where the field that fails it ends,
// and the search resumes where it would after reading field by field.
extern "C" int32_t get_adts_header(BitReader *reader, int32_t *bits_read, uint32_t staged_length,
                                   uint32_t *profile_unsupported, BlockParams *params)
{
    if (header_in_place(reader, bits_read, profile_unsupported, params))
        return 0;
    const uint64_t staged_bits = 8ull * staged_length;
    uint32_t count = 0;

    for (;;) {
        if (count > kSearchLimitBits)
            return -1;
        count += static_cast<uint32_t>(bs_byte_align(reader, bits_read));

        // The word holds the 12 bits that start at successive byte
        // boundaries: only a byte-aligned sync word is found. A sync word
        // right here (the usual case) is taken in one read.
        if ((bs_look_bits(reader) >> 20) == kSyncWord) {
            (void)take(reader, bits_read, &count, 12);
            if (count > kSearchLimitBits || count > staged_bits)
                return -1;
        } else {
            uint32_t word = take(reader, bits_read, &count, 4);
            while (word != kSyncWord) {
                word = ((word << 8) | take(reader, bits_read, &count, 8)) & 0xFFFu;
                if (count > kSearchLimitBits || count > staged_bits)
                    return -1;
            }
        }

        // ID 1, layer 2, protection_absent 1, profile 2, sampling index 4,
        // private bit 1, channel configuration 3, original/copy, home and
        // the two copyright id bits: 18 bits, all inside the window.
        // A rejected candidate clears the profile flag, and the search
        // resumes at the byte boundary after the last field read.
        const uint32_t peek = bs_look_bits(reader);
        if (field(peek, 1, 2) != 0) { // layer
            (void)take(reader, bits_read, &count, 3);
            *profile_unsupported = 0;
            continue;
        }
        const uint32_t sampling_index = field(peek, 6, 4);
        if (sampling_index > 11) {
            (void)take(reader, bits_read, &count, 10);
            *profile_unsupported = 0;
            continue;
        }
        (void)take(reader, bits_read, &count, 18);
        const uint32_t protection_absent = field(peek, 3, 1);
        const uint32_t profile = field(peek, 4, 2);
        const uint32_t channel_config = field(peek, 11, 3);
        const uint32_t frame_length = take(reader, bits_read, &count, 13);
        if (frame_length > kMaxFrameLength) {
            *profile_unsupported = 0;
            continue;
        }
        *profile_unsupported = profile != 1 ? 1u : 0u;
        // buffer fullness 11, number_of_raw_data_blocks_in_frame 2.
        const uint32_t tail = take(reader, bits_read, &count, 13);
        const uint32_t fullness = tail >> 2;
        const uint32_t crc = protection_absent == 0 ? take(reader, bits_read, &count, 16) : 0u;
        count += static_cast<uint32_t>(bs_byte_align(reader, bits_read));

        const int32_t header_bytes = protection_absent != 0 ? 7 : 9;
        params->pce_count = 0;
        params->channel_config = static_cast<int32_t>(channel_config);
        params->sample_rate_index = static_cast<int32_t>(sampling_index);
        params->stream_flag = fullness == kVariableRateFullness ? 1 : 0;
        params->bitrate = 0;
        params->buffer_fullness = static_cast<int32_t>(fullness << 5);
        params->protection_absent = static_cast<int32_t>(protection_absent);
        params->crc = static_cast<int32_t>(crc);
        params->payload_length = static_cast<int32_t>(frame_length) - header_bytes;
        return 0;
    }
}
