// SPDX-License-Identifier: GPL-2.0-or-later
// Builders for synthetic transport streams: ADTS and ADIF headers and
// ID3v2 tags, written field by field. Test support only.
#ifndef AACD_TEST_STREAM_BUILDER_H
#define AACD_TEST_STREAM_BUILDER_H

#include <cstdint>
#include <vector>

#include "bit_writer.h"

namespace build {

using Bytes = std::vector<uint8_t>;

// Every field of the header, in stream order; each is written with its own
// width, so values too wide for it are cut.
struct Adts {
    uint32_t id = 0;
    uint32_t layer = 0;
    uint32_t protection_absent = 1;
    uint32_t profile = 1;            // 2-bit field; 1 is AAC LC
    uint32_t sample_rate_index = 4;
    uint32_t private_bit = 0;
    uint32_t channel_config = 2;
    uint32_t original_copy = 0;
    uint32_t home = 0;
    uint32_t copyright_bit = 0;
    uint32_t copyright_start = 0;
    uint32_t frame_length = 7;
    uint32_t fullness = 0x7FF;
    uint32_t raw_blocks = 0;
    uint32_t crc = 0;                // written only when protection_absent is 0
};

inline Bytes adts_header(const Adts &h)
{
    bits::Writer w;
    w.put(0xFFF, 12).put(h.id, 1).put(h.layer, 2).put(h.protection_absent, 1);
    w.put(h.profile, 2).put(h.sample_rate_index, 4).put(h.private_bit, 1).put(h.channel_config, 3);
    w.put(h.original_copy, 1).put(h.home, 1).put(h.copyright_bit, 1).put(h.copyright_start, 1);
    w.put(h.frame_length, 13).put(h.fullness, 11).put(h.raw_blocks, 2);
    if (h.protection_absent == 0)
        w.put(h.crc, 16);
    return w.bytes;
}

// A header with one program configuration element of one front channel
// pair: 14 bytes for a variable-rate stream, 17 for a constant one.
inline Bytes adif_header(uint32_t bitrate, uint32_t bitstream_type = 1,
                         uint32_t sample_rate_index = 4)
{
    bits::Writer w;
    for (char c : {'A', 'D', 'I', 'F'})
        w.put(static_cast<uint8_t>(c), 8);
    w.put(0, 1); // copyright_id_present
    w.put(0, 2); // original_copy, home
    w.put(bitstream_type, 1);
    w.put(bitrate, 23);
    w.put(0, 4); // one element
    if (bitstream_type == 0)
        w.put(0x12345, 20);
    w.put(0, 4); // element_instance_tag
    w.put(1, 2); // profile
    w.put(sample_rate_index, 4);
    w.put(1, 4); // front
    w.put(0, 4); // side
    w.put(0, 4); // back
    w.put(0, 2); // lfe
    w.put(0, 3); // data
    w.put(0, 4); // cc
    w.put(0, 3); // no mixdowns
    w.put(1, 1); // front: is_cpe
    w.put(0, 4); // front: tag
    w.align();
    w.put(0, 8); // comment_field_bytes
    w.align();
    return w.bytes;
}

// A tag header "ID3" v4 with the given size bytes, followed by
// body_size filler bytes (set to 0x55).
inline Bytes id3_tag(uint32_t body_size, const uint8_t *size_bytes = nullptr)
{
    uint8_t header[10] = {'I', 'D', '3', 4, 0, 0,
                          static_cast<uint8_t>((body_size >> 21) & 0x7F),
                          static_cast<uint8_t>((body_size >> 14) & 0x7F),
                          static_cast<uint8_t>((body_size >> 7) & 0x7F),
                          static_cast<uint8_t>(body_size & 0x7F)};
    if (size_bytes != nullptr)
        for (int i = 0; i < 4; ++i)
            header[6 + i] = size_bytes[i];
    Bytes t(header, header + 10);
    t.resize(10 + body_size, 0x55);
    return t;
}

inline void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

} // namespace build

#endif
