// SPDX-License-Identifier: GPL-2.0-or-later
// Cuts an ADTS byte stream into whole frames for --framed input: each
// buffer is one frame, as a demuxer would deliver it. The bytes come through
// the tag filter, so tags never reach it. Bytes that are not a frame
// (garbage before a sync word) are handed out together with the frame that
// follows them, so that nothing is lost; a long run of them goes out on its
// own, so that what is held stays a frame's worth whatever the input holds.
#ifndef AACDEC_ADTS_FRAMER_H
#define AACDEC_ADTS_FRAMER_H

#include <cstdint>
#include <string>
#include <vector>

#include "input.h"
#include "tag_skip.h"

struct AdtsFramer {
    InputFile *in = nullptr;
    TagSkip *tags = nullptr;      // what the bytes are read through
    std::vector<uint8_t> buf;     // bytes read and not yet handed out
    bool eof = false;
};

// The next buffer into *out: junk before a frame plus the frame, or the
// remaining bytes at the end. Returns 1 with a buffer, 0 at the end, -1 on
// a read error.
int adts_next_frame(AdtsFramer *f, std::vector<uint8_t> *out, std::string *err);

// Length of the ADTS frame whose header starts at p (n bytes available), or
// 0 when p holds no plausible header.
uint32_t adts_frame_length(const uint8_t *p, size_t n);

#endif
