// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_core.h"

#include <cstring>

namespace testcore {
namespace {
// next_frame and next_init are cursors into the script's lists. Replacing a list does not rewind
// them; reset() does.
struct State {
    Script script;
    std::vector<Call> calls;
    size_t next_frame = 0;
    size_t next_init = 0;
    uint32_t aux = 0xdeadbeef;
};
State &state()
{
    // One state per thread, so that tests can drive instances from several
    // threads, each with its own script and memory log.
    static thread_local State s;
    return s;
}

// Each entry point calls this before it writes to the config, so the snapshot holds what the
// caller handed over. A null config leaves the defaults.
Call record(Kind kind, CoreConfig *config)
{
    Call c;
    c.kind = kind;
    c.config = config;
    if (config != nullptr) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(config);
        c.config_bytes.assign(bytes, bytes + sizeof(CoreConfig));
        c.adts_header_flag = config->adts_header_flag;
        c.output_bits = config->output_bits;
        // The copied params still point at the caller's list, so its records are copied into pces
        // as well, to stay readable once that list is gone.
        if (config->block_params != nullptr) {
            c.has_params = true;
            c.params = *config->block_params;
            for (int32_t i = 0; i < c.params.pce_count && c.params.pce_list; ++i)
                c.pces.push_back(c.params.pce_list[i]);
        }
    }
    return c;
}
}  // namespace

void reset() { state() = State{}; }
Script &script() { return state().script; }
std::vector<Call> &calls() { return state().calls; }
uint32_t &aux_word() { return state().aux; }

std::vector<Call> calls_of(Kind kind)
{
    std::vector<Call> out;
    for (const Call &c : state().calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

}  // namespace testcore

using namespace testcore;

extern "C" const char *aacd_decode_versionInfo(void)
{
    state().calls.push_back(record(Kind::Version, nullptr));
    return state().script.version;
}

extern "C" int32_t aacd_query_dec_mem(CoreConfig *config)
{
    state().calls.push_back(record(Kind::Query, config));
    const Script &s = state().script;
    // A scripted failure returns before the config is touched.
    if (s.query_result != 0)
        return s.query_result;
    // The count is reported as scripted even above the limit, while sizes are written only up to
    // it, so a test can announce too many requests without overrunning the array.
    config->mem_request_count = s.mem_request_count;
    const uint32_t n = s.mem_request_count < AACD_MAX_MEM_REQUESTS ? s.mem_request_count
                                                                    : AACD_MAX_MEM_REQUESTS;
    for (uint32_t i = 0; i < n; ++i)
        config->mem_requests[i].size = s.sizes[i];
    return 0;
}

extern "C" int32_t aacd_decoder_init(CoreConfig *config)
{
    state().calls.push_back(record(Kind::Init, config));
    State &st = state();
    int32_t rc = st.script.init_result;
    // With init_results {7, 0} and init_result 3, successive calls return 7, 0, 3, 3.
    if (st.next_init < st.script.init_results.size())
        rc = st.script.init_results[st.next_init++];
    // Set only on success. The word lives in the thread's State, so all instances on one thread
    // share it, and its address stays the same across reset().
    if (rc == 0)
        config->aux_word_ptr = &st.aux;
    return rc;
}

extern "C" int32_t aacd_decode_frame(CoreConfig *config, DecodeInfo *info, int32_t *output,
                                     const uint8_t *input, uint32_t length)
{
    Call c = record(Kind::Decode, config);
    c.output = output;
    c.input = input;
    c.length = length;
    c.bytes.assign(input, input + length);
    state().calls.push_back(c);

    State &st = state();
    // The call is already logged here, and a decode function leaves the frame cursor where it was.
    if (st.script.decode)
        return st.script.decode(config, info, output, input, length);
    const Frame f = st.next_frame < st.script.frames.size() ? st.script.frames[st.next_frame++]
                                                           : st.script.default_frame;
    info->sample_rate = f.sample_rate;
    info->channels = f.channels;
    info->frame_samples = f.frame_samples;
    // Any negative value means the whole input: a length of 10 gives 80 bits.
    info->bits_consumed = f.bits_consumed < 0 ? length * 8u : static_cast<uint32_t>(f.bits_consumed);
    // Only results 0 and 1 write samples; for others the output stays untouched although info is
    // already filled in.
    if (f.result == 0 || f.result == 1) {
        // Never past the 24576-byte buffer, whatever the script says.
        uint64_t n = static_cast<uint64_t>(f.frame_samples) * f.channels;
        // The limit is 6144 four-byte samples; 1024 x 2 = 2048 passes uncut. The 64-bit product
        // keeps huge scripted values from wrapping below the limit, and info still reports them
        // uncut.
        if (n > 24576 / 4)
            n = 24576 / 4;
        for (uint64_t i = 0; i < n; ++i)
            output[i] = f.sample_base + static_cast<int32_t>(i);
    }
    return f.result;
}
