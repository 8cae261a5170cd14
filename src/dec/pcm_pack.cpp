// 32-bit core samples to 16-bit host PCM, in place, with an optional
// reordering of each group into the host's layout.
#include "pcm_pack.h"

#include <string.h>

#include "../wrap/instance.h"
#include "../wrap/output_format.h"

// Largest channel count that can be reordered: the built-in layouts stop at 8.
static const uint32_t kMaxReorderChannels = 8;

// Samples converted per block of the in-order loop. Each block is read
// whole before any of it is written, which keeps in-place packing correct
// (the 16-bit output of a block overlaps only its own 32-bit input) and
// lets the compiler turn the block into vector loads, narrows and stores.
static const uint32_t kBlock = 16;

static inline int16_t low_16(int32_t v)
{
    // The low 16 bits as a signed value: values outside the range wrap.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

static void pack_in_order(const int32_t *source, int16_t *destination, uint32_t total)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *out = reinterpret_cast<unsigned char *>(destination);
    uint32_t i = 0;
    for (; i + kBlock <= total; i += kBlock) {
        int32_t wide[kBlock];
        int16_t narrow[kBlock];
        memcpy(wide, in + 4 * static_cast<size_t>(i), sizeof wide);
        for (uint32_t k = 0; k < kBlock; ++k)
            narrow[k] = low_16(wide[k]);
        memcpy(out + 2 * static_cast<size_t>(i), narrow, sizeof narrow);
    }
    for (; i < total; ++i) {
        int32_t v;
        memcpy(&v, in + 4 * static_cast<size_t>(i), sizeof v);
        const int16_t s = low_16(v);
        memcpy(out + 2 * static_cast<size_t>(i), &s, sizeof s);
    }
}

// map[i] = position in the core's order of the channel that the host's
// layout puts at position i. Clears layout_from_table when a code of the
// host's layout has no channel in the core's order. The first match wins.
static void build_position_map(DecoderInstance *inst, uint32_t channels, uint32_t *map)
{
    OutputFormat &format = inst->output_format;
    const int32_t *core_order = aacd_channel_layouts[channels];
    for (uint32_t i = 0; i < channels; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < channels && !found; ++j) {
            if (format.layout[i] == core_order[j]) {
                map[i] = j;
                found = true;
            }
        }
        if (!found)
            format.layout_from_table = 0;
    }
}

static void pack_reordered(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                           uint32_t channels, const uint32_t *map)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *out = reinterpret_cast<unsigned char *>(destination);
    for (uint32_t g = 0; g < frame_samples; ++g) {
        // The whole group is read before any of it is written: in place,
        // the first group's output overlaps its own input.
        int32_t wide[kMaxReorderChannels];
        int16_t group[kMaxReorderChannels];
        const size_t first = static_cast<size_t>(g) * channels;
        memcpy(wide, in + 4 * first, channels * sizeof(int32_t));
        for (uint32_t j = 0; j < channels; ++j)
            group[j] = low_16(wide[map[j]]);
        memcpy(out + 2 * first, group, channels * sizeof(int16_t));
    }
}

extern "C" void sample_32_to_16(DecoderInstance *inst, const int32_t *source, int16_t *destination,
                                uint32_t frame_samples, uint32_t channels)
{
    const uint32_t total = frame_samples * channels;
    OutputFormat &format = inst->output_format;

    if (format.layout_from_table == 1) {
        // Only counts with a built-in layout have a core order to look codes
        // up in; for the others (seven, or more than eight) the host's
        // layout cannot be honoured and the frame goes out in the core's order.
        if (channels > kMaxReorderChannels || aacd_channel_layouts[channels] == nullptr) {
            format.layout_from_table = 0;
        } else {
            uint32_t map[kMaxReorderChannels];
            build_position_map(inst, channels, map);
            if (format.layout_from_table == 1) {
                pack_reordered(source, destination, frame_samples, channels, map);
                return;
            }
        }
    }
    // Flag 0, a cleared flag, or a host-stored flag other than 0 and 1
    // (which leaves the identity order): samples in the core's order.
    pack_in_order(source, destination, total);
}
