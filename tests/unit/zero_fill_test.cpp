// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buf/zero_fill.h"

namespace {

constexpr size_t kPage = 4096;

TEST(ZeroFill, EveryByteInRangeEndsZeroAndNothingOutsideChanges)
{
    struct Case {
        const char *what;
        size_t offset;  // from a page boundary
        size_t size;
        std::vector<size_t> nonzero;  // offsets of the only non-zero bytes, from the page boundary
        bool all_nonzero;             // every byte of the buffer non-zero instead
    };
    const Case cases[] = {
        {"nothing", 100, 0, {99, 100, 101}, false},
        {"one byte", 100, 1, {100}, false},
        {"inside one piece, the last byte only", 0, 4000, {3999}, false},
        {"whole piece already zero", 0, kPage, {}, false},
        {"second piece only, across a boundary", 4000, 300, {4299}, false},
        {"first byte of a piece", 1, 3 * kPage, {kPage, 2 * kPage}, false},
        {"short tail after the 64-byte steps", 0, kPage + 70, {kPage + 69}, false},
        {"every byte", 17, 2 * kPage + 5, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        void *raw = std::aligned_alloc(kPage, 5 * kPage);
        ASSERT_NE(raw, nullptr);
        uint8_t *page = static_cast<uint8_t *>(raw);
        std::memset(page, 0, 5 * kPage);
        if (c.all_nonzero)
            for (size_t i = 0; i < 5 * kPage; ++i)
                page[i] = static_cast<uint8_t>(i * 13 + 1);
        page[c.offset == 0 ? 5 * kPage - 1 : c.offset - 1] = 0x5a;  // outside the range
        page[c.offset + c.size] = 0xa5;                              // the byte just after
        for (size_t at : c.nonzero)
            if (at >= c.offset && at < c.offset + c.size)
                page[at] = 0xff;
        std::vector<uint8_t> before(page, page + 5 * kPage);

        aacd_zero_fill(page + c.offset, c.size);

        for (size_t i = 0; i < 5 * kPage; ++i) {
            const bool inside = i >= c.offset && i < c.offset + c.size;
            if (inside)
                ASSERT_EQ(page[i], 0) << "at " << i;
            else
                ASSERT_EQ(page[i], before[i]) << "at " << i;
        }
        std::free(raw);
    }
}

// Private dirty kilobytes of the mapping that starts at `start`, from this
// process's smaps; -1 when the kernel's accounting cannot be read.
long private_dirty_kib(const void *start)
{
    FILE *f = std::fopen("/proc/self/smaps", "r");
    if (f == nullptr)
        return -1;
    char line[512];
    bool in_mapping = false;
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, ':') != nullptr &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            in_mapping = lo == reinterpret_cast<unsigned long>(start);
            continue;
        }
        long v = 0;
        if (in_mapping && std::sscanf(line, "Private_Dirty: %ld", &v) == 1) {
            kib = v;
            break;
        }
    }
    std::fclose(f);
    return kib;
}

TEST(ZeroFill, LeavesPagesFreshFromTheKernelUnwritten)
{
    constexpr size_t kSize = 32u << 20;
    // One mapping split in two by an inaccessible page, so that the kernel
    // keeps two areas and counts each on its own.
    void *both = mmap(nullptr, 2 * kSize + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(both, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t *>(both) + kSize, kPage, PROT_NONE), 0);
    void *control = both;
    void *fresh = static_cast<uint8_t *>(both) + kSize + kPage;
    uint8_t *p = static_cast<uint8_t *>(fresh);
    p[3 * kPage + 5] = 1;  // one piece in use, as a recycled block has

    std::memset(control, 0, kSize);
    aacd_zero_fill(fresh, kSize);

    const long control_kib = private_dirty_kib(control);
    const long fresh_kib = private_dirty_kib(fresh);
    if (control_kib < static_cast<long>(kSize / 1024) * 3 / 4)
        GTEST_SKIP() << "this system does not show a mapping's dirty pages (" << control_kib << " KiB)";
    ASSERT_GE(fresh_kib, 0);
    EXPECT_EQ(p[3 * kPage + 5], 0);
    // The one written page, or its huge page, and nothing like the whole.
    EXPECT_LT(fresh_kib, static_cast<long>(kSize / 1024) / 4) << "memset of the same size: " << control_kib;
    munmap(both, 2 * kSize + kPage);
}

}  // namespace
