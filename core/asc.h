// SPDX-License-Identifier: GPL-2.0-or-later
// asc.h - the AudioSpecificConfig the core hands FAAD2, built from what the
// wrapper put in BlockParams.
//
// FAAD2 is always set up with NeAACDecInit2 on an AudioSpecificConfig
// (ISO/IEC 14496-3 1.6.2.1) describing AAC LC: for ADTS and raw frames it
// carries the sampling index and channel configuration of BlockParams; for
// ADIF (channel configuration 0) the first PceRecord is written back out as a
// program_config_element inside the GASpecificConfig. The bytes double as the
// key of the current configuration: when they change between frames the
// decoder is set up again.
#ifndef AACD_CORE_ASC_H
#define AACD_CORE_ASC_H

#include <cstdint>

#include "aacd_core.h"

namespace aacd_core {

struct Asc {
    uint8_t bytes[64];
    uint32_t length;     // bytes used
    uint32_t channels;   // channels the configuration declares
};

// Fills `out` from `params`. A PCE comes from params->pce_list[0] (ADIF) or,
// for channel configuration 0 without a list, from `inband` (the PCE at the
// front of the frame; null when there is none). Returns 0, or the core error
// code that says why no decoder can be set up: AACPD_ERROR_INVALID_PARAMETERS
// (sampling index outside 0..11, no parameters),
// AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG (channel configuration outside 1..7
// and no PCE),
// AACD_ERROR_PROG_CONFIG (a PCE whose counts do not fit its fields) or
// AACD_ERROR_HEADER_TYPES (a PCE of another profile than LC).
int32_t asc_build(const BlockParams *params, const PceRecord *inband, Asc *out);

// The same configuration with SBR signalled explicitly at the AAC core's
// rate (downsampled SBR): FAAD2 then runs SBR with half its synthesis bands
// and delivers 1024 samples per frame at the core's rate instead of 2048 at
// twice the rate. Used for streams whose doubled-rate frame would not fit
// the output buffer (SBR with four or more channels). Same results as
// asc_build.
int32_t asc_build_sbr_at_core_rate(const BlockParams *params, const PceRecord *inband, Asc *out);

// Channels of channel configuration 1..7 (ISO/IEC 14496-3 table 1.19).
uint32_t asc_config_channels(int32_t channel_config);

}  // namespace aacd_core

#endif
