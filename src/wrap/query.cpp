// SPDX-License-Identifier: LGPL-2.1-or-later
// The interface lookup and the wrapper's version text. The shared
// object's entry function, which hands out the lookup, is in entry.cpp.
#include "aacd_host.h"

static const char kVersionText[] = "AAC decoder Wrapper  build on Jul 25 2022 15:45:05";

extern "C" const char *AACDecVersionInfo(void)
{
    return kVersionText;
}

extern "C" StatusCode UniACodecQueryInterface(uint32_t id, void **out)
{
    if (out == nullptr)
        return STATUS_BAD_PARAMETER;
    void *op = nullptr;
    switch (id) {
    case IFACE_VERSION_INFO: op = reinterpret_cast<void *>(&AACDecVersionInfo); break;
    case IFACE_CREATE: op = reinterpret_cast<void *>(&AACDecCreate); break;
    case IFACE_DELETE: op = reinterpret_cast<void *>(&AACDecDelete); break;
    case IFACE_RESET: op = reinterpret_cast<void *>(&AACDecReset); break;
    case IFACE_SET_PARAMETER: op = reinterpret_cast<void *>(&AACDecSetPara); break;
    case IFACE_GET_PARAMETER: op = reinterpret_cast<void *>(&AACDecGetPara); break;
    case IFACE_DECODE_FRAME: op = reinterpret_cast<void *>(&AACDecFrameDecode); break;
    case IFACE_LAST_ERROR: op = reinterpret_cast<void *>(&AACDecLastErr); break;
    default: break;
    }
    *out = op;
    return STATUS_OK;
}
