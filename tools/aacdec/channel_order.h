// Channel orders. The library names channels with position codes; the core
// delivers them in AAC's order (centre first). For WAV the program hands the
// library channel tables that list, for each channel count, the core's codes
// in WAV order (ascending speaker-mask bit), and writes the matching mask.
#ifndef AACDEC_CHANNEL_ORDER_H
#define AACDEC_CHANNEL_ORDER_H

#include <cstdint>
#include <string>

#include "aacd_host.h"

// Position codes as the library's built-in layouts use them.
enum ChannelPos : int32_t {
    POS_MONO = 0,
    POS_FRONT_LEFT = 1,
    POS_FRONT_RIGHT = 2,
    POS_REAR_CENTER = 3,
    POS_REAR_LEFT = 4,
    POS_REAR_RIGHT = 5,
    POS_LFE = 6,
    POS_FRONT_CENTER = 7,
    POS_FRONT_LEFT_OF_CENTER = 8,
    POS_FRONT_RIGHT_OF_CENTER = 9,
    POS_SIDE_LEFT = 10,
    POS_SIDE_RIGHT = 11,
};

// Channel tables that put the core's channels into WAV order; the record
// points into constant arrays.
ChannelTables wav_channel_tables();

// WAVE_FORMAT_EXTENSIBLE speaker mask for `channels` channels in the order
// that wav_channel_tables() gives; 0 when there is none.
uint32_t wav_channel_mask(uint32_t channels);

// "L R C LFE Ls Rs" for a layout of codes ("?" for unknown codes);
// "layout not stated" when every code is 0, as the library leaves mono and
// stereo without channel tables.
std::string layout_text(const int32_t *codes, uint32_t channels);

#endif
