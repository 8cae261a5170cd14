// SPDX-License-Identifier: GPL-2.0-or-later
// damage: overwrites short runs of a file with random bytes, reproducibly.
//
//   damage IN OUT SEED RUNS MAX_RUN [SKIP]
//
// RUNS runs of 1 to MAX_RUN bytes each, at positions spread at random over
// the file after its first SKIP bytes (default 0), are replaced by random
// bytes. The same SEED always gives the same damage. The file's length does
// not change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// xorshift64*: small, fast and the same on every platform.
uint64_t next(uint64_t *state)
{
    uint64_t x = *state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *state = x;
    return x * 0x2545F4914F6CDD1DULL;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: damage IN OUT SEED RUNS MAX_RUN [SKIP]\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 2;
    }
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(in);
    uint64_t state = strtoull(argv[3], nullptr, 10) * 0x9E3779B97F4A7C15ULL + 1;
    const long runs = atol(argv[4]), max_run = atol(argv[5]);
    const size_t skip = argc == 7 ? static_cast<size_t>(atol(argv[6])) : 0;
    if (max_run < 1 || runs < 0 || data.size() <= skip) {
        fprintf(stderr, "damage: nothing to damage\n");
        return 2;
    }
    for (long r = 0; r < runs; ++r) {
        size_t at = skip + next(&state) % (data.size() - skip);
        size_t len = 1 + next(&state) % static_cast<uint64_t>(max_run);
        for (size_t i = at; i < at + len && i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(next(&state) >> 56);
    }
    FILE *out = fopen(argv[2], "wb");
    if (!out || fwrite(data.data(), 1, data.size(), out) != data.size() || fclose(out) != 0) {
        perror(argv[2]);
        return 2;
    }
    return 0;
}
