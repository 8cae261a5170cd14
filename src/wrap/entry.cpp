// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared object's entry function, kept apart so that programs linking
// the wrapper's objects directly (the unit tests) keep their own _start.
#include "aacd_host.h"

// Recorded as the ELF entry point of the shared object; a host that finds
// the library by its entry gets the lookup from it.
extern "C" AACD_EXPORT void *_start(void)
{
    return reinterpret_cast<void *>(&UniACodecQueryInterface);
}
