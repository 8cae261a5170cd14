// SPDX-License-Identifier: GPL-2.0-or-later
// The library benchmarks' loops without Google Benchmark, for instruction
// counts: run under
//   valgrind --tool=callgrind --toggle-collect=aacd_bench_measured ...
// and divide the collected instructions by the frames printed. One warm-up
// pass runs first, outside the collected function, so stream set-up is not
// counted.
// Usage: aacd_bench_count MODE [passes]
//   MODE: unframed-host unframed-alloc unframed-layout framed-host framed-alloc
//         floor floor-nocore pack6-inorder pack6-reorder
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_stream.h"
#include "instance.h"

namespace {

enum Mode { kUnframed, kFramed, kFloor, kPack };

struct Run {
    Mode mode;
    bool flag;  // host buffer / core share / reorder
    DecoderInstance *d;
    bench::FloorState *floor;
    int32_t *pack_buf;
};

alignas(64) uint8_t g_pcm[AACD_OUTPUT_BUFFER_SIZE];

int one_pass(const Run &r)
{
    switch (r.mode) {
    case kUnframed:
        return bench::feed_unframed(r.d, bench::adts_stream(), r.flag ? g_pcm : nullptr);
    case kFramed:
        return bench::feed_framed(r.d, bench::adts_stream(), r.flag ? g_pcm : nullptr);
    case kFloor:
        return bench::floor_pass(r.floor, bench::adts_stream(), r.flag);
    case kPack:
        bench::pack_frames(r.d, r.pack_buf, bench::kFrames);
        return bench::kFrames;
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((noinline)) long aacd_bench_measured(const Run *r, int passes)
{
    long frames = 0;
    for (int i = 0; i < passes; ++i)
        frames += one_pass(*r);
    return frames;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODE [passes]\n", argv[0]);
        return 2;
    }
    const char *m = argv[1];
    const int passes = argc > 2 ? std::atoi(argv[2]) : 4;
    static bench::FloorState floor_state;
    static int32_t pack_buf[AACD_OUTPUT_BUFFER_SIZE / 4];
    Run r{kUnframed, true, nullptr, &floor_state, pack_buf};

    if (!std::strcmp(m, "unframed-host") || !std::strcmp(m, "unframed-alloc") ||
        !std::strcmp(m, "unframed-layout")) {
        r = Run{kUnframed, std::strcmp(m, "unframed-alloc") != 0,
                bench::make_decoder(0, !std::strcmp(m, "unframed-layout")), nullptr, nullptr};
    } else if (!std::strcmp(m, "framed-host") || !std::strcmp(m, "framed-alloc")) {
        r = Run{kFramed, !std::strcmp(m, "framed-host"), bench::make_decoder(1), nullptr, nullptr};
    } else if (!std::strcmp(m, "floor") || !std::strcmp(m, "floor-nocore")) {
        bench::floor_init(&floor_state);
        r = Run{kFloor, !std::strcmp(m, "floor"), nullptr, &floor_state, nullptr};
    } else if (!std::strcmp(m, "pack6-inorder") || !std::strcmp(m, "pack6-reorder")) {
        const bool reorder = !std::strcmp(m, "pack6-reorder");
        for (int i = 0; i < 6 * 1024; ++i)
            pack_buf[i] = i * 7919;
        r = Run{kPack, reorder, bench::make_pack_decoder(reorder), nullptr, pack_buf};
    } else {
        std::fprintf(stderr, "unknown mode %s\n", m);
        return 2;
    }
    if (r.mode != kFloor) {
        const char *problem = r.mode == kPack ? bench::check_packing() : bench::check_decoding();
        if (problem != nullptr) {
            std::fprintf(stderr, "aacd_bench_count: %s\n", problem);
            return 1;
        }
    }
    one_pass(r);  // warm-up: stream set-up and first touches
    const long frames = aacd_bench_measured(&r, passes);
    if (r.d)
        AACDecDelete(r.d);
    std::fprintf(stderr, "frames %ld\n", frames);
    return frames > 0 ? 0 : 1;
}
