// SPDX-License-Identifier: LGPL-2.1-or-later
// The core's channel layouts in speaker order, which aacdec (WAV order) and
// the element (GStreamer's order) give the library as channel tables, and
// the speakers a layout's position codes name.
#include "aacd_host_loop.h"

namespace {

//   1: C                  -> C
//   2: L R                -> L R
//   3: C L R              -> L R C
//   4: C Lc Rc Cs         -> Lc Rc C Cs (the pair beside the centre is the
//                            only front pair: front left and right)
//   5: C L R Ls Rs        -> L R C Ls Rs
//   6: C L R Ls Rs LFE    -> L R C LFE Ls Rs
//   8: C Lc Rc L R Ls Rs LFE, the outer pair coded as the side pair
//                         -> the outer pair, C, LFE, Ls Rs, the inner pair
const int32_t k1[] = {CHANNEL_POS_FRONT_CENTER};
const int32_t k2[] = {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT};
const int32_t k3[] = {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER};
const int32_t k4[] = {CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER,
                      CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_REAR_CENTER};
const int32_t k5[] = {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER,
                      CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT};
const int32_t k6[] = {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT, CHANNEL_POS_FRONT_CENTER,
                      CHANNEL_POS_LFE,        CHANNEL_POS_REAR_LEFT,   CHANNEL_POS_REAR_RIGHT};
const int32_t k8[] = {CHANNEL_POS_SIDE_LEFT, CHANNEL_POS_SIDE_RIGHT, CHANNEL_POS_FRONT_CENTER,
                      CHANNEL_POS_LFE,       CHANNEL_POS_REAR_LEFT,  CHANNEL_POS_REAR_RIGHT,
                      CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER};

const int32_t *const kLayouts[9] = {nullptr, k1, k2, k3, k4, k5, k6, nullptr, k8};

}  // namespace

extern "C" const int32_t *aacd_host_speaker_order_layout(uint32_t n)
{
    return n < 9 ? kLayouts[n] : nullptr;
}

extern "C" int aacd_host_speakers(const int32_t *codes, uint32_t n, uint8_t *speaker)
{
    bool main_pair = false, side_pair = false;
    for (uint32_t i = 0; i < n; ++i) {
        main_pair = main_pair || codes[i] == CHANNEL_POS_FRONT_LEFT || codes[i] == CHANNEL_POS_FRONT_RIGHT;
        side_pair = side_pair || codes[i] == CHANNEL_POS_SIDE_LEFT || codes[i] == CHANNEL_POS_SIDE_RIGHT;
    }
    const bool inner_pair_beside = main_pair || side_pair;
    uint32_t seen = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int s;
        switch (codes[i]) {
        case CHANNEL_POS_FRONT_LEFT: s = AACD_HOST_SPEAKER_FRONT_LEFT; break;
        case CHANNEL_POS_FRONT_RIGHT: s = AACD_HOST_SPEAKER_FRONT_RIGHT; break;
        case CHANNEL_POS_FRONT_CENTER: s = AACD_HOST_SPEAKER_FRONT_CENTER; break;
        case CHANNEL_POS_LFE: s = AACD_HOST_SPEAKER_LFE; break;
        case CHANNEL_POS_REAR_LEFT: s = AACD_HOST_SPEAKER_REAR_LEFT; break;
        case CHANNEL_POS_REAR_RIGHT: s = AACD_HOST_SPEAKER_REAR_RIGHT; break;
        case CHANNEL_POS_FRONT_LEFT_OF_CENTER:
            s = inner_pair_beside ? AACD_HOST_SPEAKER_FRONT_LEFT_OF_CENTER : AACD_HOST_SPEAKER_FRONT_LEFT;
            break;
        case CHANNEL_POS_FRONT_RIGHT_OF_CENTER:
            s = inner_pair_beside ? AACD_HOST_SPEAKER_FRONT_RIGHT_OF_CENTER : AACD_HOST_SPEAKER_FRONT_RIGHT;
            break;
        case CHANNEL_POS_REAR_CENTER: s = AACD_HOST_SPEAKER_REAR_CENTER; break;
        case CHANNEL_POS_SIDE_LEFT: s = main_pair ? AACD_HOST_SPEAKER_SIDE_LEFT : AACD_HOST_SPEAKER_FRONT_LEFT; break;
        case CHANNEL_POS_SIDE_RIGHT: s = main_pair ? AACD_HOST_SPEAKER_SIDE_RIGHT : AACD_HOST_SPEAKER_FRONT_RIGHT; break;
        default: return 0;
        }
        if ((seen & (1u << s)) != 0)
            return 0;
        seen |= 1u << s;
        speaker[i] = static_cast<uint8_t>(s);
    }
    return 1;
}
