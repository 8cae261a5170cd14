// SPDX-License-Identifier: GPL-2.0-or-later
// Composes bit streams field by field, most significant bit first, so that
// tests can spell out transport headers by their field names.
#ifndef AACD_TEST_BIT_WRITER_H
#define AACD_TEST_BIT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bits {

struct Writer {
    std::vector<uint8_t> bytes;
    size_t bit_count = 0;

    // Appends the low n bits of value (n up to 32), top bit first.
    Writer &put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_count % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1u)
                bytes.back() |= static_cast<uint8_t>(0x80u >> (bit_count % 8));
            ++bit_count;
        }
        return *this;
    }
    // Zero bits up to the next byte boundary.
    Writer &align()
    {
        while (bit_count % 8 != 0)
            put(0, 1);
        return *this;
    }
    Writer &byte(uint8_t b) { return put(b, 8); }
    Writer &text(const std::string &s)
    {
        for (char c : s)
            byte(static_cast<uint8_t>(c));
        return *this;
    }
    Writer &append(const std::vector<uint8_t> &more)
    {
        align();
        for (uint8_t b : more)
            byte(b);
        return *this;
    }
};

}  // namespace bits

#endif
