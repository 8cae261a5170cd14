// SPDX-License-Identifier: GPL-2.0-or-later
#include "pce_reader.h"

#include <cstring>

namespace aacd_core {
namespace {

constexpr uint32_t kIdPce = 5;

// Takes bits most significant first. Beyond `length` they read as zero and `past_end` stays set,
// so a caller can parse straight through and test once at the end.
struct Reader {
    const uint8_t *data;
    uint32_t length;  // bytes
    uint64_t bit;
    bool past_end;

    uint32_t get(uint32_t n)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++bit) {
            uint32_t b = 0;
            if (bit / 8 < length)
                b = (data[bit / 8] >> (7 - bit % 8)) & 1u;
            else
                past_end = true;
            v = (v << 1) | b;
        }
        return v;
    }
};

// `list.count` must be set beforehand. Entries without a flag take 4 bits instead of 5, and their
// flag is stored as 0.
void read_list(Reader &r, ElementList &list, bool with_flag)
{
    for (int32_t i = 0; i < list.count; ++i) {
        list.flag[i] = with_flag ? static_cast<int32_t>(r.get(1)) : 0;
        list.tag[i] = static_cast<int32_t>(r.get(4));
    }
}

// An absent entry takes one bit and leaves its other fields as the caller cleared them.
void read_mixdown(Reader &r, MixdownEntry &m, uint32_t value_bits, bool matrix)
{
    m.present = static_cast<int32_t>(r.get(1));
    if (m.present == 0)
        return;
    m.value = static_cast<int32_t>(r.get(value_bits));
    if (matrix)
        m.pseudo_surround = static_cast<int32_t>(r.get(1));
}

}  // namespace

bool pce_read_leading(const uint8_t *data, uint32_t length, PceRecord *out)
{
    // Clearing comes first, so `out` is overwritten even when the result is false.
    std::memset(out, 0, sizeof(*out));
    if (data == nullptr || length == 0)
        return false;
    Reader r{data, length, 0, false};
    if (r.get(3) != kIdPce)
        return false;
    out->element_instance_tag = static_cast<int32_t>(r.get(4));
    out->profile = static_cast<int32_t>(r.get(2));
    out->sample_rate_index = static_cast<int32_t>(r.get(4));
    // All the counts precede the mixdowns and lists in the stream, so these reads cannot be
    // reordered.
    out->front_elements.count = static_cast<int32_t>(r.get(4));
    out->side_elements.count = static_cast<int32_t>(r.get(4));
    out->back_elements.count = static_cast<int32_t>(r.get(4));
    out->lfe_elements.count = static_cast<int32_t>(r.get(2));
    out->data_elements.count = static_cast<int32_t>(r.get(3));
    out->cc_elements.count = static_cast<int32_t>(r.get(4));
    read_mixdown(r, out->mono_mixdown, 4, false);
    read_mixdown(r, out->stereo_mixdown, 4, false);
    read_mixdown(r, out->matrix_mixdown, 2, true);
    read_list(r, out->front_elements, true);
    read_list(r, out->side_elements, true);
    read_list(r, out->back_elements, true);
    read_list(r, out->lfe_elements, false);
    read_list(r, out->data_elements, false);
    read_list(r, out->cc_elements, true);
    // With no mixdowns or elements the fields end at bit 37, which rounds up to 40.
    r.bit = (r.bit + 7) & ~uint64_t(7);  // relative to the raw data block
    uint32_t comment = r.get(8);
    r.bit += 8ull * comment;
    // The comment text is skipped without `get`, so `past_end` misses a cut there; comparing the
    // final position catches it.
    return !r.past_end && r.bit <= 8ull * length;
}

}  // namespace aacd_core
