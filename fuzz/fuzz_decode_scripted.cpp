// SPDX-License-Identifier: GPL-2.0-or-later
// Whole decode path against the scriptable test core. The fuzzer's bytes
// choose the stream and its cuts, the parameters set before and between
// calls, resets and drains, which host Malloc fails, and every answer of
// the core: memory requests, init results, and per frame the result code,
// bits consumed, sample rate, channel count and frame size (oversized ones
// included). The core keeps its own contract: it reads only the `length`
// bytes it is given and writes at most 24576 bytes of output.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_host.h"
#include "session.h"
#include "test_core.h"

namespace {

FuzzedDataProvider *g_fdp;
fuzzsession::Host *g_host;
bool g_tame;

int32_t pick_result(FuzzedDataProvider &fdp)
{
    switch (fdp.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return fdp.ConsumeIntegralInRange<int32_t>(31, 54);
    case 1: return 51;
    case 2: return fdp.ConsumeIntegral<int32_t>();
    case 3: return 1;
    default: return 0;
    }
}

int32_t scripted_decode(CoreConfig *, DecodeInfo *info, int32_t *output, const uint8_t *input,
                        uint32_t length)
{
    FuzzedDataProvider &fdp = *g_fdp;
    // The core reads its input; ASan checks that it lies in the staging buffer.
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < length; ++i)
        sink ^= input[i];
    (void)sink;
    int32_t result = 0;
    if (g_tame || fdp.remaining_bytes() == 0) {
        info->sample_rate = 44100;
        info->channels = 2;
        info->frame_samples = 1024;
        info->bits_consumed = length * 8u;
    } else {
        result = pick_result(fdp);
        info->sample_rate = fdp.ConsumeBool() ? fdp.PickValueInArray({44100u, 48000u, 8000u, 0u})
                                              : fdp.ConsumeIntegral<uint32_t>();
        info->channels = fdp.ConsumeBool() ? fdp.PickValueInArray({1u, 2u, 6u, 8u})
                                           : fdp.PickValueInArray({0u, 3u, 7u, 9u, 12u, 13u, 0xFFFFFFFFu});
        info->frame_samples = fdp.ConsumeBool() ? fdp.PickValueInArray({1024u, 960u, 2048u})
                                                : fdp.PickValueInArray({0u, 1u, 3072u, 6144u, 6145u, 0x80000000u});
        switch (fdp.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: info->bits_consumed = 0; break;
        case 1: info->bits_consumed = fdp.ConsumeIntegral<uint32_t>(); break;
        case 2: info->bits_consumed = fdp.ConsumeIntegralInRange<uint32_t>(0, length * 8u + 64); break;
        default: info->bits_consumed = length * 8u; break;
        }
    }
    const uint64_t n = static_cast<uint64_t>(info->frame_samples) * info->channels;
    const uint64_t w = n < 6144 ? n : 6144;
    for (uint64_t i = 0; i < w; ++i)
        output[i] = static_cast<int32_t>(i * 40503u);
    return result;
}

void script_core(FuzzedDataProvider &fdp)
{
    testcore::reset();
    testcore::Script &s = testcore::script();
    s.query_result = fdp.ConsumeIntegralInRange<int>(0, 15) == 0 ? 53 : 0;
    s.mem_request_count = fdp.ConsumeBool() ? 2 : fdp.PickValueInArray({0u, 1u, 8u, 9u, 200u});
    for (int i = 0; i < AACD_MAX_MEM_REQUESTS; ++i)
        s.sizes[i] = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<int32_t>(0, 4096)
                                       : fdp.PickValueInArray({0, 1, -1, 1 << 20, 0x7FFFFFFF});
    s.init_result = 0;
    const int fails = fdp.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < fails; ++i)
        s.init_results.push_back(fdp.PickValueInArray({51, 54, 0}));
    s.decode = scripted_decode;
}

// From the drain's eighth call the core answers like a sane core, so that
// a drain that still does not end is the wrapper's doing.
void tame()
{
    g_tame = true;
    testcore::Script &s = testcore::script();
    s.query_result = 0;
    s.init_result = 0;
    s.init_results.clear();
    s.mem_request_count = 2;
    s.sizes[0] = 4096;
    s.sizes[1] = 1024;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    g_fdp = &fdp;
    g_tame = false;
    const uint32_t fail_at = fdp.ConsumeIntegralInRange<int>(0, 3) == 0
                                 ? fdp.ConsumeIntegralInRange<uint32_t>(1, 12) : 0;
    fuzzhost::begin(fail_at, 1u << 22);
    script_core(fdp);

    fuzzsession::Host h;
    g_host = &h;
    h.tame_core = tame;
    if (fuzzsession::create(h)) {
        fuzzsession::run(h, fdp);
        fuzzsession::destroy(h);
    }
    g_fdp = nullptr;
    return 0;
}
