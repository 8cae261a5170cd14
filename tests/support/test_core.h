// SPDX-License-Identifier: GPL-2.0-or-later
// A scriptable stand-in for the AAC core, for unit tests. Each test sets
// the answers (results, memory requests, DecodeInfo, samples, bits used)
// and reads back what the wrapper handed over. Test support only.
#ifndef AACD_TEST_CORE_H
#define AACD_TEST_CORE_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "aacd_core.h"

namespace testcore {

enum class Kind { Version, Query, Init, Decode };

struct Call {
    Kind kind;
    CoreConfig *config = nullptr;
    std::vector<uint8_t> config_bytes;     // copy of *config as the call found it
    int32_t *output = nullptr;             // decode: the output buffer
    const uint8_t *input = nullptr;        // decode: the first staged byte
    uint32_t length = 0;                   // decode: staged bytes
    std::vector<uint8_t> bytes;            // decode: copy of input[0..length)
    bool has_params = false;               // block_params was set
    BlockParams params{};                  // copy read through block_params
    std::vector<PceRecord> pces;           // copy of params.pce_list
    uint32_t adts_header_flag = 0;
    uint8_t output_bits = 0;
};

// One scripted decode answer.
struct Frame {
    int32_t result = 0;
    uint32_t sample_rate = 44100;
    uint32_t channels = 2;
    uint32_t frame_samples = 1024;
    int64_t bits_consumed = -1;            // -1: every staged byte
    int32_t sample_base = 0;               // sample i of the frame is sample_base + i
};

struct Script {
    const char *version = "Test AAC core 1.0";
    int32_t query_result = 0;
    uint32_t mem_request_count = 2;
    int32_t sizes[AACD_MAX_MEM_REQUESTS] = {4096, 1024, 0, 0, 0, 0, 0, 0};
    int32_t init_result = 0;
    std::vector<int32_t> init_results;     // consumed first, then init_result
    std::vector<Frame> frames;             // consumed in order, then default_frame
    Frame default_frame;
    // When set, replaces the scripted frames entirely.
    std::function<int32_t(CoreConfig *, DecodeInfo *, int32_t *, const uint8_t *, uint32_t)> decode;
};

// The core's region as the call found it (what a core reads and writes).
inline CoreConfig config_seen(const Call &call)
{
    CoreConfig c{};
    if (call.config_bytes.size() == sizeof c)
        std::memcpy(&c, call.config_bytes.data(), sizeof c);
    return c;
}

// Resets the script and the log to their defaults.
void reset();
Script &script();
std::vector<Call> &calls();
std::vector<Call> calls_of(Kind kind);
// The word the core designates through aux_word_ptr after init.
uint32_t &aux_word();

}  // namespace testcore

#endif
