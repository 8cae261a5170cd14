// Many streams at once: decodes the same ADTS file on 1, 2, 4 and 8 threads,
// one decoder instance each, and reports throughput and its scaling.
// Usage: aacd_bench_threads FILE.aac [max_threads]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "aacd_host.h"

namespace {

void *host_malloc(uint64_t n) { return std::malloc(n); }
void host_free(void *p) { std::free(p); }
const MemoryOps kOps = {nullptr, host_malloc, host_free, nullptr};

// Decodes the whole buffer in 4096-byte host buffers; returns PCM bytes.
uint64_t decode_all(const std::vector<uint8_t> &file)
{
    DecoderInstance *d = AACDecCreate(&kOps);
    static thread_local uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    uint64_t total = 0;
    for (size_t pos = 0; pos < file.size(); pos += 4096) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(4096, file.size() - pos));
        uint32_t off = 0;
        while (off < len) {
            uint8_t *out = pcm;
            uint32_t bytes = 0;
            AACDecFrameDecode(d, file.data() + pos, len, &off, &out, &bytes);
            total += bytes;
        }
    }
    for (int guard = 0; guard < 1 << 20; ++guard) {
        uint8_t *out = pcm;
        uint32_t bytes = 0, off = 0;
        const StatusCode st = AACDecFrameDecode(d, nullptr, 0, &off, &out, &bytes);
        total += bytes;
        if (st == STATUS_END_OF_STREAM)
            break;
    }
    AACDecDelete(d);
    return total;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.aac [max_threads]\n", argv[0]);
        return 2;
    }
    std::FILE *f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        file.insert(file.end(), buf, buf + n);
    std::fclose(f);
    const int max_threads = argc > 2 ? std::atoi(argv[2]) : 8;

    double base = 0;
    for (int t = 1; t <= max_threads; t *= 2) {
        std::vector<std::thread> threads;
        std::vector<uint64_t> bytes(t);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < t; ++i)
            threads.emplace_back([&, i] { bytes[i] = decode_all(file); });
        for (auto &th : threads)
            th.join();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        uint64_t total = 0;
        for (uint64_t b : bytes)
            total += b;
        const double mb_per_s = static_cast<double>(total) / secs / 1e6;
        if (t == 1)
            base = mb_per_s;
        std::fprintf(stderr, "threads %d: %.3f s, PCM %.1f MB/s, efficiency %.2f\n", t, secs, mb_per_s,
                     mb_per_s / (base * t));
    }
    return 0;
}
