// SPDX-License-Identifier: GPL-2.0-or-later
// frame_tail.h - what FAAD2 finds behind the end of a frame.
//
// FAAD2's bit reader returns zero bits once it has read past the buffer it
// was given, and all-zero bits parse as one silent single-channel element
// after another. A frame that runs past its end (damaged or foreign input)
// therefore went on as up to 48 such elements, each with an inverse MDCT,
// before FAAD2's element limit failed it: the largest cost of a failed frame.
//
// So FAAD2 gets a copy of the frame followed by kTailBytes of one-bits.
// Read as an element id they are the end of the frame (111), so FAAD2 stops
// at the first element boundary behind the input; an element cut by the end
// of the input fails on its first field (a reserved bit, a band count) or
// ends at the next boundary. A frame FAAD2 finishes past the end of the
// input is failed by the caller (see kFailingFrame).
#ifndef AACD_CORE_FRAME_TAIL_H
#define AACD_CORE_FRAME_TAIL_H

#include <cstdint>

namespace aacd_core {

constexpr uint32_t kTailBytes = 1024;
// Longest frame that is copied: the wrapper stages at most 4608 bytes.
constexpr uint32_t kTailedFrameMax = 4608;
constexpr uint32_t kTailedBufferBytes = kTailedFrameMax + kTailBytes;

// Copies `length` bytes of `frame` into `buffer` (kTailedBufferBytes long)
// so that one-bits follow them for at least kTailBytes. False, with nothing
// written, when the frame is longer than kTailedFrameMax.
//
// `*unknown` is how many leading bytes of `buffer` may hold anything other
// than one-bits; everything behind them is 0xFF. Set it to
// kTailedBufferBytes for a buffer of unknown contents. Frames of a stream
// have similar lengths, so only the bytes between this frame's end and the
// longer last frame's end are set, not the whole tail each time.
bool copy_with_tail(uint8_t *buffer, uint32_t *unknown, const uint8_t *frame, uint32_t length);

// One byte that FAAD2 refuses at once (a coupling element, which this build
// does not decode). Decoding it after a frame that was finished past the
// end of the input makes FAAD2 clear its filterbank and SBR state, as it
// does for every failed frame, so the next frame starts as it would have.
extern const uint8_t kFailingFrame[1];

}  // namespace aacd_core

#endif
