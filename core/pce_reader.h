// SPDX-License-Identifier: GPL-2.0-or-later
// pce_reader.h - a program_config_element read from the front of a frame.
//
// ADTS headers with channel configuration 0 leave the channel arrangement to
// a PCE at the start of the raw data block (ffmpeg writes 5.1 with side
// surrounds this way). FAAD2 can only be set up with such a PCE inside the
// AudioSpecificConfig, so the core reads it from the frame into a PceRecord
// and configures from that, as for ADIF.
#ifndef AACD_CORE_PCE_READER_H
#define AACD_CORE_PCE_READER_H

#include <cstdint>

#include "aacd_core.h"

namespace aacd_core {

// When the raw data block in data[0..length) begins with a PCE element
// (id_syn_ele 5), reads it into `out` and returns true. Returns false for
// any other first element or when the element runs past `length`.
bool pce_read_leading(const uint8_t *data, uint32_t length, PceRecord *out);

}  // namespace aacd_core

#endif
