// SPDX-License-Identifier: GPL-2.0-or-later
#include "sniff.h"

#include <cstring>

#include "adts_framer.h"
#include "dec/id3v2.h"

namespace {

// The fields that stay the same from frame to frame of one stream: MPEG
// version, layer, profile, sampling frequency index, channel configuration.
bool adts_headers_agree(const uint8_t *a, const uint8_t *b)
{
    return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0xFD) == (b[2] & 0xFD) && (a[3] & 0xC0) == (b[3] & 0xC0);
}

SniffResult sniff_adts(const uint8_t *p, size_t n, bool complete)
{
    bool undecided = false;
    for (size_t i = 0; i + 7 <= n; ++i) {
        uint32_t len = adts_frame_length(p + i, n - i);
        if (len == 0)
            continue;
        if (i + len + 7 <= n) {
            if (adts_frame_length(p + i + len, n - i - len) > 0 && adts_headers_agree(p + i, p + i + len))
                return SniffResult::Adts;
        } else if (complete && i + len == n) {
            return SniffResult::Adts; // a single frame that ends with the input
        } else if (!complete) {
            undecided = true;
            break;
        }
    }
    return undecided || !complete ? SniffResult::NeedMore : SniffResult::NotAac;
}

SniffResult sniff_container(const uint8_t *p, size_t n, bool complete)
{
    // ISO BMFF (mp4/m4a/3gp/mov): a box size then "ftyp", "moov", "mdat", ...
    if (n >= 8 && (memcmp(p + 4, "ftyp", 4) == 0 || memcmp(p + 4, "moov", 4) == 0 || memcmp(p + 4, "mdat", 4) == 0 ||
                   memcmp(p + 4, "free", 4) == 0 || memcmp(p + 4, "wide", 4) == 0))
        return SniffResult::Container;
    static const uint8_t ebml[4] = {0x1A, 0x45, 0xDF, 0xA3}; // Matroska, WebM
    if (n >= 4 && memcmp(p, ebml, 4) == 0)
        return SniffResult::Container;
    if (n >= 4 && (memcmp(p, "OggS", 4) == 0 || memcmp(p, "RIFF", 4) == 0 || memcmp(p, "FLV", 3) == 0 ||
                   memcmp(p, "caff", 4) == 0))
        return SniffResult::Container;
    if (n >= 1 && p[0] == 0x47) { // MPEG transport stream: a sync byte every 188
        if (n >= 189)
            return p[188] == 0x47 ? SniffResult::Container : SniffResult::NotAac;
        return complete ? SniffResult::NotAac : SniffResult::NeedMore;
    }
    return SniffResult::NotAac;
}

} // namespace

SniffResult sniff_input(const uint8_t *p, size_t n, bool complete)
{
    if (n < AACD_ID3_HEADER_SIZE && !complete)
        return SniffResult::NeedMore;
    if (n >= AACD_ID3_HEADER_SIZE && id3_tag_starts(p, n)) {
        const size_t tag = id3_tag_length(p); // where the library's skip ends
        // What follows the tag only names the stream; the tag alone makes it
        // worth handing to the library, which skips it.
        if (tag < n) {
            SniffResult r = sniff_input(p + tag, n - tag, complete);
            if (r == SniffResult::Adts || r == SniffResult::Adif || r == SniffResult::NeedMore)
                return r;
        } else if (!complete) {
            return SniffResult::NeedMore;
        }
        return SniffResult::Id3;
    }
    if (n >= 4 && memcmp(p, "ADIF", 4) == 0)
        return SniffResult::Adif;
    SniffResult c = sniff_container(p, n, complete);
    if (c == SniffResult::Container)
        return c;
    SniffResult a = sniff_adts(p, n, complete);
    if (a == SniffResult::NotAac && c == SniffResult::NeedMore)
        return c;
    return a;
}

const char *sniff_name(SniffResult r)
{
    switch (r) {
    case SniffResult::Adts: return "ADTS";
    case SniffResult::Adif: return "ADIF";
    case SniffResult::Container: return "container";
    case SniffResult::Id3: return "ID3v2 tag, then a stream left to the library";
    case SniffResult::NotAac: return "not AAC";
    default: return "undecided";
    }
}
