// SPDX-License-Identifier: LGPL-2.1-or-later
#include "zero_fill.h"

#include <stdint.h>
#include <string.h>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define AACD_UNDER_VALGRIND() RUNNING_ON_VALGRIND
#endif
#endif
#ifndef AACD_UNDER_VALGRIND
#define AACD_UNDER_VALGRIND() 0
#endif

namespace {

// The smallest page any Linux target uses; larger pages are whole runs of
// these, so a larger page that reads as zero is left untouched too.
constexpr size_t kPiece = 4096;

bool all_zero(const uint8_t *p, size_t n)
{
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t w[8];
        memcpy(w, p + i, sizeof w);
        any |= w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
        if (any != 0)
            return false;
    }
    for (; i < n; ++i)
        any |= p[i];
    return any == 0;
}

}  // namespace

extern "C" void aacd_zero_fill(void *block, size_t size)
{
    if (block == nullptr || size == 0)
        return;
    uint8_t *p = static_cast<uint8_t *>(block);
    if (AACD_UNDER_VALGRIND()) {
        memset(p, 0, size);
        return;
    }
    while (size != 0) {
        // Pieces end on page boundaries, so each one lies in a single page.
        const size_t to_page = kPiece - (reinterpret_cast<uintptr_t>(p) & (kPiece - 1));
        const size_t n = size < to_page ? size : to_page;
        if (!all_zero(p, n))
            memset(p, 0, n);
        p += n;
        size -= n;
    }
}
