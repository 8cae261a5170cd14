// SPDX-License-Identifier: GPL-2.0-or-later
// Memory over many create/decode/delete cycles through the library itself.
//
//   aacd_wrap_cycles [CYCLES]     (default 10000)
//
// Each cycle is a host's: AACDecCreate with the tests' logging host memory,
// decode calls on the first 3000 bytes of a fixture (stereo, mono, 5.1 in
// turn) in 700-byte buffers and a drain, AACDecDelete — which returns the core's blocks
// without calling the core. Prints the resident size after a warm-up and at
// the end. Exit status 1 when a cycle decodes nothing or leaves host blocks
// outstanding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aacd_host.h"
#include "core_harness.h"
#include "host_memory.h"

namespace {

// Host blocks still live after the cycles' deletes.
long g_outstanding = 0;

long rss_kb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof(line), f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

// Decodes the first `bytes` of `data`; returns the PCM bytes delivered.
uint32_t cycle(const std::vector<uint8_t> &data, size_t bytes)
{
    // The tests' logging host memory, fresh for each cycle.
    hostmem::reset();
    DecoderInstance *h = AACDecCreate(hostmem::ops());
    if (h == nullptr)
        return 0;
    static uint8_t pcm_buffer[AACD_OUTPUT_BUFFER_SIZE];
    uint32_t pcm_total = 0;
    for (size_t pos = 0; pos < bytes && pos < data.size(); pos += 700) {
        uint32_t len = static_cast<uint32_t>(std::min<size_t>(700, data.size() - pos));
        uint32_t off = 0;
        for (int guard = 0; off < len && guard < 64; ++guard) {
            uint8_t *pcm = pcm_buffer;
            uint32_t n = 0;
            AACDecFrameDecode(h, data.data() + pos, len, &off, &pcm, &n);
            pcm_total += n;
        }
    }
    // No more input: drain what is staged, until the end of the stream or a
    // call that makes no progress (a cut last frame).
    for (int guard = 0; guard < 64; ++guard) {
        uint8_t *pcm = pcm_buffer;
        uint32_t n = 0, off = 0;
        StatusCode st = AACDecFrameDecode(h, nullptr, 0, &off, &pcm, &n);
        pcm_total += n;
        if (st == STATUS_END_OF_STREAM || (st == STATUS_NEED_MORE_DATA && n == 0))
            break;
    }
    AACDecDelete(h);
    g_outstanding += static_cast<long>(hostmem::live_blocks()) + hostmem::bad_frees();
    return pcm_total;
}

}  // namespace

int main(int argc, char **argv)
{
    long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const char *files[] = {"stereo_44100.aac", "mono_22050.aac", "ch6_48000.aac"};
    std::vector<std::vector<uint8_t>> data;
    for (const char *f : files)
        data.push_back(harness::read_file(harness::fixture(f)));
    // Every create prints its line on standard output; keep them out.
    std::fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    long warm = 0, failed = 0;
    for (long i = 0; i < cycles; ++i) {
        const long outstanding_before = g_outstanding;
        if (cycle(data[i % 3], 3000) == 0 || g_outstanding != outstanding_before)
            failed++;
        if (i == 99 || (cycles < 100 && i == cycles - 1))
            warm = rss_kb();
    }
    long end = rss_kb();
    std::fflush(stdout);
    dup2(saved, 1);
    close(null_fd);
    close(saved);
    std::printf("cycles=%ld rss_after_100_kb=%ld rss_end_kb=%ld growth_kb=%ld failed_cycles=%ld "
                "outstanding_blocks=%ld\n",
                cycles, warm, end, end - warm, failed, g_outstanding);
    return failed == 0 ? 0 : 1;
}
