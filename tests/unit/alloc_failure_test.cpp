// SPDX-License-Identifier: GPL-2.0-or-later
// Allocation failure at every point: whole streams (ADTS with and without a
// leading ID3v2 tag, ADIF, raw frames with codec data captured from the
// first input or given, unframed and framed with one or two frames per
// buffer) with the Nth host Malloc failing, for every N up to the last
// Malloc of a clean run. The call in which the Malloc fails reports
// STATUS_NO_MEMORY (or, for create, null) and changes nothing; every call
// keeps the progress rule; no frame is lost, and nothing leaks or is
// returned twice (the fixture checks).
#include <string>

#include "wrap_test.h"
#include "host_loop.h"
#include "progress_rule.h"

namespace {

using build::Bytes;
using hostloop::Stream;

// How a stream reaches the library.
struct Feed {
    const char *name;
    const char *kind;           // of hostloop::make_stream
    uint32_t frames_per_buffer; // framed input, so many frames per buffer; 0: unframed
    bool codec_data_given;      // raw: the codec data passed by pointer, not announced by size
    bool tagged;                // a leading ID3v2 tag longer than one staging buffer
    bool auto_format = false;   // the stream format left at auto
};

struct Call {
    StatusCode status;
    size_t mallocs_before, mallocs_after;
};

struct Outcome {
    std::vector<Call> calls;
    std::vector<Bytes> frames;
    bool ended = false;
    std::string broken; // the first call that broke the progress rule
};

Stream stream_of(const Feed &f)
{
    Stream s = hostloop::make_stream(f.kind, 8, 11);
    if (f.tagged) {
        Bytes t = build::id3_tag(5000);
        build::append(t, s.bytes);
        s.bytes = t;
    }
    return s;
}

// The host's buffers: the codec data (when announced by size), then
// whole frames or 1000-byte cuts.
std::vector<Bytes> buffers_of(const Feed &f, const Stream &s)
{
    std::vector<Bytes> out;
    if (!s.codec_data.empty() && !f.codec_data_given)
        out.push_back(s.codec_data);
    if (f.frames_per_buffer == 0) {
        for (size_t at = 0; at < s.bytes.size(); at += 1000)
            out.emplace_back(s.bytes.begin() + static_cast<long>(at),
                             s.bytes.begin() + static_cast<long>(std::min(at + 1000, s.bytes.size())));
        return out;
    }
    // Framed: the stream's frames (an ADTS frame with its header) in turn.
    const size_t header = std::string(f.kind) == "adts" ? 7 : 0;
    size_t at = 0;
    for (size_t k = 0; k < s.payloads.size(); k += f.frames_per_buffer) {
        size_t len = 0;
        for (size_t j = k; j < k + f.frames_per_buffer && j < s.payloads.size(); ++j)
            len += header + s.payloads[j].size();
        out.emplace_back(s.bytes.begin() + static_cast<long>(at),
                         s.bytes.begin() + static_cast<long>(at + len));
        at += len;
    }
    return out;
}

class AllocFailure : public WrapTest {
protected:
    // One decode call, judged by the progress rule; a failed Malloc is the
    // one refusal the host may meet here.
    StatusCode one(const Bytes *in, uint32_t *off, bool host_buffer, Outcome *r)
    {
        uint8_t *pcm = host_buffer ? own_.data() : nullptr;
        uint32_t n = 0;
        Call c{};
        c.mallocs_before = hostmem::mallocs().size();
        const uint8_t *data = in ? in->data() : nullptr;
        const uint32_t len = in ? static_cast<uint32_t>(in->size()) : 0;
        const progress::Before b = progress::before(inst_, data, len, *off);
        c.status = AACDecFrameDecode(inst_, data, len, off, &pcm, &n);
        c.mallocs_after = hostmem::mallocs().size();
        const std::string broken =
            progress::check(inst_, b, c.status, *off, n, {{STATUS_NO_MEMORY}});
        if (!broken.empty() && r->broken.empty())
            r->broken = "call " + std::to_string(r->calls.size()) + ": " + broken;
        if (n != 0 && pcm != nullptr)
            r->frames.emplace_back(pcm, pcm + n);
        if (!host_buffer && pcm != nullptr)
            hostmem::ops()->Free(pcm);
        r->calls.push_back(c);
        return c.status;
    }

