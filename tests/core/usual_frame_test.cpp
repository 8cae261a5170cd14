// SPDX-License-Identifier: GPL-2.0-or-later
// The usual-frame path (an ADTS header read from the last one's key, the
// format check without the update) against the general path: every fixture
// and every stream of the fuzz corpora is decoded twice through the library
// and the stand-in core, in the same buffer cuts and host setup, once with
// usual_frame_off set, and every call must give the same status, offsets,
// consumed count, PCM, output format and stream parameters for the core.
#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aacd_host.h"
#include "decode_all.h"
#include "host_memory.h"
#include "instance.h"
#include "test_files.h"

namespace {


// WAV order from the core's for 6 channels, and the core's own for 1 and 2:
// the usual format check runs only with a host layout.
const int32_t kMono[1] = CHANNEL_LAYOUT_CORE_1;
const int32_t kStereo[2] = CHANNEL_LAYOUT_CORE_2;
const int32_t kWav6[6] = {1, 2, 7, 6, 4, 5};

struct Call {
    StatusCode status;
    uint32_t offset, bytes, consumed;
    std::vector<uint8_t> pcm;
    OutputFormat format;
    BlockParams params;  // what the core was given to read
};

// Decodes the whole stream in buffers cut by the seed (0: 4096 bytes each),
// then drains; every call recorded.
std::vector<Call> decode(const std::vector<uint8_t> &stream, bool general, uint32_t seed, bool tables)
{
    std::vector<Call> calls;
    DecoderInstance *d = AACDecCreate(hostmem::ops());
    if (d == nullptr)
        return calls;
    d->usual_frame_off = general ? 1 : 0;
    if (tables) {
        ChannelTables t{};
        t.count = 8;
        t.layouts[1] = kMono;
        t.layouts[2] = kStereo;
        t.layouts[6] = kWav6;
        AACDecSetPara(d, PARAM_CHANNEL_TABLES, &t);
    }
    uint32_t state = seed;
    const auto pieces = decodeall::cut(stream, [&]() -> uint32_t {
        if (seed == 0)
            return 4096;
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 8) % 900;
    });
    decodeall::run(d, pieces, [&](const decodeall::Call &c) {
        calls.push_back(Call{c.status, c.offset, c.pcm_bytes, c.consumed,
                             std::vector<uint8_t>(c.pcm, c.pcm + c.pcm_bytes), OutputFormat{}, d->block_params});
        AACDecGetPara(d, PARAM_OUTPUT_FORMAT, &calls.back().format);
        calls.back().params.pce_list = nullptr;  // the instance's own block: compared by what it points to no further
        // A call that does nothing is a refusal: the setup would have to
        // change, so the host leaves the buffer (or ends the drain).
        const bool nothing = c.consumed == 0 && c.pcm_bytes == 0 && (c.draining || c.offset == c.offset_before);
        return nothing ? decodeall::Then::leave : decodeall::Then::go_on;
    });
    AACDecDelete(d);
    EXPECT_EQ(hostmem::live_blocks(), 0u) << "blocks left over at delete";
    return calls;
}

// Returns the PCM bytes the stream gave, so that a caller can tell that
// something was decoded at all.
size_t expect_same(const std::vector<uint8_t> &stream, const std::string &name)
{
    size_t pcm_bytes = 0;
    for (uint32_t seed : {0u, 7u}) {
        for (bool tables : {false, true}) {
            const std::vector<Call> usual = decode(stream, false, seed, tables);
            const std::vector<Call> general = decode(stream, true, seed, tables);
            const std::string where = name + (seed ? ", random cuts" : ", 4096-byte buffers") +
                                      (tables ? ", host tables" : "");
            EXPECT_EQ(usual.size(), general.size()) << where;
            if (usual.size() != general.size())
                return pcm_bytes;
            for (size_t i = 0; i < usual.size(); ++i) {
                const Call &a = usual[i], &b = general[i];
                const bool same = a.status == b.status && a.offset == b.offset && a.consumed == b.consumed &&
                                  a.pcm == b.pcm && std::memcmp(&a.format, &b.format, sizeof a.format) == 0 &&
                                  std::memcmp(&a.params, &b.params, sizeof a.params) == 0;
                EXPECT_TRUE(same) << where << ", call " << i << ": status " << a.status << " / " << b.status
                                  << ", offset " << a.offset << " / " << b.offset << ", consumed " << a.consumed
                                  << " / " << b.consumed << ", PCM bytes " << a.pcm.size() << " / " << b.pcm.size();
                if (!same)
                    return pcm_bytes;
                pcm_bytes += a.pcm.size();
            }
        }
    }
    return pcm_bytes;
}

TEST(UsualFrame, FixturesDecodeAsOnTheGeneralPath)
{
    std::vector<std::string> files = testfiles::in_dir(testfiles::fixture_dir(), ".aac");
    for (const std::string &f : testfiles::in_dir(testfiles::fixture_dir(), ".adif"))
        files.push_back(f);
    ASSERT_FALSE(files.empty());
    size_t pcm_bytes = 0;
    for (const std::string &f : files)
        pcm_bytes += expect_same(testfiles::read_file(f), f);
    EXPECT_GT(pcm_bytes, 0u);
}

// The decode_core corpus holds an 8-byte host setup before each stream;
// here only the stream is used, as ADTS, ADIF or raw as the library finds.
TEST(UsualFrame, FuzzCorpusStreamsDecodeAsOnTheGeneralPath)
{
    std::vector<std::string> files = testfiles::in_dir(AACD_FUZZ_CORPUS "/decode_core");
    for (const std::string &f : testfiles::in_dir(AACD_FUZZ_CORPUS "/headers"))
        files.push_back(f);
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files) {
        std::vector<uint8_t> s = testfiles::read_file(f);
        if (f.find("/decode_core/") != std::string::npos)
            s.erase(s.begin(), s.begin() + static_cast<long>(s.size() < 8 ? s.size() : 8));
        expect_same(s, f);
    }
}

// The usual path is taken at all: on a clean stream the key is kept after
// the first header, and a stream whose header changes (another rate) gets a
// new key, not the old one's fields.
TEST(UsualFrame, ACleanStreamKeepsItsHeaderKey)
{
    const std::vector<uint8_t> s = testfiles::read_file(testfiles::fixture("rate_change.aac"));
    ASSERT_FALSE(s.empty());
    DecoderInstance *d = AACDecCreate(hostmem::ops());
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> out(AACD_OUTPUT_BUFFER_SIZE);
    std::vector<int32_t> rates;
    uint32_t offset = 0;
    while (offset < s.size()) {
        uint8_t *pcm = out.data();
        uint32_t bytes = 0;
        const uint32_t before = offset;
        AACDecFrameDecode(d, s.data(), static_cast<uint32_t>(s.size()), &offset, &pcm, &bytes);
        if (d->usual_adts.valid && (rates.empty() || rates.back() != d->usual_adts.sample_rate_index))
            rates.push_back(d->usual_adts.sample_rate_index);
        if (offset == before && bytes == 0)
            break;
    }
    AACDecDelete(d);
    EXPECT_EQ(hostmem::live_blocks(), 0u) << "blocks left over at delete";
    EXPECT_GE(rates.size(), 2u) << "the key followed the stream's change of rate";
}

}  // namespace
