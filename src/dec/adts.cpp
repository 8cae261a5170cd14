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
    *consumed_bytes += staging_consume(staging, i);
    return found ? 0 : -1;
}

// Reads n bits and adds them to the call's own count.
static inline uint32_t take(BitReader *reader, int32_t *bits_read, uint32_t *count, int32_t n)
{
    *count += static_cast<uint32_t>(n);
    return bs_read_bits(reader, bits_read, n);
}

extern "C" int32_t get_adts_header(BitReader *reader, int32_t *bits_read, uint32_t staged_length,
                                   uint32_t *profile_unsupported, BlockParams *params)
{
    const uint64_t staged_bits = 8ull * staged_length;
    uint32_t count = 0;

    for (;;) {
        if (count > kSearchLimitBits)
            return -1;
        count += static_cast<uint32_t>(bs_byte_align(reader, bits_read));

        // The word holds the 12 bits that start at successive byte
        // boundaries: only a byte-aligned sync word is found.
        uint32_t word = take(reader, bits_read, &count, 4);
        while (word != kSyncWord) {
            word = ((word << 8) | take(reader, bits_read, &count, 8)) & 0xFFFu;
            if (count > kSearchLimitBits || count > staged_bits)
                return -1;
        }

        // A rejected candidate clears the profile flag, and the search
        // resumes at the byte boundary after the last field read.
        (void)take(reader, bits_read, &count, 1); // ID
        const uint32_t layer = take(reader, bits_read, &count, 2);
        if (layer != 0) {
            *profile_unsupported = 0;
            continue;
        }
        const uint32_t protection_absent = take(reader, bits_read, &count, 1);
        const uint32_t profile = take(reader, bits_read, &count, 2);
        if (profile != 1)
            *profile_unsupported = 1;
        const uint32_t sampling_index = take(reader, bits_read, &count, 4);
        if (sampling_index > 11) {
            *profile_unsupported = 0;
            continue;
        }
        (void)take(reader, bits_read, &count, 1); // private_bit
        const uint32_t channel_config = take(reader, bits_read, &count, 3);
        (void)take(reader, bits_read, &count, 4); // original_copy, home, copyright id bit and start
        const uint32_t frame_length = take(reader, bits_read, &count, 13);
        if (frame_length > kMaxFrameLength) {
            *profile_unsupported = 0;
            continue;
        }
        const uint32_t fullness = take(reader, bits_read, &count, 11);
        (void)take(reader, bits_read, &count, 2); // number_of_raw_data_blocks_in_frame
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
