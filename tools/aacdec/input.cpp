// SPDX-License-Identifier: GPL-2.0-or-later
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// Serves the input's bytes through one position, whether they come from the descriptor or from the
// buffer that peeking fills. input_peek reads ahead into kept without moving taken; input_read and
// input_read_some draw on kept before the descriptor, and both advance taken. input_seek moves
// within kept where it can and otherwise repositions the descriptor. The buffer sizes are
// separate: chunk_plan settles mode and seed once, then each chunk_next call gives one size.
bool input_open(InputFile *in, const std::string &path, std::string *err)
{
    in->name = path == "-" ? "standard input" : path;
    if (path == "-") {
        in->fd = STDIN_FILENO;
        in->is_stdin = true;
    } else {
        in->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in->fd < 0) {
            *err = path + ": " + strerror(errno);
            return false;
        }
    }
    struct stat st;
    // A failed fstat is not an error: the input is then read in order like a pipe, with no size
    // and no seeking.
    if (fstat(in->fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *err = path + ": is a directory";
            input_close(in);
            return false;
        }
        in->dev = static_cast<uint64_t>(st.st_dev);
        in->ino = static_cast<uint64_t>(st.st_ino);
        in->identity_known = true;
        if (S_ISREG(st.st_mode)) {
            in->regular = true;
            in->size = static_cast<uint64_t>(st.st_size);
        }
    }
    return true;
}

void input_close(InputFile *in)
{
    // Standard input was not opened here, so its descriptor is left open.
    if (in->fd >= 0 && !in->is_stdin)
        close(in->fd);
    in->fd = -1;
    in->kept.clear();
    in->kept_at = 0;
}

namespace {

// One read of at most n bytes: the count, 0 at the end, -1 on an error
// (a signal that interrupts a waiting read is one: it means stop).
long read_once(InputFile *in, uint8_t *dst, size_t n, std::string *err)
{
    // Not retried on EINTR: interrupt_install sets no SA_RESTART, so a signal makes a blocked read
    // fail here.
    ssize_t r = read(in->fd, dst, n);
    if (r < 0) {
        *err = std::string("reading the input: ") + strerror(errno);
        return -1;
    }
    return static_cast<long>(r);
}

// Reads until n bytes or the end.
long read_full(InputFile *in, uint8_t *dst, size_t n, std::string *err)
{
    size_t got = 0;
    // A pipe may give less than was asked for, so a short count is no sign of the end; only 0 is.
    while (got < n) {
        long r = read_once(in, dst + got, n - got, err);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

} // namespace

long input_read(InputFile *in, uint8_t *dst, size_t n, std::string *err)
{
    size_t got = 0;
    // With 12 bytes kept and n = 20, 12 are copied from kept and the other 8 are read from the
    // descriptor.
    if (in->kept_at < in->kept.size()) {
        size_t have = in->kept.size() - in->kept_at;
        got = n < have ? n : have;
        memcpy(dst, in->kept.data() + in->kept_at, got);
        in->kept_at += got;
        if (in->kept_at == in->kept.size()) {
            in->kept.clear();
            in->kept.shrink_to_fit();
            in->kept_at = 0;
        }
    }
    if (got < n) {
        long r = read_full(in, dst + got, n - got, err);
        if (r < 0)
            return -1;
        got += static_cast<size_t>(r);
    }
    in->taken += got;
    return static_cast<long>(got);
}

long input_read_some(InputFile *in, uint8_t *dst, size_t n, std::string *err)
{
    const size_t kept = in->kept.size() - in->kept_at;
    if (kept > 0)
        return input_read(in, dst, n < kept ? n : kept, err); // kept bytes first, no waiting
    long r = read_once(in, dst, n, err);
    if (r > 0)
        in->taken += static_cast<uint64_t>(r);
    return r;
}

bool input_peek(InputFile *in, size_t more, std::vector<uint8_t> *out, bool *at_end, std::string *err)
{
    *at_end = false;
    const size_t old = in->kept.size();
    in->kept.resize(old + more);
    long r = read_once(in, in->kept.data() + old, more, err);
    // Cut back to what arrived, so that the zeros resize added are never handed out as input;
    // after an error kept is as it was.
    in->kept.resize(old + (r > 0 ? static_cast<size_t>(r) : 0));
    if (r < 0)
        return false;
    *at_end = r == 0;
    out->assign(in->kept.begin() + static_cast<long>(in->kept_at), in->kept.end());
    return true;
}

bool input_seek(InputFile *in, uint64_t pos)
{
    if (!in->regular || pos > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Within the bytes still kept from a peek: no system call.
    const uint64_t kept_start = in->taken - in->kept_at;
    // After a peek of 4096 bytes at position 0 and a read of 1000, kept_start is 0; a seek to 200
    // just sets kept_at to 200.
    if (pos >= kept_start && pos <= kept_start + in->kept.size() && !in->kept.empty()) {
        in->kept_at = static_cast<size_t>(pos - kept_start);
        in->taken = pos;
        return true;
    }
    if (lseek(in->fd, static_cast<off_t>(pos), SEEK_SET) < 0)
        return false;
    // Dropped only once lseek has succeeded, so a failed seek leaves the position and the kept
    // bytes unchanged.
    in->kept.clear();
    in->kept_at = 0;
    in->taken = pos;
    return true;
}

namespace {

uint64_t splitmix64(uint64_t *s)
{
    uint64_t z = (*s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

ChunkPlan chunk_plan(const Options &o)
{
    ChunkPlan p;
    p.mode = o.chunk_mode;
    p.fixed = o.chunk_size;
    // The clock counts whole seconds, so two runs started within the same second draw the same
    // sizes.
    p.seed = o.chunk_seed_given ? o.chunk_seed : static_cast<uint64_t>(time(nullptr));
    p.state = p.seed;
    return p;
}

size_t chunk_next(ChunkPlan *p)
{
    switch (p->mode) {
    case ChunkMode::Fixed:
        return p->fixed;
    case ChunkMode::Random: {
        // Mostly small cuts (they split headers and frames), some large
        // ones that fill the library's staging buffer.
        uint64_t r = splitmix64(&p->state);
        // The low three bits pick the range and the bits above the low byte the size: r = 0x1205
        // gives kind 5 and v = 18, so 19 bytes. The added 1 rules out an empty buffer.
        uint32_t kind = r % 8;
        uint64_t v = r >> 8;
        if (kind < 4)
            return 1 + v % 16;
        if (kind < 7)
            return 1 + v % 2048;
        return 1 + v % 12000;
    }
    case ChunkMode::Reads:
    default:
        return kInputReadSize;
    }
}
