// SPDX-License-Identifier: GPL-2.0-or-later
// The transport header parsers alone: the ADTS sync search and header
// reader, and the ADIF header reader with its program configuration
// elements. The staged bytes sit in a heap block of exactly their size
// behind a poisoned prefix, so a read before the front or past the end
// shows; the PceRecord array must be the only block left, of the right
// size, and only on success.
#include <sanitizer/asan_interface.h>

#include <cstring>

#include <fuzzer/FuzzedDataProvider.h>

#include "dec/adif.h"
#include "dec/adts.h"
#include "dec/bit_reader.h"
#include "fuzz_host.h"
#include "session.h"
#include "test_core.h"
#include "instance.h"

namespace {

const uint32_t kPrefix = 64;

// Stages `bytes` in a block of exactly kPrefix + n bytes, front at kPrefix.
uint8_t *stage(DecoderInstance *inst, const std::vector<uint8_t> &bytes)
{
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    uint8_t *block = static_cast<uint8_t *>(std::malloc(kPrefix + n));
    if (n != 0)
        std::memcpy(block + kPrefix, bytes.data(), n);
    ASAN_POISON_MEMORY_REGION(block, kPrefix);
    inst->staging.buffer = block;
    inst->staging.read_offset = kPrefix;
    inst->staging.data_length = n;
    return block;
}

void check_adts_params(const BlockParams &bp)
{
    FUZZ_CHECK(bp.pce_count == 0);
    FUZZ_CHECK(bp.channel_config >= 0 && bp.channel_config <= 7);
    FUZZ_CHECK(bp.sample_rate_index >= 0 && bp.sample_rate_index <= 11);
    FUZZ_CHECK(bp.protection_absent == 0 || bp.protection_absent == 1);
    FUZZ_CHECK(bp.stream_flag == 0 || bp.stream_flag == 1);
    FUZZ_CHECK(bp.buffer_fullness >= 0 && bp.buffer_fullness <= 0x7FF * 32);
    // frame_length 0 to 4608 less a header of 7 or 9 bytes.
    FUZZ_CHECK(bp.payload_length >= -9 && bp.payload_length <= 4608 - 7);
    FUZZ_CHECK(bp.payload_length + (bp.protection_absent ? 7 : 9) >= 0);
    if (bp.protection_absent)
        FUZZ_CHECK(bp.crc == 0);
}

void fuzz_adts(DecoderInstance *inst, FuzzedDataProvider &fdp)
{
    const bool search_first = fdp.ConsumeBool();
    std::vector<uint8_t> bytes = fdp.ConsumeRemainingBytes<uint8_t>();
    if (bytes.size() > 4608)
        bytes.resize(4608);
    uint8_t *block = stage(inst, bytes);
    StagingBuffer &sb = inst->staging;
    const uint32_t end = sb.read_offset + sb.data_length;

    if (search_first) {
        const uint32_t consumed_before = inst->consumed_bytes;
        const int32_t rc = seek_sync(&inst->staging, &inst->consumed_bytes);
        FUZZ_CHECK(rc == 0 || rc == -1);
        // Only the front moves, never past the end.
        FUZZ_CHECK(sb.read_offset + sb.data_length == end);
        FUZZ_CHECK(sb.read_offset >= kPrefix);
        FUZZ_CHECK(inst->consumed_bytes - consumed_before == sb.read_offset - kPrefix);
        if (rc == 0 && sb.data_length >= 2) {
            const uint8_t *f = sb.buffer + sb.read_offset;
            FUZZ_CHECK(f[0] == 0xFF && (f[1] & 0xF0) == 0xF0);
        }
        if (rc == -1)
            FUZZ_CHECK(sb.data_length == 0);
    }

    // The driver's loop: read headers until none is left.
    for (int frames = 0; frames < 64 && sb.data_length > 0; ++frames) {
        const BlockParams saved = inst->block_params;
        bs_readinit(&inst->bit_reader, sb.buffer + sb.read_offset, static_cast<int32_t>(sb.data_length));
        inst->bits_read = 0;
        const int32_t rc = get_adts_header(&inst->bit_reader, &inst->bits_read, sb.data_length,
                                           &inst->adts_profile_unsupported, &inst->block_params);
        FUZZ_CHECK(rc == 0 || rc == -1);
        FUZZ_CHECK(inst->adts_profile_unsupported <= 1);
        if (rc != 0) {
            FUZZ_CHECK(std::memcmp(&saved, &inst->block_params, sizeof saved) == 0);
            break;
        }
        check_adts_params(inst->block_params);
        FUZZ_CHECK(inst->bits_read >= 56 && inst->bits_read % 8 == 0);
        FUZZ_CHECK(inst->bits_read <= 36864 + 72);
        uint32_t n = static_cast<uint32_t>(inst->bits_read) / 8u;
        if (n > sb.data_length)
            n = sb.data_length;
        // Skip the header and its payload, as the driver would.
        const int32_t payload = inst->block_params.payload_length;
        if (payload > 0)
            n += static_cast<uint32_t>(payload);
        if (n == 0)
            n = 1;
        if (n > sb.data_length)
            n = sb.data_length;
        sb.read_offset += n;
        sb.data_length -= n;
    }
    std::free(block);
}

void fuzz_adif(DecoderInstance *inst, FuzzedDataProvider &fdp)
{
    std::vector<uint8_t> bytes = fdp.ConsumeRemainingBytes<uint8_t>();
    if (bytes.size() > 4608)
        bytes.resize(4608);
    if (bytes.size() >= 4 && bytes[0] != 'A')
        std::memcpy(bytes.data(), "ADIF", 4);  // mostly past the magic
    uint8_t *block = stage(inst, bytes);
    StagingBuffer &sb = inst->staging;
    const size_t live_before = fuzzhost::live_count();
    const BlockParams saved = inst->block_params;

    bs_readinit(&inst->bit_reader, sb.buffer + sb.read_offset, static_cast<int32_t>(sb.data_length));
    inst->bits_read = 0;
    const int32_t rc = get_adif_header(&inst->bit_reader, &inst->bits_read, &inst->mem_ops,
                                           &inst->block_params);
    BlockParams &bp = inst->block_params;
    if (rc == 1) {
        FUZZ_CHECK(bp.pce_count >= 1 && bp.pce_count <= 16);
        FUZZ_CHECK(bp.pce_list != nullptr);
        FUZZ_CHECK(fuzzhost::live_size(bp.pce_list) == static_cast<int64_t>(bp.pce_count) * 848);
        FUZZ_CHECK(fuzzhost::live_count() == live_before + 1);
        FUZZ_CHECK(inst->bits_read > 0 && inst->bits_read % 8 == 0);
        FUZZ_CHECK(bp.protection_absent == 0);
        FUZZ_CHECK(bp.stream_flag == 0 || bp.stream_flag == 1);
        for (int32_t i = 0; i < bp.pce_count; ++i) {
            const PceRecord &r = bp.pce_list[i];
            FUZZ_CHECK(r.profile == 1 && r.sample_rate_index <= 11);
            FUZZ_CHECK(r.front_elements.count <= 3 && r.side_elements.count <= 2);
            FUZZ_CHECK(r.back_elements.count <= 2 && r.lfe_elements.count <= 1);
            FUZZ_CHECK(r.data_elements.count <= 7 && r.cc_elements.count == 0);
            FUZZ_CHECK(r.comment == 0);
        }
    } else {
        FUZZ_CHECK(rc == -1 || rc == AACD_ADIF_NO_MEMORY);
        FUZZ_CHECK(fuzzhost::live_count() == live_before);
        FUZZ_CHECK(std::memcmp(&saved, &bp, sizeof saved) == 0);
    }
    std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const bool adif = fdp.ConsumeBool();
    const uint32_t fail_at = fdp.ConsumeBool() ? 3 : 0;  // 3rd Malloc: the PCE array
    fuzzhost::begin(fail_at, 1u << 22);
    testcore::reset();  // the core's call log would grow without end
    fuzzsession::Host h;
    if (!fuzzsession::create(h))
        return 0;
    uint8_t *const staging = h.inst->staging.buffer;
    const StagingBuffer saved = h.inst->staging;
    if (adif)
        fuzz_adif(h.inst, fdp);
    else
        fuzz_adts(h.inst, fdp);
    h.inst->staging = saved;
    h.inst->staging.buffer = staging;
    fuzzsession::destroy(h);
    return 0;
}
