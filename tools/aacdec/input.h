// SPDX-License-Identifier: GPL-2.0-or-later
// Input bytes from a file, a pipe or standard input, read once and in
// pieces: the bytes looked at to tell the stream kind are kept and handed
// out again first, so that sniffing, demuxing and decoding see one stream
// and nothing needs reopening or rewinding. Also the sizes of the buffers
// the bytes are handed to the library in (--chunk).
#ifndef AACDEC_INPUT_H
#define AACDEC_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

struct InputFile {
    int fd = -1;
    std::string name;              // for messages
    bool is_stdin = false;
    bool regular = false;          // a regular file: its size is known and it can be seeked
    uint64_t size = 0;             // when regular
    uint64_t taken = 0;            // position of the next byte handed out
    std::vector<uint8_t> kept;     // bytes read ahead (peeked) ...
    size_t kept_at = 0;            // ... of which those before kept_at are handed out
    uint64_t dev = 0, ino = 0;     // identity of what was opened, when fstat tells
    bool identity_known = false;
};

bool input_open(InputFile *in, const std::string &path, std::string *err);
void input_close(InputFile *in);

// Reads up to n bytes (fewer only at the end of the input). Returns the
// count; -1 on a read error, with a message.
long input_read(InputFile *in, uint8_t *dst, size_t n, std::string *err);

// Reads what one read gives, up to n bytes: a pipe hands over what it has
// without waiting for n. 0 only at the end of the input.
long input_read_some(InputFile *in, uint8_t *dst, size_t n, std::string *err);

// The next bytes without taking them: what is already kept plus one more
// read of at most `more` bytes (a pipe gives what it has, without waiting
// for all of them). *at_end tells that the input has no more.
bool input_peek(InputFile *in, size_t more, std::vector<uint8_t> *out, bool *at_end, std::string *err);

// Moves to an absolute position. Regular files only; bytes kept from a
// peek are dropped. False when the input cannot seek there.
bool input_seek(InputFile *in, uint64_t pos);

// Buffer sizes for feeding: reads of a fixed default size, a size chosen
// with --chunk, or sizes drawn from a seeded generator (reproducible with
// the same seed).
struct ChunkPlan {
    ChunkMode mode = ChunkMode::Reads;
    uint32_t fixed = 0;
    uint64_t state = 0;
    uint64_t seed = 0;
};

// Bytes per read when no --chunk is given: enough to keep read calls rare,
// small enough that memory does not grow with the input.
constexpr size_t kInputReadSize = 65536;

ChunkPlan chunk_plan(const Options &o);

// Size of the next buffer.
size_t chunk_next(ChunkPlan *p);

#endif
