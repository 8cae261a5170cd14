#include "sniff.h"

#include <cstring>

#include "adts_framer.h"
#include "dec/id3v2.h"

SniffResult sniff_input(const std::vector<uint8_t> &head)
{
    const uint8_t *p = head.data();
    size_t n = head.size();
    size_t at = 0;
    if (n >= AACD_ID3_HEADER_SIZE && id3_tag_starts(p, n)) {
        at = id3_tag_length(p);
        if (at >= n)
            return SniffResult::Unknown;
    }
    p += at;
    n -= at;
    if (n >= 4 && memcmp(p, "ADIF", 4) == 0)
        return SniffResult::Adif;
    if (n >= 7) {
        uint32_t len = adts_frame_length(p, n);
        // A second header right behind the first makes it certain; a file
        // of one frame is taken on the first alone.
        if (len > 0 && (len + 7 > n || adts_frame_length(p + len, n - len) > 0))
            return SniffResult::Adts;
    }
    if (at == 0) {
        // ISO BMFF (mp4/m4a/3gp/mov): a box size then "ftyp", "moov", "mdat", ...
        if (n >= 8 && (memcmp(p + 4, "ftyp", 4) == 0 || memcmp(p + 4, "moov", 4) == 0 ||
                       memcmp(p + 4, "mdat", 4) == 0 || memcmp(p + 4, "free", 4) == 0 ||
                       memcmp(p + 4, "wide", 4) == 0))
            return SniffResult::Container;
        static const uint8_t ebml[4] = {0x1A, 0x45, 0xDF, 0xA3}; // Matroska, WebM
        if (n >= 4 && memcmp(p, ebml, 4) == 0)
            return SniffResult::Container;
        if (n >= 4 && (memcmp(p, "OggS", 4) == 0 || memcmp(p, "RIFF", 4) == 0 || memcmp(p, "FLV", 3) == 0 ||
                       memcmp(p, "caff", 4) == 0))
            return SniffResult::Container;
        if (n >= 189 && p[0] == 0x47 && p[188] == 0x47) // MPEG transport stream
            return SniffResult::Container;
    }
    return SniffResult::Unknown;
}

const char *sniff_name(SniffResult r)
{
    switch (r) {
    case SniffResult::Adts: return "ADTS";
    case SniffResult::Adif: return "ADIF";
    case SniffResult::Container: return "container";
    default: return "unknown";
    }
}
