// SPDX-License-Identifier: GPL-2.0-or-later
// An instance as a host sees it: the values AACDecGetPara and AACDecLastErr
// give, read the way a host reads them, for tests that check a behaviour
// through the interface instead of through the instance's fields.
// Test support only.
#ifndef AACD_TEST_HOST_VIEW_H
#define AACD_TEST_HOST_VIEW_H

#include <cstdint>
#include <cstring>
#include <string>

#include "aacd_core.h"
#include "aacd_host.h"

namespace hostview {

// A uint32_t parameter; 0xFFFFFFFF when the library refuses the read.
inline uint32_t u32(DecoderInstance *inst, uint32_t id)
{
    uint32_t v = 0;
    return AACDecGetPara(inst, id, &v) == STATUS_OK ? v : 0xFFFFFFFFu;
}

// Staged bytes the last decode call consumed.
inline uint32_t consumed(DecoderInstance *inst) { return u32(inst, PARAM_CONSUMED_BYTES); }
inline uint32_t sample_rate(DecoderInstance *inst) { return u32(inst, PARAM_SAMPLE_RATE); }
inline uint32_t channels(DecoderInstance *inst) { return u32(inst, PARAM_CHANNELS); }
inline uint32_t output_depth(DecoderInstance *inst) { return u32(inst, PARAM_OUTPUT_DEPTH); }
inline uint32_t bitrate(DecoderInstance *inst) { return u32(inst, PARAM_BITRATE); }

// What the host was last told about the PCM (all 0 when the read is refused).
inline OutputFormat output_format(DecoderInstance *inst)
{
    OutputFormat f;
    std::memset(&f, 0, sizeof f);
    if (AACDecGetPara(inst, PARAM_OUTPUT_FORMAT, &f) != STATUS_OK)
        std::memset(&f, 0, sizeof f);
    return f;
}

// The codec name, through the two indirections of PARAM_CODEC_NAME.
inline std::string codec_name(DecoderInstance *inst)
{
    const char *const *field = nullptr;
    if (AACDecGetPara(inst, PARAM_CODEC_NAME, &field) != STATUS_OK || field == nullptr || *field == nullptr)
        return "(none)";
    return *field;
}

// The name AACDecLastErr gives a core code: its identifier in aacd_core.h,
// or "(none)" for a code without one.
inline std::string core_error_name(int32_t code)
{
#define AACD_TEST_ERROR_NAME(name, value) \
    if (code == (value))                  \
        return #name;
    AACD_CORE_ERRORS(AACD_TEST_ERROR_NAME)
#undef AACD_TEST_ERROR_NAME
    return "(none)";
}

// What AACDecLastErr says, "(none)" for null.
inline std::string last_error(DecoderInstance *inst)
{
    const char *name = AACDecLastErr(inst);
    return name != nullptr ? name : "(none)";
}

}  // namespace hostview

#endif
