// SPDX-License-Identifier: GPL-2.0-or-later
#include "frame_screen.h"

namespace aacd_core {
namespace {

// Syntax element ids (ISO/IEC 14496-3 table 4.85).
enum : uint32_t { kSce = 0, kCpe = 1, kCce = 2, kLfe = 3, kDse = 4, kPce = 5, kFil = 6, kEnd = 7 };
constexpr uint32_t kEightShort = 2;

// FAAD2's own error numbers for what the screen refuses.
constexpr uint8_t kFaadCoupling = 6;
constexpr uint8_t kFaadChannelCount = 12;
constexpr uint8_t kFaadPastInput = 14;
constexpr uint8_t kFaadSectionRange = 15;
constexpr uint8_t kFaadBandCount = 16;
constexpr uint8_t kFaadElementMismatch = 21;
constexpr uint8_t kFaadReservedBit = 32;  // also FAAD2's "bitstream error"
constexpr uint8_t kFaadPceNotFirst = 31;

// FAAD2's bound on sections and bands of a long window.
constexpr uint32_t kMaxBands = 51;

// Scalefactor bands by sampling index for 1024- and 128-sample windows.
constexpr uint8_t kLongBands[12] = {41, 41, 47, 49, 49, 51, 47, 47, 43, 43, 43, 40};
constexpr uint8_t kShortBands[12] = {12, 12, 12, 14, 14, 14, 15, 15, 15, 15, 15, 15};

// Channel elements of configurations 1..7 (table 1.19).
constexpr uint32_t kConfigElements[8] = {0, 1, 1, 2, 3, 3, 4, 5};

struct Bits {
    const uint8_t *data;
    uint64_t size;  // in bits
    uint64_t pos;
    bool overrun;

