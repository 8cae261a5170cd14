// SPDX-License-Identifier: LGPL-2.1-or-later
// AACDecLastErr: the name of the core error code kept in last_error.
#include "instance.h"

namespace {
struct ErrorName {
    int32_t code;
    const char *name;
};
}

// The core's list of named codes (aacd_core.h), each named by its
// identifier.
#define AACD_ERROR_ROW(name, code) {code, #name},
static const ErrorName kErrors[] = {AACD_CORE_ERRORS(AACD_ERROR_ROW)};
#undef AACD_ERROR_ROW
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
