// SPDX-License-Identifier: GPL-2.0-or-later
// Host memory callbacks for tests (state per thread): every Malloc and Free is logged, the Nth
// Malloc can be made to fail, and blocks still live are counted.
#ifndef AACD_TEST_HOST_MEMORY_H
#define AACD_TEST_HOST_MEMORY_H

#include <cstdint>
#include <map>
#include <vector>

#include "aacd_host.h"

namespace hostmem {

struct Event {
    bool is_malloc;
    uint64_t size;     // Malloc: requested size; Free: size of the block freed
    void *block;       // the block returned or freed (null for a failed Malloc)
};

// Installs fresh state; fail_at is the 1-based Malloc call to fail (0: none).
void reset(int fail_at = 0);
// Fail every Malloc from call number n on (1-based; 0: none).
void fail_from(int n);
const MemoryOps *ops();
std::vector<Event> &events();
std::vector<Event> mallocs();
std::vector<Event> frees();
size_t live_blocks();
// Free of a block that Malloc did not hand out (or handed out and was freed).
int bad_frees();

}  // namespace hostmem

#endif
