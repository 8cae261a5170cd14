// SPDX-License-Identifier: LGPL-2.1-or-later
#include "packing_order.h"

#include "output_format.h"

// Decides whether a decoded frame goes out in the host's channel order and, if so, fills the
// position map for it. One entry point takes the core's order from the built-in table and another
// from the instance. Both pass it to aacd_packing_order_from, which builds the map or clears
// layout_from_table. The instance path keeps its map beside the layout and core codes it was built
// from and reuses it while they match.
static const uint32_t kBuiltInCounts = sizeof aacd_channel_layouts / sizeof aacd_channel_layouts[0];

extern "C" const uint32_t *aacd_packing_order(OutputFormat *format, uint32_t channels,
                                         uint32_t map[AACD_MAX_REORDER_CHANNELS])
{
    const int32_t *core_order = channels < kBuiltInCounts ? aacd_channel_layouts[channels] : nullptr;
    return aacd_packing_order_from(format, core_order, channels, map);
}

extern "C" const uint32_t *aacd_packing_order_from(OutputFormat *format, const int32_t *core_order, uint32_t channels,
                                              uint32_t map[AACD_MAX_REORDER_CHANNELS])
{
    if (format->layout_from_table != 1)
        return nullptr;
    // Seven channels, or more than eight, have no core order to look the
    // host's codes up in: the frame goes out in the core's order.
    if (core_order == nullptr || channels > AACD_MAX_REORDER_CHANNELS ||
        aacd_pcm_position_map(format->layout, core_order, channels, map) == 0) {
        // Later calls then stop at the flag test above, until something sets the flag to 1 again.
        format->layout_from_table = 0;
        return nullptr;
    }
    return map;
}

static_assert(AACD_MAX_PACK_MAP == AACD_MAX_REORDER_CHANNELS, "the kept map holds every reorderable count");

extern "C" const uint32_t *aacd_instance_packing_order(DecoderInstance *inst, uint32_t channels)
{
    OutputFormat *format = &inst->output_format;
    if (format->layout_from_table != 1)
        return nullptr;
    const int32_t *core_order = aacd_core_channel_order(inst, channels);
    if (core_order != nullptr && inst->pack_map_channels == channels && channels <= AACD_MAX_PACK_MAP) {
        // A few codes, compared inline on every frame.
        int32_t differ = 0;
        // XOR is zero only for equal codes, so one mismatch in either list leaves differ nonzero.
        for (uint32_t i = 0; i < channels; ++i)
            differ |= (format->layout[i] ^ inst->pack_map_layout[i]) | (core_order[i] ^ inst->pack_map_core[i]);
        if (differ == 0)
            return inst->pack_map;
    }
    // Zeroed first because the build writes straight into pack_map: after a failed build, the old
    // count must not vouch for overwritten entries.
    inst->pack_map_channels = 0;
    const uint32_t *order = aacd_packing_order_from(format, core_order, channels, inst->pack_map);
    if (order != nullptr) {
        for (uint32_t i = 0; i < channels; ++i) {
            inst->pack_map_layout[i] = format->layout[i];
            inst->pack_map_core[i] = core_order[i];
        }
        inst->pack_map_channels = channels;
    }
    return order;
}
