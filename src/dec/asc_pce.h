// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The program configuration element inside an AudioSpecificConfig
 * (ISO/IEC 14496-3 1.6.2.1 and 4.4.1): an MP4 track whose channel
 * configuration is 0 describes its channels there, not in its frames.
 * Stream set-up reads it into a PceRecord for the core, as an ADIF header's
 * elements are.
 */
#ifndef AACD_ASC_PCE_H
#define AACD_ASC_PCE_H

#include <stdint.h>

#include "aacd_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the AudioSpecificConfig in asc[0..size) has channel configuration
 * 0 and a GASpecificConfig whose program_config_element was read into
 * record (within the limits of get_prog_config); 0 when it states a channel
 * configuration or is no general audio configuration; -1 when the element
 * is refused or runs past the end. record is written only on 1. */
int32_t aacd_asc_read_pce(const uint8_t *asc, uint32_t size, PceRecord *record);

#ifdef __cplusplus
}
#endif

#endif /* AACD_ASC_PCE_H */
