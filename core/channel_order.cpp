// SPDX-License-Identifier: GPL-2.0-or-later
#include "channel_order.h"

#include <neaacdec.h>

#include "aacd_host.h"

namespace aacd_core {
namespace {

// Works out output channel order along two separate routes. channel_map sorts the decoder's
// channels into groups by position code and writes an index map. pce_layout counts the channels a
// program config element declares and lets place walk its element lists, giving each channel a
// position code. Group is the cursor of that walk: the take functions advance it only when they
// succeed, and done tells whether a list was used up.
uint32_t group_of(uint8_t position)
{
    switch (position) {
    case FRONT_CHANNEL_CENTER:
    case FRONT_CHANNEL_LEFT:
    case FRONT_CHANNEL_RIGHT:
        return 0;
    case SIDE_CHANNEL_LEFT:
    case SIDE_CHANNEL_RIGHT:
        return 1;
    case BACK_CHANNEL_LEFT:
    case BACK_CHANNEL_RIGHT:
    case BACK_CHANNEL_CENTER:
        return 2;
    case LFE_CHANNEL:
        return 3;
    default:
        return 4;
    }
}

}  // namespace

void channel_map(const uint8_t *positions, uint32_t channels, uint32_t declared_channels,
                 bool mono_as_stereo, uint8_t *map, uint32_t *out_channels)
{
    if (channels > kMaxFaadChannels)
        channels = kMaxFaadChannels;
    if (declared_channels == 1 && channels == 2 && !mono_as_stereo) {
        map[0] = 0;
        *out_channels = 1;
        return;
    }
    // One pass per group keeps the incoming order inside a group: positions LFE, front left, front
    // right give map 1, 2, 0. Each channel falls in exactly one group, so n ends equal to
    // channels.
    uint32_t n = 0;
    for (uint32_t group = 0; group <= 4; ++group)
        for (uint32_t i = 0; i < channels; ++i)
            if (group_of(positions[i]) == group)
                map[n++] = static_cast<uint8_t>(i);
    *out_channels = n;
}

}  // namespace aacd_core

namespace aacd_core {
namespace {

struct Group {
    const ElementList *list;
    uint32_t next;  // the next element of the list to place
};

// Channels of an element list (a pair element gives two).
uint32_t list_channels(const ElementList &list)
{
    uint32_t n = 0;
    for (int32_t i = 0; i < list.count && i < AACD_MAX_ELEMENTS; ++i)
        n += list.flag[i] != 0 ? 2 : 1;
    return n;
}

// Takes one pair from the group: a pair element, or two single elements.
bool take_pair(Group *g)
{
    const ElementList &l = *g->list;
    // The cast needs a count that is not negative; pce_layout checks that before place runs.
    if (g->next >= static_cast<uint32_t>(l.count))
        return false;
    if (l.flag[g->next] != 0) {
        g->next += 1;
        return true;
    }
    // A single with no partner, or with a pair element behind it, leaves the cursor where it was.
    if (g->next + 1 >= static_cast<uint32_t>(l.count) || l.flag[g->next + 1] != 0)
        return false;
    g->next += 2;
    return true;
}

bool take_single(Group *g)
{
    const ElementList &l = *g->list;
    if (g->next >= static_cast<uint32_t>(l.count) || l.flag[g->next] != 0)
        return false;
    g->next += 1;
    return true;
}

bool done(const Group &g) { return g.next == static_cast<uint32_t>(g.list->count); }

void put2(int32_t *codes, uint32_t *n, int32_t left, int32_t right)
{
    codes[(*n)++] = left;
    codes[(*n)++] = right;
}

// Positions in the listed order, or false when the lists have no standard
// reading.
bool place(const PceRecord &pce, int32_t *codes)
{
    uint32_t n = 0;
    Group front{&pce.front_elements, 0};
    // An odd total means a centre: one single plus one pair is 3 channels.
    if (list_channels(pce.front_elements) % 2 == 1) {
        if (!take_single(&front))
            return false;  // the odd channel is not listed first
        codes[n++] = CHANNEL_POS_FRONT_CENTER;
    }
    uint32_t front_pairs = 0;
    // Counts on a copy, so front stays put: whether its first pair is the inner or the outer one
    // depends on how many there are.
    Group probe = front;
    while (take_pair(&probe))
        ++front_pairs;
    if (!done(probe) || front_pairs > 2)
        return false;
    if (front_pairs == 2) {
        take_pair(&front);
        put2(codes, &n, CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER);
    }
    if (take_pair(&front))
        put2(codes, &n, CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT);

    Group side{&pce.side_elements, 0};
    bool side_pair = false;
    if (take_pair(&side)) {
        put2(codes, &n, CHANNEL_POS_SIDE_LEFT, CHANNEL_POS_SIDE_RIGHT);
        side_pair = true;
    }
    // A lone side channel or a second side pair is still unread here.
    if (!done(side))
        return false;

    Group back{&pce.back_elements, 0};
    uint32_t back_pairs = 0;
    probe = back;
    while (take_pair(&probe))
        ++back_pairs;
    // Back flags 1, 1, 0 without a side pair become side L/R, rear L/R and rear centre.
    if (back_pairs == 2 && !side_pair) {
        take_pair(&back);
        put2(codes, &n, CHANNEL_POS_SIDE_LEFT, CHANNEL_POS_SIDE_RIGHT);
        --back_pairs;
    }
    if (back_pairs > 1)
        return false;
    if (take_pair(&back))
        put2(codes, &n, CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT);
    if (take_single(&back))
        codes[n++] = CHANNEL_POS_REAR_CENTER;
    if (!done(back))
        return false;

    if (pce.lfe_elements.count > 1)
        return false;
    if (pce.lfe_elements.count == 1)
        codes[n++] = CHANNEL_POS_LFE;
    return true;
}

}  // namespace

void pce_layout(const PceRecord &pce, PceLayout *out)
{
    *out = PceLayout{};
    const ElementList *lists[] = {&pce.front_elements, &pce.side_elements, &pce.back_elements};
    uint32_t channels = 0;
    for (const ElementList *l : lists) {
        // Leaves channels at 0, which reads as no element.
        if (l->count < 0 || l->count > AACD_MAX_ELEMENTS)
            return;
        channels += list_channels(*l);
    }
    if (pce.lfe_elements.count < 0 || pce.lfe_elements.count > AACD_MAX_ELEMENTS)
        return;
    channels += static_cast<uint32_t>(pce.lfe_elements.count);
    out->channels = channels;
    if (channels == 0 || channels > kMaxLayoutChannels)
        return;
    int32_t codes[kMaxLayoutChannels + 4] = {};
    // On success each list was used up, so place wrote one code per channel, 11 at most. On
    // failure the partly filled local array is dropped and out->codes stays zero, with channels
    // still set.
    if (place(pce, codes)) {
        for (uint32_t i = 0; i < channels; ++i)
            out->codes[i] = codes[i];
        out->placed = 1;
    }
}

}  // namespace aacd_core
