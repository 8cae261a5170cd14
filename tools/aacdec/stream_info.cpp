// SPDX-License-Identifier: GPL-2.0-or-later
#include "stream_info.h"

#include <cstring>

#include "aacd_host.h"
#include "adts_framer.h"
#include "dec/id3v2.h"

namespace {

const uint32_t kRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                             16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Most-significant-bit-first reads over a byte range; past the end reads 0.
struct Bits {
    const uint8_t *p;
    size_t n;
    size_t at = 0;          // in bits
    bool over = false;
    uint32_t get(unsigned count)
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i, ++at) {
            if (at / 8 >= n) {
                over = true;
                v <<= 1;
                continue;
            }
            v = v << 1 | ((p[at / 8] >> (7 - at % 8)) & 1);
        }
        return v;
    }
};

size_t id3_size(const uint8_t *p, size_t n)
{
    return n >= AACD_ID3_HEADER_SIZE && id3_tag_starts(p, n) ? id3_tag_length(p) : 0;
}

uint32_t object_type(Bits *b)
{
    uint32_t t = b->get(5);
    return t == 31 ? 32 + b->get(6) : t;
}

uint32_t sampling_rate(Bits *b, uint32_t *index = nullptr)
{
    uint32_t i = b->get(4);
    if (index != nullptr)
        *index = i;
    return i == 15 ? b->get(24) : kRates[i];
}

const char *kObjectNames[] = {"", "Main", "LC", "SSR", "LTP", "SBR"};

} // namespace

bool base_from_adts(const uint8_t *p, size_t n, StreamBase *b)
{
    const size_t tag = id3_size(p, n);
    if (tag >= n)
        return false;
    p += tag;
    n -= tag;
    for (size_t i = 0; i + 7 <= n; ++i) {
        if (adts_frame_length(p + i, n - i) == 0)
            continue;
        const uint8_t *h = p + i;
        *b = StreamBase();
        b->known = true;
        b->object_type = ((h[2] >> 6) & 3) + 1;
        b->rate_index = (h[2] >> 2) & 0xF;
        b->rate = kRates[b->rate_index];
        b->config = ((h[2] & 1) << 2) | (h[3] >> 6);
        b->channels = config_channels(b->config);
        return true;
    }
    return false;
}

bool base_from_asc(const uint8_t *p, size_t n, StreamBase *b)
{
    Bits r{p, n};
    *b = StreamBase();
    b->object_type = object_type(&r);
    b->rate = sampling_rate(&r, &b->rate_index);
    b->config = r.get(4);
    b->channels = config_channels(b->config);
    if (b->object_type == 5 || b->object_type == 29) {
        // Explicit SBR (and PS): the extension rate, then the core's type.
        b->sbr = true;
        b->ps = b->object_type == 29;
        b->ext_rate = sampling_rate(&r);
        b->object_type = object_type(&r);
    }
    b->known = !r.over && b->rate != 0;
    return b->known;
}

bool base_from_adif(const uint8_t *p, size_t n, StreamBase *b)
{
    if (n < 4 || memcmp(p, "ADIF", 4) != 0)
        return false;
    Bits r{p + 4, n - 4};
    if (r.get(1)) // copyright id present
        r.get(72);
    r.get(2);     // original/copy, home
    const uint32_t vbr = r.get(1);
    const uint32_t bitrate = r.get(23);
    r.get(4);     // number of program configurations - 1
    if (!vbr)
        r.get(20); // buffer fullness
    // The first program configuration: tag, object type, rate, elements.
    r.get(4);
    *b = StreamBase();
    b->object_type = r.get(2) + 1;
    b->rate_index = r.get(4);
    b->rate = kRates[b->rate_index];
    b->bitrate = vbr ? 0 : bitrate;
    const uint32_t front = r.get(4), side = r.get(4), back = r.get(4), lfe = r.get(2);
    b->front = front;
    b->side = side;
    b->back = back;
    b->lfe = lfe;
    uint32_t channels = lfe;
    r.get(3);       // assoc data
    b->cc = r.get(4);
    if (r.get(1))   // mono mixdown
        r.get(4);
    if (r.get(1))   // stereo mixdown
        r.get(4);
    if (r.get(1))   // matrix mixdown
        r.get(3);
    for (uint32_t i = 0; i < front + side + back; ++i) {
        channels += r.get(1) ? 2 : 1; // is_cpe
        r.get(4);
    }
    b->channels = channels;
    b->known = !r.over && b->rate != 0;
    return b->known;
}

uint32_t config_channels(uint32_t config)
{
    return config == 7 ? 8 : config;
}

std::string config_layout_name(uint32_t config)
{
    static const char *const kNames[8] = {"", "mono", "stereo", "3.0", "4.0", "5.0", "5.1", "7.1"};
    return config < 8 ? kNames[config] : "";
}

