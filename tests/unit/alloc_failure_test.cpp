// Allocation failure at every point: whole streams (ADTS with and without a
// leading ID3v2 tag, ADIF, raw frames with codec data captured from the
// first input) with the Nth host Malloc
// failing, for every N up to the last Malloc of a clean run. The call in
// which the Malloc fails reports STATUS_NO_MEMORY (or, for create, null);
// every other call carries on as in a clean run; the stream still decodes
// to its end, and nothing leaks or is returned twice (the fixture checks).
#include <string>

#include "fixture.h"
#include "host_loop.h"

namespace {

using Outcome = hostloop::Run;
using hostloop::Stream;

class AllocFailure : public WrapTest {
protected:
    // A run of s with the fail_at-th Malloc failing (0: none). Null when
    // create itself failed.
    bool run(const Stream &s, bool host_buffer, int fail_at, Outcome *out)
    {
        if (inst_ != nullptr)
            destroy();
        EXPECT_EQ(hostmem::live_blocks(), 0u);
        testcore::reset();
        hostmem::reset(fail_at);
        testcore::script().decode = hostloop::payload_core;
        if (create() == nullptr)
            return false;
        hostloop::set_stream_params(inst_, s);
        *out = hostloop::run_stream(inst_, s, 1000, host_buffer);
        return true;
    }
};

// A is B with at most `lost` frames left out, the others in order.
bool is_subsequence(const std::vector<build::Bytes> &a, const std::vector<build::Bytes> &b,
                    size_t lost)
{
    size_t i = 0;
    for (const build::Bytes &f : b)
        if (i < a.size() && a[i] == f)
            ++i;
    return i == a.size() && a.size() + lost >= b.size();
}

TEST_F(AllocFailure, EveryMallocOfAWholeStreamMayFail)
{
    for (const char *kind : {"adts", "adif", "raw", "adts+id3"}) {
        for (bool host_buffer : {true, false}) {
            const bool tagged = std::string(kind) == "adts+id3";
            Stream s = hostloop::make_stream(tagged ? "adts" : kind, 8, 11);
            if (tagged) {
                build::Bytes t = build::id3_tag(5000);  // longer than one staging
                build::append(t, s.bytes);
                s.bytes = t;
            }
            const std::string what = std::string(kind) + (host_buffer ? " host buffer" : " own buffer");
            Outcome clean;
            ASSERT_TRUE(run(s, host_buffer, 0, &clean)) << what;
            ASSERT_TRUE(clean.ended) << what;
            ASSERT_EQ(clean.frames.size(), s.payloads.size()) << what;
            for (size_t k = 0; k < s.payloads.size(); ++k)
                EXPECT_EQ(clean.frames[k], hostloop::frame_pcm(s.payloads[k])) << what;
            const size_t total = hostmem::mallocs().size();
            // The instance, the staging buffer, the core's blocks, at least.
            ASSERT_GE(total, 4u) << what;

            for (size_t n = 1; n <= total; ++n) {
                const std::string at = what + ", Malloc " + std::to_string(n) + " fails";
                Outcome r;
                if (!run(s, host_buffer, static_cast<int>(n), &r)) {
                    EXPECT_LE(n, 2u) << at << ": create failed late";
                    EXPECT_EQ(hostmem::live_blocks(), 0u) << at;
                    EXPECT_EQ(hostmem::bad_frees(), 0) << at;
                    continue;
                }
                EXPECT_GT(n, 2u) << at << ": create succeeded without its blocks";
                size_t no_memory = 0;
                for (const hostloop::Call &c : r.calls) {
                    const bool failed_here = c.mallocs_before < n && n <= c.mallocs_after;
                    if (failed_here) {
                        EXPECT_EQ(c.status, STATUS_NO_MEMORY) << at;
                        ++no_memory;
                    } else {
                        EXPECT_TRUE(c.status == STATUS_OK || c.status == STATUS_FORMAT_CHANGED ||
                                    c.status == STATUS_NEED_MORE_DATA ||
                                    c.status == STATUS_END_OF_STREAM)
                            << at << ": status " << c.status;
                    }
                }
                EXPECT_EQ(no_memory, 1u) << at << ": the failed Malloc was not reported once";
                EXPECT_TRUE(r.ended) << at;
                EXPECT_TRUE(r.offsets_ok) << at;
                // Only an ADTS frame whose header was already consumed when
                // its output buffer could not be had is lost.
                const size_t may_lose = std::string(kind).compare(0, 4, "adts") == 0 ? 1 : 0;
                EXPECT_TRUE(is_subsequence(r.frames, clean.frames, may_lose))
                    << at << ": " << r.frames.size() << " of " << clean.frames.size() << " frames";
                destroy();
                EXPECT_EQ(hostmem::live_blocks(), 0u) << at;
                EXPECT_EQ(hostmem::bad_frees(), 0) << at;
            }
        }
    }
}

// A failure in stream set-up is tried again on the next call with the
// same bytes, and the blocks of the failed attempt do not pile up.
TEST_F(AllocFailure, FailedSetUpIsRetriedWithoutAccumulatingBlocks)
{
    testcore::script().decode = hostloop::payload_core;
    testcore::script().mem_request_count = 3;
    testcore::script().sizes[0] = 100;
    testcore::script().sizes[1] = 200;
    testcore::script().sizes[2] = 300;
    ASSERT_NE(create(), nullptr);
    const Stream s = hostloop::make_stream("adts", 4, 5);
    // Fail the third core block on each of several attempts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const size_t before = hostmem::mallocs().size();
        hostmem::fail_from(static_cast<int>(before) + 3);
        uint32_t off = 0;
        uint8_t *pcm = nullptr;
        uint32_t n = 0;
        uint32_t framed = 1;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
        EXPECT_EQ(AACDecFrameDecode(inst_, s.bytes.data(), 0, &off, &pcm, &n), STATUS_NO_MEMORY);
        EXPECT_EQ(pcm, nullptr);
        hostmem::fail_from(0);
        // The instance, its staging buffer and at most the blocks of one attempt.
        EXPECT_LE(hostmem::live_blocks(), 2u + 3u) << "attempt " << attempt;
    }
}

}  // namespace
