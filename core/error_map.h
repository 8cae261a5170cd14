// SPDX-License-Identifier: GPL-2.0-or-later
// error_map.h - FAAD2's frame error numbers as core error codes.
#ifndef AACD_CORE_ERROR_MAP_H
#define AACD_CORE_ERROR_MAP_H

#include <cstdint>

namespace aacd_core {

// The core error code (31..54) for a non-zero NeAACDecFrameInfo.error.
int32_t error_from_faad(uint8_t faad_error);

}  // namespace aacd_core

#endif