    uint32_t get(uint32_t n)
    {
        if (pos + n > size) {
            overrun = true;
            pos = size;
            return 0;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++pos)
            v = (v << 1) | ((data[pos >> 3] >> (7 - (pos & 7))) & 1u);
        return v;
    }
    void skip_bits(uint64_t n) { pos = pos + n > size ? (overrun = true, size) : pos + n; }
    void skip_bytes(uint64_t n) { skip_bits(n * 8); }
    void align() { pos = (pos + 7) & ~uint64_t(7); }
};

enum class Verdict { kSilent, kUnknown, kRefused };

struct Ics {
    uint32_t window_sequence;
    uint32_t max_sfb;
    uint32_t groups;  // window groups
};

// ics_info up to the predictor flag. kUnknown when the predictor flag is
// set: FAAD2 then reads LTP data, even in an LC stream, and decodes on.
Verdict ics_info(Bits &b, int32_t sf_index, Ics *ics, uint8_t *error)
{
    if (b.get(1) != 0) {
        *error = kFaadReservedBit;
        return Verdict::kRefused;
    }
    ics->window_sequence = b.get(2);
    b.get(1);  // window shape
    uint32_t bands = 0;
    ics->groups = 1;
    if (ics->window_sequence == kEightShort) {
        ics->max_sfb = b.get(4);
        const uint32_t grouping = b.get(7);
        for (uint32_t bit = 0; bit < 7; ++bit)  // a 0 starts a new group
            ics->groups += ((grouping >> bit) & 1u) == 0 ? 1 : 0;
        bands = kShortBands[sf_index];
    } else {
        ics->max_sfb = b.get(6);
        bands = kLongBands[sf_index];
    }
    if (b.overrun)
        return Verdict::kUnknown;
    if (ics->max_sfb > bands) {
        *error = kFaadBandCount;
        return Verdict::kRefused;
    }
    if (ics->window_sequence != kEightShort && b.get(1) != 0)
        return Verdict::kUnknown;
    return Verdict::kSilent;
}

// section_data with FAAD2's own checks: no reserved codebook 12, sections
// within the band limit, and per group the lengths adding up to max_sfb.
// Sets *intensity when a section uses an intensity codebook.
Verdict section_data(Bits &b, const Ics &ics, bool *intensity, uint8_t *error)
{
    const bool short_windows = ics.window_sequence == kEightShort;
    const uint32_t len_bits = short_windows ? 3 : 5;
    const uint32_t escape = (1u << len_bits) - 1;
    const uint32_t limit = short_windows ? 8 * 15 : kMaxBands;
    for (uint32_t g = 0; g < ics.groups; ++g) {
        uint32_t k = 0;
        uint32_t i = 0;
        while (k < ics.max_sfb) {
            const uint32_t cb = b.get(4);
            if (b.overrun)
                return Verdict::kUnknown;
            if (cb == 12) {
                *error = kFaadReservedBit;
                return Verdict::kRefused;
            }
            if (cb == 14 || cb == 15)
                *intensity = true;
            uint32_t len = 0;
            uint32_t incr = b.get(len_bits);
            while (incr == escape && !b.overrun) {
                len += incr;
                incr = b.get(len_bits);
            }
            if (b.overrun)
                return Verdict::kUnknown;
            len += incr;
            if (k + len > limit || i >= limit) {
                *error = kFaadSectionRange;
                return Verdict::kRefused;
            }
            k += len;
            ++i;
        }
        if (k != ics.max_sfb) {
            *error = kFaadReservedBit;
            return Verdict::kRefused;
        }
    }
    return Verdict::kSilent;
}

// One individual_channel_stream, its ics_info read already when `common`.
// Silent only when it has no bands and no tools: then nothing follows the
// tool flags, and the screen can go on to the next element.
Verdict channel_stream(Bits &b, int32_t sf_index, bool common, Ics *ics, bool *intensity,
                       uint8_t *error)
{
    b.get(8);  // global gain
    if (!common) {
        Verdict v = ics_info(b, sf_index, ics, error);
        if (v != Verdict::kSilent)
            return v;
    }
    Verdict v = section_data(b, *ics, intensity, error);
    if (v != Verdict::kSilent)
        return v;
    if (ics->max_sfb != 0)
        return Verdict::kUnknown;  // scalefactors and spectra: Huffman coded
    // pulse, tns and gain control flags
    if (b.get(3) != 0 || b.overrun)
        return Verdict::kUnknown;
    return Verdict::kSilent;
}

Verdict channel_element(Bits &b, uint32_t id, int32_t sf_index, uint8_t *error)
{
    b.get(4);  // element instance tag
    Ics ics{};
    bool intensity = false;
    if (id != kCpe) {
        Verdict v = channel_stream(b, sf_index, false, &ics, &intensity, error);
        if (v != Verdict::kRefused && intensity) {
            *error = kFaadReservedBit;  // intensity stereo in a single channel
            return Verdict::kRefused;
        }
        return v;
    }
    const bool common = b.get(1) != 0;
    if (common) {
        Verdict v = ics_info(b, sf_index, &ics, error);
        if (v != Verdict::kSilent)
            return v;
        const uint32_t ms_mask = b.get(2);
        if (ms_mask == 3) {
            *error = kFaadReservedBit;
            return Verdict::kRefused;
        }
        if (ms_mask == 1)
            b.skip_bits(uint64_t(ics.groups) * ics.max_sfb);
    }
    for (int ch = 0; ch < 2; ++ch) {
        Verdict v = channel_stream(b, sf_index, common, &ics, &intensity, error);
        if (v != Verdict::kSilent)
            return v;
    }
    return Verdict::kSilent;
}

// Steps over a program_config_element after its id; false when it runs
// past the input.
bool skip_pce(Bits &b)
{
    b.get(4 + 2 + 4);  // tag, profile, sampling index
    const uint32_t front = b.get(4), side = b.get(4), back = b.get(4);
    const uint32_t lfe = b.get(2), data = b.get(3), cc = b.get(4);
    if (b.get(1))
        b.get(4);  // mono mixdown
    if (b.get(1))
        b.get(4);  // stereo mixdown
    if (b.get(1))
        b.get(3);  // matrix mixdown and pseudo surround
    b.skip_bits(5ull * (front + side + back) + 4ull * (lfe + data) + 5ull * cc);
    b.align();
    b.skip_bytes(b.get(8));
    return !b.overrun;
}

uint32_t first_element_of(int32_t channel_config) { return channel_config == 2 ? kCpe : kSce; }

}  // namespace

FrameLayout frame_layout(const Asc &asc)
{
    // AudioSpecificConfig: object type (5 bits), sampling index (4),
    // channel configuration (4).
    FrameLayout l{-1, 0, asc.channels};
    if (asc.length >= 2) {
        l.sf_index = ((asc.bytes[0] & 7) << 1) | (asc.bytes[1] >> 7);
        l.channel_config = (asc.bytes[1] >> 3) & 0xF;
    }
    return l;
}

uint8_t screen_frame(const uint8_t *frame, uint32_t length, const FrameLayout &layout)
{
    if (frame == nullptr || length == 0 || layout.sf_index < 0 || layout.sf_index > 11)
        return 0;
    const bool by_config = layout.channel_config >= 1 && layout.channel_config <= 7;
    const uint32_t max_elements = by_config ? kConfigElements[layout.channel_config] : layout.channels;
    Bits b{frame, uint64_t(length) * 8, 0, false};
    uint32_t elements = 0;  // channel elements
    uint32_t seen = 0;      // elements of any kind
    for (;;) {
        const uint32_t id = b.get(3);
        if (b.overrun)
            return 0;
        switch (id) {
        case kSce:
        case kCpe:
        case kLfe: {
            if (elements == 0 && by_config && id != first_element_of(layout.channel_config))
                return kFaadElementMismatch;
            if (++elements > max_elements && max_elements != 0)
                return kFaadChannelCount;
            uint8_t error = 0;
            Verdict v = channel_element(b, id, layout.sf_index, &error);
            if (v == Verdict::kRefused)
                return error;
            if (v == Verdict::kUnknown || b.overrun)
                return 0;
            break;
        }
        case kCce:
            return kFaadCoupling;
        case kDse: {
            b.get(4);  // element instance tag
            const bool align = b.get(1) != 0;
            uint32_t count = b.get(8);
            if (count == 255)
                count += b.get(8);
            if (align)
                b.align();
            b.skip_bytes(count);
            if (b.overrun)
                return kFaadPastInput;
            break;
        }
        case kFil: {
            uint32_t count = b.get(4);
            if (count == 15)
                count += b.get(8) - 1;
            b.skip_bytes(count);
            if (b.overrun)
                return kFaadPastInput;
            break;
        }
        case kPce:
            // Read and ignored inside a frame, but only as its first element.
            if (seen != 0)
                return kFaadPceNotFirst;
            if (!skip_pce(b))
                return 0;
            break;
        case kEnd:
        default:
            // A frame without a channel element has no channels.
            return elements == 0 ? kFaadChannelCount : 0;
        }
        ++seen;
    }
}

}  // namespace aacd_core