    // A run of the feed with the fail_at-th Malloc failing (0: none); false
    // when create itself failed.
    bool run(const Feed &f, bool host_buffer, int fail_at, Outcome *r)
    {
        if (inst_ != nullptr)
            destroy();
        EXPECT_EQ(hostmem::live_blocks(), 0u);
        testcore::reset();
        hostmem::reset(fail_at);
        testcore::script().decode = hostloop::payload_core;
        if (create() == nullptr)
            return false;
        const Stream s = stream_of(f);
        uint32_t format = f.auto_format ? STREAM_FORMAT_AUTO : s.stream_format;
        AACDecSetPara(inst_, PARAM_STREAM_FORMAT, &format);
        if (!s.codec_data.empty()) {
            CodecData cd{static_cast<uint32_t>(s.codec_data.size()), {},
                         f.codec_data_given ? s.codec_data.data() : nullptr};
            AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd);
        }
        uint32_t framed = f.frames_per_buffer != 0 ? 1 : 0;
        AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed);

        // Each buffer from offset 0 until it is all taken and a call
        // delivers nothing more; a refused call is simply made again.
        for (const Bytes &b : buffers_of(f, s)) {
            uint32_t off = 0;
            for (int guard = 0; guard < 1000 && r->broken.empty(); ++guard) {
                const size_t frames = r->frames.size();
                const StatusCode st = one(&b, &off, host_buffer, r);
                if (off == b.size() && st != STATUS_NO_MEMORY &&
                    (st == STATUS_NEED_MORE_DATA || r->frames.size() == frames))
                    break;
            }
        }
        // A drain of n staged bytes ends within n + 1 calls.
        const uint32_t staged = inst_->staging.data_length;
        uint32_t off = 0;
        for (uint32_t k = 0; k <= staged + 1 && r->broken.empty(); ++k) {
            const StatusCode st = one(nullptr, &off, host_buffer, r);
            if (st == STATUS_END_OF_STREAM) {
                r->ended = true;
                break;
            }
            if (st == STATUS_NO_MEMORY)
                ++k; // the refused call does not count against the drain
        }
        return true;
    }

    Bytes own_ = Bytes(AACD_OUTPUT_BUFFER_SIZE);
};

TEST_F(AllocFailure, EveryMallocOfAWholeStreamMayFailAndNoFrameIsLost)
{
    const Feed feeds[] = {
        {"adts", "adts", 0, false, false},
        {"adts after a tag", "adts", 0, false, true},
        {"adif", "adif", 0, false, false},
        {"raw, codec data captured", "raw", 0, false, false},
        {"raw framed, one frame a buffer", "raw", 1, false, false},
        {"raw framed, two frames a buffer", "raw", 2, false, false},
        {"raw framed, codec data given", "raw", 1, true, false},
        {"raw, codec data captured, format auto", "raw", 0, false, false, true},
        {"raw framed, codec data given, format auto", "raw", 2, true, false, true},
        {"adts framed, two frames a buffer", "adts", 2, false, false},
    };
    for (const Feed &f : feeds) {
        for (bool host_buffer : {true, false}) {
            const std::string what = std::string(f.name) + (host_buffer ? ", host buffer" : ", own buffer");
            const Stream s = stream_of(f);
            Outcome clean;
            ASSERT_TRUE(run(f, host_buffer, 0, &clean)) << what;
            ASSERT_EQ(clean.broken, "") << what;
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
                if (!run(f, host_buffer, static_cast<int>(n), &r)) {
                    EXPECT_LE(n, 2u) << at << ": create failed late";
                    EXPECT_EQ(hostmem::live_blocks(), 0u) << at;
                    EXPECT_EQ(hostmem::bad_frees(), 0) << at;
                    continue;
                }
                EXPECT_GT(n, 2u) << at << ": create succeeded without its blocks";
                EXPECT_EQ(r.broken, "") << at;
                size_t no_memory = 0;
                for (const Call &c : r.calls) {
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
                EXPECT_TRUE(r.frames == clean.frames)
                    << at << ": " << r.frames.size() << " of " << clean.frames.size() << " frames";
                destroy();
                EXPECT_EQ(hostmem::live_blocks(), 0u) << at;
                EXPECT_EQ(hostmem::bad_frees(), 0) << at;
                if (HasFailure())
                    return;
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
        EXPECT_EQ(AACDecFrameDecode(inst_, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &off,
                                    &pcm, &n),
                  STATUS_NO_MEMORY);
        EXPECT_EQ(pcm, nullptr);
        hostmem::fail_from(0);
        // The instance, its staging buffer and at most the blocks of one attempt.
        EXPECT_LE(hostmem::live_blocks(), 2u + 3u) << "attempt " << attempt;
    }
}

}  // namespace
