// SPDX-License-Identifier: LGPL-2.1-or-later
// The core's channel layouts in speaker order: the channel tables aacdec
// (WAV order) and the element (GStreamer's order) give the library.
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
