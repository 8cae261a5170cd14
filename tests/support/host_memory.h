// SPDX-License-Identifier: GPL-2.0-or-later
// Host memory callbacks for tests and fuzzers (state per thread): every Malloc and Free is
// logged, the Nth Malloc (or any above a size limit) can be made to fail, and blocks still
// live are counted. The one counting allocator of the tests, the cycles check and the fuzz
// host.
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
// Live blocks of exactly `size` bytes.
size_t live_blocks_of(uint64_t size);
// Free of a block that Malloc did not hand out (or handed out and was freed).
int bad_frees();
// Size of a live block, or -1 when p is not one.
int64_t live_size(const void *p);
int malloc_calls();

// Until the next reset: every Malloc of more than max_block bytes fails
// (0: no limit).
void set_max_block(uint64_t max_block);
// Until the next reset: a Free of null or of a block that is not live calls
// on_bad_free (which may abort) before it is counted.
void set_on_bad_free(void (*on_bad_free)());
// Where blocks come from and go back to (default: the C library's malloc
// and free); for the whole thread, kept across resets. A Malloc of 0 bytes
// asks the source for 0.
struct BlockSource {
    void *(*obtain)(uint64_t size);
    void (*give_back)(void *block, uint64_t size);
};
void set_block_source(const BlockSource *source);

}  // namespace hostmem

#endif
