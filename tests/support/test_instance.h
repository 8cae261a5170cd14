// SPDX-License-Identifier: GPL-2.0-or-later
// An instance over the tests' logging host memory (host_memory.h), deleted
// with its owner. When the last such instance of a thread is gone, every
// block the host memory handed out must be free again (all_returned).
// For test programs that drive the library without the unit tests'
// fixture. Test support only.
#ifndef AACD_TEST_INSTANCE_H
#define AACD_TEST_INSTANCE_H

#include <cstdint>

#include "aacd_host.h"
#include "host_memory.h"

namespace testinst {

// Instances of this thread alive now.
inline int &alive()
{
    static thread_local int n = 0;
    return n;
}

struct Instance {
    DecoderInstance *inst = nullptr;

    Instance() : inst(AACDecCreate(hostmem::ops())) { ++alive(); }
    ~Instance() { close(); }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    StatusCode set(uint32_t id, uint32_t v) { return AACDecSetPara(inst, id, &v); }

    // Deletes the instance now.
    void close()
    {
        if (inst == nullptr)
            return;
        AACDecDelete(inst);
        inst = nullptr;
        --alive();
    }
};

// With no instance of this thread left: no block is still out.
inline bool all_returned() { return alive() != 0 || hostmem::live_blocks() == 0; }

}  // namespace testinst

#endif
