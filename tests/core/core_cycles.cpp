// SPDX-License-Identifier: GPL-2.0-or-later
// Memory over many create/decode/delete cycles of core instances.
//
//   aacd_core_cycles [CYCLES]     (default 10000)
//
// Each cycle does what a host does through the wrapper: the core states its
// memory needs, the blocks are obtained and zero-filled, the core is
// initialised, a few frames of a fixture (stereo, mono, 5.1 in turn) are
// decoded, and the blocks are freed without any call into the core. Prints
// the resident size after a warm-up and at the end, and how much of its
// arena FAAD2 used for each fixture. Exit status 1 only if decoding fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_harness.h"
#include "core_state.h"
#include "mem_plan.h"

using namespace harness;

namespace {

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

// One instance's life with blocks from malloc, as a host's MemoryOps give.
bool cycle(const std::vector<uint8_t> &adts, size_t frames, size_t *arena_peak)
{
    CoreConfig config{};
    BlockParams params{};
    params.channel_config = -1;
    params.sample_rate_index = -1;
    if (aacd_query_dec_mem(&config) != 0)
        return false;
    for (uint32_t i = 0; i < config.mem_request_count; ++i) {
        config.mem_requests[i].base = std::malloc(static_cast<size_t>(config.mem_requests[i].size));
        std::memset(config.mem_requests[i].base, 0, static_cast<size_t>(config.mem_requests[i].size));
    }
    config.block_params = &params;
    bool ok = aacd_decoder_init(&config) == 0;
    static int32_t out[24576 / 4];
    size_t off = 0;
    for (size_t n = 0; ok && n < frames && off + 7 <= adts.size(); ++n) {
        const uint8_t *h = adts.data() + off;
        uint32_t frame_length = ((h[3] & 3u) << 11) | (h[4] << 3) | (h[5] >> 5);
        params.channel_config = ((h[2] & 1) << 2) | (h[3] >> 6);
        params.sample_rate_index = (h[2] >> 2) & 0xF;
        params.protection_absent = 1;
        params.stream_flag = 1;
        params.payload_length = static_cast<int32_t>(frame_length - 7);
        config.adts_header_flag = 1;
        uint32_t left = static_cast<uint32_t>(adts.size() - off - 7);
        ok = aacd_decode_frame(&config, &config.decode_info, out, h + 7, left) == 0;
        off += 7 + config.decode_info.bits_consumed / 8;
    }
    if (const aacd_core::CoreState *s = aacd_core::core_state(&config))
        *arena_peak = s->arena->peak;
    // Delete: the blocks go back; the core is not told.
    for (uint32_t i = 0; i < config.mem_request_count; ++i)
        std::free(config.mem_requests[i].base);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const char *files[] = {"stereo_44100.aac", "mono_22050.aac", "ch6_48000.aac"};
    std::vector<std::vector<uint8_t>> data;
    for (const char *f : files)
        data.push_back(read_file(fixture(f)));
    size_t peaks[3] = {0, 0, 0};
    long warm = 0;
    for (long i = 0; i < cycles; ++i) {
        if (!cycle(data[i % 3], 4, &peaks[i % 3])) {
            std::fprintf(stderr, "cycle %ld: decoding failed\n", i);
            return 1;
        }
        if (i == 99 || (cycles < 100 && i == cycles - 1))
            warm = rss_kb();
    }
    long end = rss_kb();
    std::printf("cycles=%ld rss_after_100_kb=%ld rss_end_kb=%ld growth_kb=%ld\n", cycles, warm, end,
                end - warm);
    for (int i = 0; i < 3; ++i)
        std::printf("arena_peak %s: %zu bytes of %d\n", files[i], peaks[i], aacd_core::kArenaWorstCase);
    return 0;
}