std::string refusal_cause(const StreamBase &b, bool adif)
{
    if (!b.known && !(adif && b.object_type != 0))
        return std::string();
    if (b.object_type != 2) {
        const std::string name = b.object_type < 6 ? kObjectNames[b.object_type] : "";
        return "the stream is " + (name.empty() ? "" : name + ", ") + "object type " +
               std::to_string(b.object_type) + "; AAC LC is decoded, with or without SBR and PS";
    }
    if (b.rate_index > 11)
        return "its sampling rate index " + std::to_string(b.rate_index) +
               (b.rate_index < 13 ? " (" + std::to_string(kRates[b.rate_index]) + " Hz)" : std::string()) +
               " is not decoded; 8000 to 96000 Hz are";
    // The core's 32-bit samples of one frame must fit the library's output.
    if (uint64_t(b.channels) * 1024 * 4 > 24576)
        return std::to_string(b.channels) + " channels of 1024 32-bit samples a frame exceed the library's "
               "24576-byte output";
    // The program configuration's element counts the library decodes.
    if (adif && (b.front > AACD_ADIF_MAX_FRONT_ELEMENTS || b.side > AACD_ADIF_MAX_SIDE_ELEMENTS ||
                 b.back > AACD_ADIF_MAX_BACK_ELEMENTS || b.lfe > AACD_ADIF_MAX_LFE_ELEMENTS ||
                 b.cc > AACD_ADIF_MAX_COUPLING_ELEMENTS))
        return "its channel layout (" + std::to_string(b.front) + " front, " + std::to_string(b.side) + " side, " +
               std::to_string(b.back) + " back, " + std::to_string(b.lfe) + " LFE elements" +
               (b.cc > 0 ? ", " + std::to_string(b.cc) + " coupling" : std::string()) +
               ") is not one the library decodes";
    return std::string();
}

std::string sbr_rate_note(const StreamBase &b, uint32_t out_rate, uint32_t out_channels, bool sbr_seen)
{
    if (!b.known || b.object_type != 2 || !(b.sbr || sbr_seen) || out_rate == 0 || out_rate != b.rate)
        return std::string();
    const uint32_t meant = b.ext_rate != 0 ? b.ext_rate : 2 * b.rate;
    std::string s = "SBR decoded at the core's rate, half the stream's " + std::to_string(meant) + " Hz";
    // The core's frames at twice the rate are 2048 samples a channel.
    if (uint64_t(out_channels) * 2048 * 4 > 24576)
        s += ": " + std::to_string(out_channels) + " channels at twice the rate do not fit the library's output";
    return s;
}

std::string profile_name(const StreamBase &b, uint32_t out_rate, uint32_t out_channels, bool sbr_seen)
{
    if (!b.known)
        return std::string();
    bool sbr = b.sbr || sbr_seen || (out_rate != 0 && b.rate != 0 && out_rate == 2 * b.rate);
    bool ps = b.ps || (b.channels == 1 && out_channels == 2);
    switch (b.object_type) {
    case 1: return "Main";
    case 3: return "SSR";
    case 4: return "LTP";
    case 2:
        if (ps)
            return "HE-AAC v2";
        if (sbr)
            return "HE-AAC";
        return "LC";
    default: return "object type " + std::to_string(b.object_type);
    }
}

namespace {

// The front of the stream: an ID3v2 tag's size is in its first ten bytes,
// gathered here. Returns the bytes of p taken.
size_t scan_front(AdtsScan *s, const uint8_t *p, size_t n)
{
    const size_t want = 10 - s->carry.size();
    const size_t i = n < want ? n : want;
    s->carry.insert(s->carry.end(), p, p + i);
    if (s->carry.size() < 10)
        return i;
    s->started = true;
    std::vector<uint8_t> first;
    first.swap(s->carry);
    const size_t tag = id3_size(first.data(), first.size());
    if (tag > 0)
        s->skip = tag - 10;
    else
        adts_scan_feed(s, first.data(), first.size());
    return i;
}

// Passes over the rest of a frame or tag; the payload of a frame the SBR
// probe looks at is gathered. Returns the bytes of p passed.
size_t scan_skip(AdtsScan *s, const uint8_t *p, size_t n)
{
    const size_t take = n < s->skip ? n : static_cast<size_t>(s->skip);
    if (s->frame_left > 0 && s->frame_left <= s->skip) {
        const size_t mine = take < s->frame_left ? take : static_cast<size_t>(s->frame_left);
        s->frame.insert(s->frame.end(), p, p + mine);
        s->frame_left -= mine;
        if (s->frame_left == 0)
            sbr_probe_adts_frame(&s->sbr, s->frame.data(), s->frame.size());
    }
    s->skip -= take;
    return take;
}

// A frame header at p, possibly split over two buffers (7 bytes are
// gathered in carry). Returns the bytes of p taken: all of them when they
// do not reach the header's end, one (or none, from carry) when no header
// starts there.
size_t scan_header(AdtsScan *s, const uint8_t *p, size_t n)
{
    uint8_t h[7];
    const size_t have = s->carry.size();
    if (have > 0)
        memcpy(h, s->carry.data(), have);
    const size_t need = 7 - have;
    if (n < need) {
        s->carry.insert(s->carry.end(), p, p + n);
        return n;
    }
    memcpy(h + have, p, need);
    const uint32_t len = adts_frame_length(h, 7);
    if (len == 0) {
        // Not a header: move on by one byte.
        if (have == 0)
            return 1;
        s->carry.erase(s->carry.begin());
        return 0;
    }
    if (s->frames == 0)
        memcpy(s->first_header, h, sizeof h);
    ++s->frames;
    s->frame_bytes += len;
    s->carry.clear();
    s->skip = len - 7;
    if (s->sbr.blocks < kSbrProbeBlocks) {
        s->frame.assign(h, h + 7);
        s->frame_left = s->skip;
        if (s->frame_left == 0)
            sbr_probe_adts_frame(&s->sbr, s->frame.data(), s->frame.size());
    }
    return need;
}

} // namespace

void adts_scan_feed(AdtsScan *s, const uint8_t *p, size_t n)
{
    size_t i = 0;
    if (!s->started)
        i = scan_front(s, p, n);
    while (i < n)
        i += s->skip > 0 ? scan_skip(s, p + i, n - i) : scan_header(s, p + i, n - i);
}
