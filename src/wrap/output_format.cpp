// SPDX-License-Identifier: LGPL-2.1-or-later
// Keeps output_format in step with the frames the core decodes and tells
// the driver when the host must read it again.
#include "output_format.h"

#include <string.h>

#include "instance.h"

static const int32_t aacd_1channel_layout[1] = CHANNEL_LAYOUT_CORE_1;
static const int32_t aacd_2channel_layout[2] = CHANNEL_LAYOUT_CORE_2;
static const int32_t aacd_3channel_layout[3] = CHANNEL_LAYOUT_CORE_3;
static const int32_t aacd_4channel_layout[4] = CHANNEL_LAYOUT_CORE_4;
static const int32_t aacd_5channel_layout[5] = CHANNEL_LAYOUT_CORE_5;
static const int32_t aacd_6channel_layout[6] = CHANNEL_LAYOUT_CORE_6;
static const int32_t aacd_8channel_layout[8] = CHANNEL_LAYOUT_CORE_8;

extern "C" const int32_t *const aacd_channel_layouts[9] = {
    nullptr,
    aacd_1channel_layout,
    aacd_2channel_layout,
    aacd_3channel_layout,
    aacd_4channel_layout,
    aacd_5channel_layout,
    aacd_6channel_layout,
    nullptr,
    aacd_8channel_layout,
};

static const uint32_t kBuiltInCounts = sizeof aacd_channel_layouts / sizeof aacd_channel_layouts[0];

static bool core_states_layout(const DecodeInfo &info, uint32_t n)
{
    return info.layout_stated == AACD_CORE_LAYOUT_STATED && n >= 3 && n <= AACD_MAX_LAYOUT;
}

extern "C" const int32_t *aacd_core_channel_order(const DecoderInstance *inst, uint32_t n)
{
    const DecodeInfo &info = inst->core.decode_info;
    if (core_states_layout(info, n))
        return info.layout;
    return n < kBuiltInCounts ? aacd_channel_layouts[n] : nullptr;
}

// True when every code of `layout` names one of the channels in `order`.
static bool names_channels_of(const int32_t *layout, const int32_t *order, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < n && !found; ++j)
            found = layout[i] == order[j];
        if (!found)
            return false;
    }
    return true;
}

static const uint32_t kTableEntries = sizeof(((ChannelTables *)nullptr)->layouts) /
                                      sizeof(((ChannelTables *)nullptr)->layouts[0]);

// A host-chosen layout in force for n channels: taken from the tables for
// that count, or stored by the host. A layout from the tables describes
// one channel count; when the stream's count changes, the old layout would
// mislabel the new frame (and could not be matched by the packing), so the
// tables are consulted afresh.
static bool host_layout_in_force(const OutputFormat &format, uint32_t n)
{
    if (format.layout_from_table == 0)
        return false;
    return !(format.layout_from_table == 1 && format.channels != 0 && format.channels != n);
}

extern "C" int aacd_channel_tables_reach(const DecoderInstance *inst, uint32_t n)
{
    const ChannelTables &tables = inst->channel_tables;
    return tables.count == 0 || n <= tables.count || host_layout_in_force(inst->output_format, n);
}

// Takes the host's layout for n channels from its channel tables, unless a
// host-chosen layout is already in force.
static StatusCode apply_channel_tables(DecoderInstance *inst, uint32_t n)
{
    const ChannelTables &tables = inst->channel_tables;
    OutputFormat &format = inst->output_format;
    if (tables.count == 0)
        return STATUS_OK;
    if (host_layout_in_force(format, n))
        return STATUS_OK;
    if (n > tables.count)
        return STATUS_STREAM_ERROR;
    format.layout_from_table = 0;
    // The tables have no entry beyond nine channels and the record holds
    // twelve codes; such counts find no host layout.
    if (n >= kTableEntries || n > AACD_MAX_LAYOUT || tables.layouts[n] == nullptr)
        return STATUS_OK;
    // A layout the core states (a program config element's) may hold other
    // channels than the host's table for the count names (side instead of
    // rear surrounds, an LFE instead of a centre): such a table cannot be
    // honoured, and announcing it would mislabel the frame. The core's own
    // layout is announced instead, and the host orders it itself.
    if (core_states_layout(inst->core.decode_info, n) &&
        !names_channels_of(tables.layouts[n], inst->core.decode_info.layout, n))
        return STATUS_OK;
    memcpy(format.layout, tables.layouts[n], n * sizeof(int32_t));
    format.layout_from_table = 1;
    return STATUS_OK;
}

// A few codes, compared on every frame: a loop the compiler keeps inline
// costs less than a call to memcmp.
static bool same_codes(const int32_t *a, const int32_t *b, uint32_t n)
{
    int32_t differ = 0;
    for (uint32_t i = 0; i < n; ++i)
        differ |= a[i] ^ b[i];
    return differ == 0;
}

extern "C" StatusCode update_output_format(DecoderInstance *inst)
{
    const DecodeInfo &info = inst->core.decode_info;
    const uint32_t n = info.channels;
    const uint32_t rate = info.sample_rate;
    OutputFormat &format = inst->output_format;

    const StatusCode tables = apply_channel_tables(inst, n);
    if (tables != STATUS_OK)
        return tables;

    // Layout codes beyond the record's twelve are neither compared nor copied.
    const uint32_t codes = n < AACD_MAX_LAYOUT ? n : AACD_MAX_LAYOUT;
    // Three channels or more are described in the core's order unless the
    // host chose a layout; that order changes with the stream (a program
    // config element's layout after a channel configuration's, say) even
    // where rate and count stay.
    const int32_t *core_order = aacd_core_channel_order(inst, n);
    const bool from_core = n >= 3 && format.layout_from_table == 0 && core_order != nullptr;
    const bool changed = format.sample_rate != rate || format.channels != n ||
                         !same_codes(format.layout, inst->announced_layout, codes) ||
                         (from_core && !same_codes(core_order, inst->announced_layout, codes));
    if (!changed || n == 0)
        return STATUS_OK;

    format.width = 16;
    format.depth = 16;
    format.channels = n;
    format.interleave = 1;
    format.sample_rate = rate;
    memcpy(inst->announced_layout, format.layout, codes * sizeof(int32_t));

    // One and two channels keep what the record holds.
    if (from_core) {
        memcpy(format.layout, core_order, codes * sizeof(int32_t));
        memcpy(inst->announced_layout, core_order, codes * sizeof(int32_t));
    }
    return STATUS_FORMAT_CHANGED;
}
