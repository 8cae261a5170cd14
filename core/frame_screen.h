// SPDX-License-Identifier: GPL-2.0-or-later
// frame_screen.h - a cheap look at the start of a raw_data_block before
// FAAD2 decodes it.
//
// FAAD2 reconstructs every channel element (inverse MDCT included) as soon
// as it has parsed it, and only then reads the next element. Input that is
// not AAC at all can therefore cost a great deal before it fails: a run of
// zero bytes parses as one silent single-channel element after another, 64
// of them with a filterbank pass each, per byte the caller then drops.
//
// The screen reads the frame's first syntax elements as far as that is
// possible without Huffman decoding (fill and data elements are skipped by
// their length, silent channel elements by their fixed layout) and refuses
// the frame when they cannot start a frame of the configured stream:
//  - a first channel element of the wrong kind for the channel
//    configuration (1: single channel, 2: channel pair, 3..7: the centre's
//    single channel element first);
//  - more channel elements than the configuration has;
//  - the faults FAAD2 stops at without decoding anything: a coupling
//    element (FAAD2 as built here has no coupling support), a set reserved bit in ics_info, more scalefactor bands than
//    the sampling rate has, a fill or data element longer than the input.
// Anything it cannot judge (a PCE, a channel element with spectral data, a
// frame cut short) it leaves to FAAD2, so a frame it lets through decodes
// exactly as before.
#ifndef AACD_CORE_FRAME_SCREEN_H
#define AACD_CORE_FRAME_SCREEN_H

#include <cstdint>

#include "asc.h"

namespace aacd_core {

struct FrameLayout {
    int32_t sf_index;        // sampling frequency index of the AAC core rate
    int32_t channel_config;  // 1..7, or 0 when a PCE describes the channels
    uint32_t channels;       // channels the configuration declares
};

// The layout FAAD2 was set up with by `asc`.
FrameLayout frame_layout(const Asc &asc);

// 0 when the frame may start as it does; otherwise the FAAD2 error number
// (as error_from_faad() takes it) that FAAD2 would reach for it.
uint8_t screen_frame(const uint8_t *frame, uint32_t length, const FrameLayout &layout);

}  // namespace aacd_core

#endif
