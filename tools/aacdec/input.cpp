#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

bool input_open(InputFile *in, const std::string &path, std::string *err)
{
    if (path == "-") {
        in->file = stdin;
        in->is_stdin = true;
    } else {
        in->file = fopen(path.c_str(), "rb");
        if (in->file == nullptr) {
            *err = path + ": " + strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (fstat(fileno(in->file), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *err = path + ": is a directory";
            input_close(in);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            in->regular = true;
            in->size = static_cast<uint64_t>(st.st_size);
        }
    }
    return true;
}

void input_close(InputFile *in)
{
    if (in->file != nullptr && !in->is_stdin)
        fclose(in->file);
    in->file = nullptr;
}

long input_read(InputFile *in, uint8_t *dst, size_t n, std::string *err)
{
    size_t got = 0;
    if (!in->pushback.empty()) {
        got = n < in->pushback.size() ? n : in->pushback.size();
        memcpy(dst, in->pushback.data(), got);
        in->pushback.erase(in->pushback.begin(), in->pushback.begin() + got);
    }
    while (got < n) {
        size_t r = fread(dst + got, 1, n - got, in->file);
        got += r;
        if (r == 0) {
            if (ferror(in->file)) {
                *err = std::string("reading the input: ") + strerror(errno);
                return -1;
            }
            break;
        }
    }
    in->taken += got;
    return static_cast<long>(got);
}

bool input_peek(InputFile *in, size_t n, std::vector<uint8_t> *out, std::string *err)
{
    while (in->pushback.size() < n) {
        uint8_t buf[4096];
        size_t want = n - in->pushback.size();
        size_t r = fread(buf, 1, want < sizeof buf ? want : sizeof buf, in->file);
        if (r == 0) {
            if (ferror(in->file)) {
                *err = std::string("reading the input: ") + strerror(errno);
                return false;
            }
            break;
        }
        in->pushback.insert(in->pushback.end(), buf, buf + r);
    }
    out->assign(in->pushback.begin(), in->pushback.begin() + (n < in->pushback.size() ? n : in->pushback.size()));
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

ChunkPlan chunk_plan(const Options &o, const InputFile &)
{
    ChunkPlan p;
    p.mode = o.chunk_mode;
    p.fixed = o.chunk_size;
    p.seed = o.chunk_seed_given ? o.chunk_seed : static_cast<uint64_t>(time(nullptr));
    p.state = p.seed;
    return p;
}

size_t chunk_next(ChunkPlan *p, const InputFile &in)
{
    switch (p->mode) {
    case ChunkMode::Fixed:
        return p->fixed;
    case ChunkMode::Random: {
        // Mostly small cuts (they split headers and frames), some large
        // ones that fill the library's staging buffer.
        uint64_t r = splitmix64(&p->state);
        uint32_t kind = r % 8;
        uint64_t v = r >> 8;
        if (kind < 4)
            return 1 + v % 16;
        if (kind < 7)
            return 1 + v % 2048;
        return 1 + v % 12000;
    }
    case ChunkMode::Whole:
    default:
        if (in.regular && in.size > in.taken)
            return static_cast<size_t>(in.size - in.taken);
        return 65536;
    }
}
