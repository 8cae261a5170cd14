// SPDX-License-Identifier: GPL-2.0-or-later
#include "error_map.h"

#include "aacd_core.h"

namespace aacd_core {

int32_t error_from_faad(uint8_t faad_error)
{
    // Numbers and meanings as NeAACDecGetErrorMessage() gives them (2.10).
    switch (faad_error) {
    case 3:   // invalid huffman codebook
    case 4:   // scalefactor out of range
    case 9:   // error decoding huffman scalefactor
    case 10:  // error decoding huffman codeword
    case 11:  // non-existent huffman codebook number
    case 17:  // quantised value out of range
        return AACD_ERROR_HUFFDECODE;
    case 2:   // pulse coding in short blocks
    case 16:  // too many scalefactor bands for the window
        return AACD_ERROR_BLOCK_TYPE;
    case 5:   // no ADTS syncword
        return AACD_ERROR_START_BLOCK;
    case 6:   // channel coupling element
        return AACD_ERROR_GETCC;
    case 7:   // channel configuration in an error resilient frame
    case 21:  // channel configuration changed in the stream
        return AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG;
    case 12:  // invalid number of channels
    case 27:  // output buffer too small
        return AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT;
    case 13:  // too many syntax elements
        return AACD_ERROR_MCINFO;
    case 14:  // frame runs past the input
        return AACD_ERROR_END_BLOCK;
    case 15:  // array index out of range (element tags, window groups)
        return AACD_ERROR_DEINTERLEAVE;
    case 19:  // invalid SBR parameter
    case 23:  // SBR appears after the first frame
    case 24:  // unexpected SBR fill element
    case 25:  // SBR data missing for some elements
        return AACPD_ERROR_SBRD_CONCEAL;
    case 20:  // SBR without initialisation
        return AACPD_ERROR_SBRD_NOT_INITIALIZED;
    case 22:  // program_config_element
    case 31:  // PCE not first in the frame
        return AACD_ERROR_PROG_CONFIG;
    case 29:  // PNS where not allowed
        return AACD_ERROR_PNS;
    case 1:   // gain control (SSR)
    case 8:   // error resilient scalefactors
    case 18:  // LTP lag
    case 26:  // LTP
    case 28:  // DRM CRC
    case 30:  // DRM extension payload
    case 33:  // MAIN prediction
        return AACD_ERROR_HEADER_TYPES;
    default:  // 32 (value not allowed) and anything newer
        return AACD_ERROR_INVALID_HEADER;
    }
}

}  // namespace aacd_core
