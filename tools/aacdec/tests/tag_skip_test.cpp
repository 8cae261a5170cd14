// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input.h"
#include "tag_skip.h"

namespace {

// An ADTS stream of `count` frames of `length` bytes (a 7-byte header, no
// CRC, then a counting payload), written to a temporary file.
std::vector<uint8_t> adts_stream(size_t count, uint32_t length)
{
    std::vector<uint8_t> s;
    for (size_t f = 0; f < count; ++f) {
        const uint8_t h[7] = {0xFF, 0xF1, 0x50, static_cast<uint8_t>(0x80 | (length >> 11)),
                              static_cast<uint8_t>(length >> 3), static_cast<uint8_t>((length & 7) << 5 | 0x1F), 0xFC};
        s.insert(s.end(), h, h + 7);
        for (uint32_t i = 7; i < length; ++i)
            s.push_back(static_cast<uint8_t>(f + i));
    }
    return s;
}

std::string write_temp(const std::vector<uint8_t> &bytes)
{
    char path[] = "/tmp/aacdec_tag_skip_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

// Reads that end inside frame headers again and again: every byte comes out
// once, in order, and a stream without tags is passed where it was read,
// with no more held back than the start of a header (no more than a few
// bytes copied through the filter's own buffers, however the reads cut the
// stream).
TEST(TagSkip, AStreamWithoutTagsPassesInPlaceWhereverReadsEnd)
{
    struct Case {
        uint32_t frame;
        size_t read;
    };
    const Case cases[] = {{371, 4096}, {371, 65536}, {1000, 4099}, {9, 64}};
    for (const Case &c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + ", reads of " + std::to_string(c.read));
        const std::vector<uint8_t> stream = adts_stream((8u << 20) / c.frame, c.frame);
        const std::string path = write_temp(stream);
        InputFile in;
        std::string err;
        ASSERT_TRUE(input_open(&in, path, &err)) << err;
        TagSkip t;
        t.adts = true;
        std::vector<uint8_t> got, buf(c.read);
        size_t most_held = 0, most_out = 0;
        for (bool full : {false, true}) {
            for (;;) {
                const long r = tag_skip_read(&t, &in, buf.data(), buf.size(), full, &err);
                ASSERT_GE(r, 0) << err;
                if (r == 0)
                    break;
                got.insert(got.end(), buf.begin(), buf.begin() + r);
                most_held = std::max(most_held, t.hold.size());
                most_out = std::max(most_out, t.out.capacity());
                if (!full && got.size() > stream.size() / 2)
                    break;  // the second half with whole reads
            }
        }
        input_close(&in);
        std::remove(path.c_str());
        EXPECT_TRUE(got == stream) << got.size() << " bytes out of " << stream.size();
        EXPECT_LT(most_held, 7u);
        // Only when a read's room is smaller than a cut header do a few
        // bytes go through the filter's buffer: a header's worth, twice.
        EXPECT_LE(most_out, 16u);
    }
}

}  // namespace
