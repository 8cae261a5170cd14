// SPDX-License-Identifier: GPL-2.0-or-later
// Test files: the fixtures' folder, a whole file read into memory, and the
// two text companions of a raw-frame fixture (NAME.sizes, one frame size a
// line; NAME.asc, the AudioSpecificConfig in hex). Usable from C (the host
// loop check, the fixture tools) and from C++ (the views at the end).
// Test support only.
#ifndef AACD_TEST_FILES_H
#define AACD_TEST_FILES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AacdTestBytes {
    uint8_t *data;  /* malloc'd; null when empty */
    size_t size;
} AacdTestBytes;

/* The folder of the committed fixtures (no trailing slash). */
const char *aacd_test_fixture_dir(void);
/* Reads the whole file; 0 on success, -1 (out empty) when it cannot be read. */
int aacd_test_read_file(const char *path, AacdTestBytes *out);
void aacd_test_bytes_free(AacdTestBytes *bytes);
/* Whole numbers separated by anything else, up to max; returns how many. */
size_t aacd_test_read_sizes(const char *path, uint32_t *sizes, size_t max);
/* Hex byte pairs (whitespace ends the text), up to max; returns how many. */
size_t aacd_test_read_hex(const char *path, uint8_t *out, size_t max);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace testfiles {

inline std::string fixture_dir() { return aacd_test_fixture_dir(); }

inline std::string fixture(const std::string &name)
{
    return std::string(aacd_test_fixture_dir()) + "/" + name;
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> read_file(const std::string &path)
{
    AacdTestBytes b{nullptr, 0};
    std::vector<uint8_t> out;
    if (aacd_test_read_file(path.c_str(), &b) == 0 && b.size != 0)
        out.assign(b.data, b.data + b.size);
    aacd_test_bytes_free(&b);
    return out;
}

inline std::vector<uint32_t> sizes(const std::string &path)
{
    std::vector<uint32_t> out(1 << 16);
    out.resize(aacd_test_read_sizes(path.c_str(), out.data(), out.size()));
    return out;
}

inline std::vector<uint8_t> hex(const std::string &path)
{
    std::vector<uint8_t> out(4096);
    out.resize(aacd_test_read_hex(path.c_str(), out.data(), out.size()));
    return out;
}

// Paths of the entries of dir whose names end in suffix (all when null),
// dot files left out, sorted.
std::vector<std::string> in_dir(const std::string &dir, const char *suffix = nullptr);

// A raw-frame fixture (NAME with NAME.sizes and NAME.asc) cut into its frames.
struct RawFrames {
    std::vector<uint8_t> asc;
    std::vector<std::vector<uint8_t>> frames;
};
RawFrames raw_frames(const std::string &name);

}  // namespace testfiles
#endif

#endif
