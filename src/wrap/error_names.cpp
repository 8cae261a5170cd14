// SPDX-License-Identifier: LGPL-2.1-or-later
// AACDecLastErr: the name of the core error code kept in last_error.
#include "instance.h"

namespace {
struct ErrorName {
    int32_t code;
    const char *name;
};
}

static const ErrorName kErrors[] = {
    {0, "AACD_ERROR_NO_ERROR"},
    {1, "AACD_ERROR_EOF"},
    {31, "AACD_ERROR_START_BLOCK"},
    {32, "AACD_ERROR_HUFFDECODE"},
    {33, "AACD_ERROR_GETCC"},
    {34, "AACD_ERROR_DATA_CHN"},
    {35, "AACD_ERROR_PROG_CONFIG"},
    {36, "AACD_ERROR_MCINFO"},
    {37, "AACD_ERROR_END_BLOCK"},
    {38, "AACD_ERROR_HEADER_TYPES"},
    {39, "AACD_ERROR_NOT_SUPPORTED_PCM_BITS"},
    {40, "AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG"},
    {41, "AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT"},
    {42, "AACD_ERROR_SEEKING"},
    {43, "AACD_ERROR_PNS"},
    {44, "AACD_ERROR_MS_STEREO"},
    {45, "AACD_ERROR_IS_STEREO"},
    {46, "AACD_ERROR_DEINTERLEAVE"},
    {47, "AACD_ERROR_TNS_COEF_RES"},
    {48, "AACD_ERROR_BLOCK_TYPE"},
    {49, "AACPD_ERROR_SBRD_CONCEAL"},
    {50, "AACPD_ERROR_SBRD_NOT_INITIALIZED"},
    {51, "AACD_ERROR_INIT"},
    {52, "AACD_ERROR_INVALID_HEADER"},
    {53, "AACPD_ERROR_INVALID_PARAMETERS"},
    {54, "AACPD_ERROR_MEMALLOC"},
};
static_assert(sizeof kErrors / sizeof kErrors[0] == 26, "one row per named core code");

extern "C" const char *AACDecLastErr(DecoderInstance *inst)
{
    if (inst == nullptr)
        return nullptr;
    for (const ErrorName &row : kErrors)
        if (row.code == inst->last_error)
            return row.name;
    return nullptr;
}
