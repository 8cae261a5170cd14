// SPDX-License-Identifier: GPL-2.0-or-later
// core_harness.h - drives the stand-in core the way the wrapper does, without
// the wrapper: memory blocks, BlockParams filled from ADTS headers, an ADIF
// header or an AudioSpecificConfig, and the decode loop with consumption.
#ifndef AACD_TESTS_CORE_HARNESS_H
#define AACD_TESTS_CORE_HARNESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "aacd_core.h"
#include "test_files.h"

namespace harness {

using testfiles::fixture;    // path of tests/fixtures/NAME
using testfiles::read_file;

// One core instance: its CoreConfig, BlockParams and zero-filled blocks.
struct Instance {
    CoreConfig config{};
    BlockParams params{};
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<PceRecord> pces;

    Instance();
    // aacd_query_dec_mem, blocks obtained and zero-filled, aacd_decoder_init.
    int32_t open();
    // Blocks zero-filled again and aacd_decoder_init: a reset.
    int32_t reset();
};

struct Frame {
    int32_t result = 0;
    DecodeInfo info{};
    uint32_t length = 0;      // bytes handed to the core
    size_t offset = 0;        // of the first handed byte in the file
};

struct Decoded {
    std::vector<Frame> frames;
    std::vector<int16_t> pcm;       // all decoded samples, interleaved
    bool samples_in_range = true;   // every 32-bit sample fit in 16 bits
    bool consumption_ok = true;     // bits_consumed within length, >= 1 byte on failure
    uint32_t failures = 0;
};

// Decodes an ADTS file (after any ID3v2 tag) frame by frame: each header is
// parsed into BlockParams, the core gets the payload and up to `staged`
// bytes, and the next header is searched from what it consumed.
Decoded decode_adts(Instance &inst, const std::vector<uint8_t> &file, uint32_t staged = 4608);
// Decodes an ADIF file: its header is parsed into PceRecords, the raw frames
// follow back to back.
Decoded decode_adif(Instance &inst, const std::vector<uint8_t> &file, uint32_t staged = 4608);
// Decodes raw frames of the given sizes with sampling index and channel
// configuration from BlockParams.
Decoded decode_raw(Instance &inst, const std::vector<uint8_t> &file,
                   const std::vector<uint32_t> &sizes, int32_t sf_index, int32_t channel_config);

// Runs faad_reference on a fixture; returns its PCM and summary line.
struct Reference {
    int status = -1;
    std::string summary;
    std::vector<int16_t> pcm;
};
Reference run_reference(const std::string &args);

}  // namespace harness

#endif
