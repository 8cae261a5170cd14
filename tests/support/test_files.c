// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_files.h"

#include <stdio.h>
#include <stdlib.h>

#ifndef AACD_FIXTURE_DIR
#define AACD_FIXTURE_DIR "tests/fixtures"
#endif

const char *aacd_test_fixture_dir(void) { return AACD_FIXTURE_DIR; }

int aacd_test_read_file(const char *path, AacdTestBytes *out)
{
    // Cleared before the open, so every failure return leaves an empty result. A buffer already
    // held here is not freed.
    out->data = NULL;
    out->size = 0;
    FILE *f = fopen(path, "rb");
    if (f == NULL)
        return -1;
    size_t cap = 0;
    for (;;) {
        // Growing only when full (64 KiB, 128 KiB, 256 KiB) means fread is always asked for at
        // least one byte, so 0 can only mean end of file or an error.
        if (out->size == cap) {
            const size_t grown = cap != 0 ? cap * 2 : 65536;
            uint8_t *p = (uint8_t *)realloc(out->data, grown);
            // A failed realloc leaves the old block in out->data, which is freed here.
            if (p == NULL) {
                aacd_test_bytes_free(out);
                fclose(f);
                return -1;
            }
            out->data = p;
            cap = grown;
        }
        const size_t n = fread(out->data + out->size, 1, cap - out->size, f);
        if (n == 0)
            break;
        out->size += n;
    }
    // Read before fclose, after which the stream may not be used.
    const int failed = ferror(f);
    fclose(f);
    if (failed) {
        aacd_test_bytes_free(out);
        return -1;
    }
    return 0;
}

void aacd_test_bytes_free(AacdTestBytes *bytes)
{
    free(bytes->data);
    bytes->data = NULL;
    bytes->size = 0;
}

size_t aacd_test_read_sizes(const char *path, uint32_t *sizes, size_t max)
{
    FILE *f = fopen(path, "r");
    if (f == NULL)
        return 0;
    size_t n = 0;
    int c;
    int in_number = 0;
    uint32_t v = 0;
    while (n < max && (c = fgetc(f)) != EOF) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + (uint32_t)(c - '0');
            in_number = 1;
        } else if (in_number) {
            // A number is stored at the first non-digit after it: "12\n345" stores 12 here and 345
            // after the loop.
            sizes[n++] = v;
            v = 0;
            in_number = 0;
        }
    }
    if (in_number && n < max)
        sizes[n++] = v;
    fclose(f);
    return n;
}

size_t aacd_test_read_hex(const char *path, uint8_t *out, size_t max)
{
    FILE *f = fopen(path, "r");
    if (f == NULL)
        return 0;
    size_t n = 0;
    unsigned v;
    // %2x skips leading whitespace and takes at most two digits, so "1190" gives 0x11, 0x90.
    while (n < max && fscanf(f, "%2x", &v) == 1)
        out[n++] = (uint8_t)v;
    fclose(f);
    return n;
}
