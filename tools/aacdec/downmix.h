// SPDX-License-Identifier: GPL-2.0-or-later
// --downmix stereo: three to six channels folded to two with the ITU-R
// BS.775 coefficients (centre and surrounds at -3 dB, LFE left out),
// rounded and clipped to 16 bits. Channels are told apart by their
// position codes, so any order the library delivers works.
#ifndef AACDEC_DOWNMIX_H
#define AACDEC_DOWNMIX_H

#include <cstddef>
#include <cstdint>

// Gains of one input channel into the left and right outputs.
struct DownmixGains {
    float left;
    float right;
};

// The gains for `channels` channels (3 to 6) with the given position codes
// (all 0: not stated, taken as the count's usual layout in WAV order, as
// FFmpeg takes a layout it cannot name: L R C, then the surround channel,
// or LFE and the surround pair). False for a count outside 3 to 6.
bool downmix_gains(const int32_t *codes, uint32_t channels, DownmixGains *gains);

// Folds `frames` interleaved frames of `channels` channels into stereo
// frames at out (2 * frames samples).
void downmix_stereo(const int16_t *in, size_t frames, uint32_t channels, const DownmixGains *gains, int16_t *out);

#endif
