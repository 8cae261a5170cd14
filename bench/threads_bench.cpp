// SPDX-License-Identifier: GPL-2.0-or-later
// Many streams at once: decodes the same ADTS file on 1, 2, 4 ... threads up
// to a maximum (the machine's CPU count in bench/run.sh),
// one decoder instance each, and reports throughput and its scaling. Before
// that, one instance's footprint: the blocks it obtains through Malloc, and
// the Malloc calls made per frame when the host passes its own buffer.
// Usage: aacd_bench_threads FILE.aac [max_threads] [runs]
// Prints one line per run and thread count: "run R threads T seconds S
// x_realtime X efficiency E cpu_per_stream C" (efficiency = throughput /
// (T x throughput on 1 thread); C = mean CPU seconds of one stream's
// thread). Wall time growing while C stays flat means the threads waited
// for a CPU (a busy machine), not that decoding itself slowed down.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "aacd_host.h"

namespace {

void *host_malloc(uint64_t n) { return std::malloc(n); }
void host_free(void *p) { std::free(p); }
const MemoryOps kOps = {nullptr, host_malloc, host_free, nullptr};

// Decodes the whole buffer in 4096-byte host buffers with the host's own
// output buffer; returns the PCM bytes delivered.
uint64_t decode_all(const std::vector<uint8_t> &file, const MemoryOps *ops, uint32_t *rate,
                    uint32_t *channels)
{
    DecoderInstance *d = AACDecCreate(ops);
    if (d == nullptr)
        return 0;
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint64_t total = 0;
    for (size_t pos = 0; pos < file.size(); pos += 4096) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(4096, file.size() - pos));
        uint32_t off = 0;
        while (off < len) {
            uint8_t *out = pcm.data();
            uint32_t bytes = 0;
            const uint32_t before = off;
            AACDecFrameDecode(d, file.data() + pos, len, &off, &out, &bytes);
            total += bytes;
            if (bytes == 0 && off == before)
                break;  // no progress on this buffer
        }
    }
    for (int guard = 0; guard < 1 << 16; ++guard) {
        uint8_t *out = pcm.data();
        uint32_t bytes = 0, off = 0;
        const StatusCode st = AACDecFrameDecode(d, nullptr, 0, &off, &out, &bytes);
        total += bytes;
        if (st == STATUS_END_OF_STREAM || (st != STATUS_OK && st != STATUS_FORMAT_CHANGED))
            break;
    }
    if (rate)
        AACDecGetPara(d, PARAM_SAMPLE_RATE, rate);
    if (channels)
        AACDecGetPara(d, PARAM_CHANNELS, channels);
    AACDecDelete(d);
    return total;
}

// Footprint run: one instance, every Malloc logged (single thread only).
std::vector<uint64_t> g_sizes;
int g_frees;
void *logging_malloc(uint64_t n)
{
    g_sizes.push_back(n);
    return std::malloc(n);
}
void logging_free(void *p)
{
    ++g_frees;
    std::free(p);
}
const MemoryOps kLoggingOps = {nullptr, logging_malloc, logging_free, nullptr};

void report_footprint(const std::vector<uint8_t> &file)
{
    g_sizes.clear();
    DecoderInstance *d = AACDecCreate(&kLoggingOps);
    if (d == nullptr)
        return;
    const size_t at_create = g_sizes.size();
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    size_t after_first_frame = 0;
    int frames = 0;
    for (size_t pos = 0; pos < file.size(); pos += 4096) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(4096, file.size() - pos));
        uint32_t off = 0;
        while (off < len) {
            uint8_t *out = pcm.data();
            uint32_t bytes = 0;
            const uint32_t before = off;
            AACDecFrameDecode(d, file.data() + pos, len, &off, &out, &bytes);
            if (bytes != 0 && ++frames == 1)
                after_first_frame = g_sizes.size();
            if (bytes == 0 && off == before)
                break;
        }
    }
    uint64_t core_bytes = 0;
    for (size_t i = at_create; i < after_first_frame; ++i)
        core_bytes += g_sizes[i];
    std::printf("footprint record_bytes %llu staging_bytes %llu core_blocks %zu core_bytes %llu"
                " total_bytes %llu\n",
                static_cast<unsigned long long>(at_create > 0 ? g_sizes[0] : 0),
                static_cast<unsigned long long>(at_create > 1 ? g_sizes[1] : 0),
                after_first_frame - at_create, static_cast<unsigned long long>(core_bytes),
                static_cast<unsigned long long>((at_create > 0 ? g_sizes[0] : 0) +
                                                (at_create > 1 ? g_sizes[1] : 0) + core_bytes));
    std::printf("mallocs_after_first_frame %zu frames %d\n", g_sizes.size() - after_first_frame, frames);
    AACDecDelete(d);
}

// 1, 2, 4, ... doubling, and the largest count itself (15 on a 15-CPU
// machine) as the last step.
int next_thread_count(int t, int max_threads)
{
    if (t >= max_threads)
        return max_threads + 1;
    return t * 2 > max_threads ? max_threads : t * 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.aac [max_threads] [runs]\n", argv[0]);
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
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;

    report_footprint(file);

    uint32_t rate = 0, channels = 0;
    const uint64_t pcm_bytes = decode_all(file, &kOps, &rate, &channels);
    if (pcm_bytes == 0 || rate == 0 || channels == 0) {
        std::fprintf(stderr, "the file decoded to no PCM\n");
        return 1;
    }
    const double audio_seconds = static_cast<double>(pcm_bytes) / (2.0 * channels * rate);
    std::printf("audio_seconds %.2f rate %u channels %u\n", audio_seconds, rate, channels);

    // Runs of every thread count alternate, so a load that comes and goes on
    // the machine touches them alike; each line is one run.
    for (int run = 0; run < runs; ++run) {
        double base = 0;
        for (int t = 1; t <= max_threads; t = next_thread_count(t, max_threads)) {
            std::vector<std::thread> threads;
            std::vector<uint64_t> bytes(t);
            std::vector<double> cpu(t);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < t; ++i)
                threads.emplace_back([&, i] {
                    bytes[i] = decode_all(file, &kOps, nullptr, nullptr);
                    timespec ts{};
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
                    cpu[i] = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
                });
            for (auto &th : threads)
                th.join();
            const double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bool all = true;
            for (uint64_t b : bytes)
                all = all && b == pcm_bytes;
            double cpu_sum = 0;
            for (double c : cpu)
                cpu_sum += c;
            const double xrt = audio_seconds * t / secs;  // streams x real time, all threads together
            if (t == 1)
                base = xrt;
            std::printf("run %d threads %d seconds %.3f x_realtime %.1f efficiency %.3f cpu_per_stream %.3f%s\n",
                        run, t, secs, xrt, xrt / (base * t), cpu_sum / t, all ? "" : " (PCM MISMATCH)");
            std::fflush(stdout);
        }
    }
    return 0;
}
