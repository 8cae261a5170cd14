// SPDX-License-Identifier: GPL-2.0-or-later
// The library's own cost per frame, with a core that decodes nothing
// (null_core.cpp), against the floor of what any wrapper must do: copy the
// frame's input bytes once and convert its samples from 32 to 16 bits.
// Figures only; bench/run.sh turns them into ratios.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_stream.h"
#include "instance.h"

namespace {

bool usable(benchmark::State &state, bool decoding)
{
    static const char *const decode_problem = bench::check_decoding();
    static const char *const pack_problem = bench::check_packing();
    const char *problem = decoding ? decode_problem : pack_problem;
    if (problem != nullptr)
        state.SkipWithError(problem);
    return problem == nullptr;
}

void report(benchmark::State &state, int64_t frames)
{
    state.SetItemsProcessed(frames);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
    // Seconds per frame; printed in ns by run.sh.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A long unframed stream in 4096-byte host buffers: one decoder for the
// whole run, so creation and draining are not part of the figure.
// Arguments: host_buffer, host_layout.
void BM_AdtsUnframed(benchmark::State &state)
{
    if (!usable(state, true))
        return;
    const bool host_buffer = state.range(0) != 0;
    alignas(64) static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    DecoderInstance *d = bench::make_decoder(0, state.range(1) != 0);
    int64_t frames = 0;
    for (auto _ : state)
        frames += bench::feed_unframed(d, bench::adts_stream(), host_buffer ? pcm : nullptr);
    AACDecDelete(d);
    report(state, frames);
}

void BM_AdtsFramed(benchmark::State &state)
{
    if (!usable(state, true))
        return;
    const bool host_buffer = state.range(0) != 0;
    alignas(64) static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    DecoderInstance *d = bench::make_decoder(1);
    int64_t frames = 0;
    for (auto _ : state)
        frames += bench::feed_framed(d, bench::adts_stream(), host_buffer ? pcm : nullptr);
    AACDecDelete(d);
    report(state, frames);
}

// core_share 1 also writes the null core's frame into the output buffer, the
// part of every library run above that is the core's, not the library's.
void BM_Floor(benchmark::State &state)
{
    static bench::FloorState f;
    bench::floor_init(&f);
    const bool core_share = state.range(0) != 0;
    int64_t frames = 0;
    for (auto _ : state)
        frames += bench::floor_pass(&f, bench::adts_stream(), core_share);
    report(state, frames);
}

// One 6-channel frame packed in order (mode 1) or reordered into WAV order
// (mode 2), in place, 100 frames per iteration.
void BM_Pack6(benchmark::State &state)
{
    if (!usable(state, false))
        return;
    const bool reorder = state.range(0) == 2;
    alignas(64) static int32_t buf[AACD_OUTPUT_BUFFER_SIZE / 4];
    for (int i = 0; i < 6 * 1024; ++i)
        buf[i] = i * 7919;
    DecoderInstance *d = bench::make_pack_decoder(reorder);
    constexpr int kPerIter = 100;
    for (auto _ : state)
        bench::pack_frames(d, buf, kPerIter);
    if (reorder && d->output_format.layout_from_table != 1)
        state.SkipWithError("the host layout was dropped");
    AACDecDelete(d);
    report(state, static_cast<int64_t>(state.iterations()) * kPerIter);
}

}  // namespace

// host_layout 1: the host's own stereo layout through channel tables.
BENCHMARK(BM_AdtsUnframed)
    ->ArgNames({"host_buffer", "host_layout"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdtsFramed)->ArgName("host_buffer")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->ArgName("core_share")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pack6)->ArgName("mode")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
