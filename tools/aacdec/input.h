// Input bytes from a file or standard input, and the sizes of the buffers
// they are handed to the library in (--chunk).
#ifndef AACDEC_INPUT_H
#define AACDEC_INPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"

struct InputFile {
    FILE *file = nullptr;
    bool is_stdin = false;
    bool regular = false;        // a regular file, whose size is known
    uint64_t size = 0;           // when regular
    uint64_t taken = 0;          // bytes read so far
    std::vector<uint8_t> pushback; // bytes peeked at and not yet handed out
};

bool input_open(InputFile *in, const std::string &path, std::string *err);
void input_close(InputFile *in);

// Reads up to n bytes (fewer only at the end of the input). Returns the
// count; -1 on a read error, with a message.
long input_read(InputFile *in, uint8_t *dst, size_t n, std::string *err);

// The first bytes of the input, without taking them (for format sniffing).
bool input_peek(InputFile *in, size_t n, std::vector<uint8_t> *out, std::string *err);

// Buffer sizes for feeding: the whole input at once, a fixed size, or sizes
// drawn from a seeded generator (reproducible with the same seed).
struct ChunkPlan {
    ChunkMode mode = ChunkMode::Whole;
    uint32_t fixed = 0;
    uint64_t state = 0;
    uint64_t seed = 0;
};

ChunkPlan chunk_plan(const Options &o, const InputFile &in);

// Size of the next buffer. For ChunkMode::Whole: the whole file, or 64 KiB
// reads from a pipe.
size_t chunk_next(ChunkPlan *p, const InputFile &in);

#endif
