// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a value is one of the statuses aacd_host.h defines: the check the
// unit tests and the fuzzers make on every result, against the header's
// list rather than the library's code.
#ifndef AACD_TEST_KNOWN_STATUS_H
#define AACD_TEST_KNOWN_STATUS_H

#include "aacd_host.h"

inline bool known_status(StatusCode st)
{
    switch (st) {
    case STATUS_OK: case STATUS_STREAM_ERROR: case STATUS_BAD_PARAMETER: case STATUS_NO_MEMORY:
    case STATUS_SETUP_ERROR: case STATUS_UNSUPPORTED_PROFILE: case STATUS_INIT_ERROR:
    case STATUS_NEED_MORE_DATA: case STATUS_FORMAT_CHANGED: case STATUS_END_OF_STREAM:
        return true;
    default:
        return false;
    }
}

#endif
