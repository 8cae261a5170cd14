// SPDX-License-Identifier: GPL-2.0-or-later
#include "asc.h"

#include <cstring>

namespace aacd_core {
namespace {

constexpr int32_t kObjectTypeLc = 2;
constexpr int32_t kObjectTypeSbr = 5;

// Writes bits from the highest of each byte down. Once set, `overflow` stays set, so build() can
// write everything and test it once at the end.
struct BitWriter {
    uint8_t *data;
    uint32_t capacity;  // bytes
    uint32_t bits;      // bits written
    bool overflow;
};

void put(BitWriter *w, uint32_t value, uint32_t count)
{
    // Takes the low `count` bits of `value`, highest first: 5 in 4 bits at the start of a byte
    // goes out as 0101 and makes that byte 0x50. Higher bits of `value` are ignored.
    for (uint32_t i = count; i-- > 0;) {
        uint32_t byte = w->bits >> 3;
        if (byte >= w->capacity) {
            w->overflow = true;
            return;
        }
        // Zeros are skipped, not written, so the buffer must be all zero beforehand; build()
        // clears it.
        if ((value >> i) & 1u)
            w->data[byte] |= static_cast<uint8_t>(0x80u >> (w->bits & 7));
        w->bits++;
    }
}

void align(BitWriter *w)
{
    // Ends after an overflow too: `bits` then stands at capacity * 8, already a multiple of 8.
    while ((w->bits & 7) != 0)
        put(w, 0, 1);
}

bool count_fits(int32_t count, int32_t max) { return count >= 0 && count <= max; }

bool list_fits(const ElementList &list, int32_t max)
{
    return count_fits(list.count, max) && list.count <= AACD_MAX_ELEMENTS;
}

void put_list(BitWriter *w, const ElementList &list, bool with_flag)
{
    for (int32_t i = 0; i < list.count; ++i) {
        // A flagged list takes 5 bits per element, a plain one 4.
        if (with_flag)
            put(w, list.flag[i] != 0 ? 1u : 0u, 1);
        put(w, static_cast<uint32_t>(list.tag[i]) & 0xF, 4);
    }
}

uint32_t list_channels(const ElementList &list, bool pairs)
{
    uint32_t n = 0;
    // A front list of one single and one pair gives 3 channels. Without `pairs` the flags are not
    // looked at.
    for (int32_t i = 0; i < list.count; ++i)
        n += (pairs && list.flag[i] != 0) ? 2 : 1;
    return n;
}

void put_mixdown(BitWriter *w, const MixdownEntry &m, uint32_t value_bits, bool matrix)
{
    put(w, m.present != 0 ? 1u : 0u, 1);
    if (m.present == 0)
        return;
    put(w, static_cast<uint32_t>(m.value), value_bits);
    if (matrix)
        put(w, m.pseudo_surround != 0 ? 1u : 0u, 1);
}

// program_config_element (ISO/IEC 14496-3 table 4.2) from a PceRecord. The
// byte alignment inside the element is relative to the start of the
// AudioSpecificConfig, which is how FAAD2 reads it there.
int32_t put_pce(BitWriter *w, const PceRecord &p, uint32_t *channels)
{
    // Each limit is the largest count its field can hold. A count of 16 in a 4-bit field would
    // read as 0 while put_list() still wrote 16 elements, shifting everything behind it.
    if (!list_fits(p.front_elements, 15) || !list_fits(p.side_elements, 15) ||
        !list_fits(p.back_elements, 15) || !list_fits(p.lfe_elements, 3) ||
        !list_fits(p.data_elements, 7) || !list_fits(p.cc_elements, 15))
        return AACD_ERROR_PROG_CONFIG;
    put(w, static_cast<uint32_t>(p.element_instance_tag) & 0xF, 4);
    put(w, static_cast<uint32_t>(p.profile) & 0x3, 2);
    put(w, static_cast<uint32_t>(p.sample_rate_index) & 0xF, 4);
    put(w, static_cast<uint32_t>(p.front_elements.count), 4);
    put(w, static_cast<uint32_t>(p.side_elements.count), 4);
    put(w, static_cast<uint32_t>(p.back_elements.count), 4);
    put(w, static_cast<uint32_t>(p.lfe_elements.count), 2);
    put(w, static_cast<uint32_t>(p.data_elements.count), 3);
    put(w, static_cast<uint32_t>(p.cc_elements.count), 4);
    put_mixdown(w, p.mono_mixdown, 4, false);
    put_mixdown(w, p.stereo_mixdown, 4, false);
    put_mixdown(w, p.matrix_mixdown, 2, true);
    put_list(w, p.front_elements, true);
    put_list(w, p.side_elements, true);
    put_list(w, p.back_elements, true);
    put_list(w, p.lfe_elements, false);
    put_list(w, p.data_elements, false);
    put_list(w, p.cc_elements, true);
    // The padding depends on what came before the element. With one front pair, no mixdowns and no
    // other elements, 39 bits precede this point: after the plain 16-bit opening that makes 55 and
    // one bit is added, after the 25-bit SBR opening it makes 64 and none is.
    align(w);
    put(w, 0, 8);  // comment_field_bytes: the comment is not kept
    *channels = list_channels(p.front_elements, true) + list_channels(p.side_elements, true) +
                list_channels(p.back_elements, true) + list_channels(p.lfe_elements, false);
    return 0;
}

}  // namespace

uint32_t asc_config_channels(int32_t channel_config)
{
    static const uint8_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    // Zero means there is no fixed layout; build() refuses such a value when it has no PCE.
    return (channel_config >= 1 && channel_config <= 7) ? kChannels[channel_config] : 0;
}

namespace {

// The object type and sampling index(es) that open the config. With SBR at
// the core's rate the explicit form is written: object type 5, the core's
// index, the same index again as the extension's (which is what marks SBR
// as downsampled), then LC as the underlying object type.
void put_head(BitWriter *w, uint32_t sf_index, uint32_t channel_config, bool sbr_at_core_rate)
{
    put(w, sbr_at_core_rate ? kObjectTypeSbr : kObjectTypeLc, 5);
    put(w, sf_index, 4);
    put(w, channel_config, 4);
    if (sbr_at_core_rate) {
        put(w, sf_index, 4);
        put(w, kObjectTypeLc, 5);
    }
}

int32_t build(const BlockParams *params, const PceRecord *inband, bool sbr_at_core_rate, Asc *out)
{
    // Clears `length` as well, which is set only on success, so a failed build leaves it 0 even if
    // some bytes or `channels` were filled in.
    std::memset(out, 0, sizeof(*out));
    if (params == nullptr)
        return AACPD_ERROR_INVALID_PARAMETERS;
    BitWriter w{out->bytes, sizeof(out->bytes), 0, false};
    const PceRecord *pce = nullptr;
    // A listed PCE wins even over a nonzero channel_config; `inband` counts only when there is no
    // list and channel_config is 0. If it is null as well, the channel check below refuses the
    // config.
    if (params->pce_count > 0) {
        if (params->pce_list == nullptr)
            return AACPD_ERROR_INVALID_PARAMETERS;
        pce = &params->pce_list[0];  // the first program is decoded
    } else if (params->channel_config == 0) {
        pce = inband;
    }
    const bool with_pce = pce != nullptr;
    if (with_pce) {
        const PceRecord &p = *pce;
        // The PCE numbers profiles one below the object types, so 1 here is the LC that put_head()
        // writes as 2.
        if (p.profile != 1)
            return AACD_ERROR_HEADER_TYPES;
        if (p.sample_rate_index < 0 || p.sample_rate_index > 11)
            return AACPD_ERROR_INVALID_PARAMETERS;
        // channelConfiguration 0: the PCE follows
        put_head(&w, static_cast<uint32_t>(p.sample_rate_index), 0, sbr_at_core_rate);
    } else {
        if (params->sample_rate_index < 0 || params->sample_rate_index > 11)
            return AACPD_ERROR_INVALID_PARAMETERS;
        if (asc_config_channels(params->channel_config) == 0)
            return AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG;
        put_head(&w, static_cast<uint32_t>(params->sample_rate_index),
                 static_cast<uint32_t>(params->channel_config), sbr_at_core_rate);
        out->channels = asc_config_channels(params->channel_config);
    }
    // GASpecificConfig: 1024-sample frames, no core coder, no extension.
    put(&w, 0, 1);
    put(&w, 0, 1);
    put(&w, 0, 1);
    if (with_pce) {
        int32_t r = put_pce(&w, *pce, &out->channels);
        if (r != 0)
            return r;
        // A PCE may list only data or coupling elements, which add no channels.
        if (out->channels == 0)
            return AACD_ERROR_PROG_CONFIG;
    }
    if (w.overflow)
        return AACD_ERROR_PROG_CONFIG;
    // Rounds up to whole bytes. Rate index 4 with two channels takes 16 bits, bytes 0x12 0x10, so
    // length 2; the SBR form takes 25 bits, so length 4.
    out->length = (w.bits + 7) / 8;
    return 0;
}

}  // namespace

int32_t asc_build(const BlockParams *params, const PceRecord *inband, Asc *out)
{
    return build(params, inband, false, out);
}

int32_t asc_build_sbr_at_core_rate(const BlockParams *params, const PceRecord *inband, Asc *out)
{
    return build(params, inband, true, out);
}

}  // namespace aacd_core
