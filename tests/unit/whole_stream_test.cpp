// SPDX-License-Identifier: GPL-2.0-or-later
// Whole streams through the host's decode loop: ADTS, ADIF and raw frames
// with codec data, each with and without a leading ID3v2 tag, fed in one
// buffer, in 1-byte buffers and in buffers of random sizes. Every cut must
// give the same core calls and the same PCM, and the PCM must be what the
// frames hold.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aacd_host_loop.h"
#include "wrap_test.h"
#include "host_loop.h"
#include "progress_rule.h"
#include "stream_builder.h"

namespace {

using build::Bytes;
using testcore::Kind;

// Payloads start with their own length and the payload core derives its
// samples from their bytes (host_loop.h), so a frame cut at the wrong place
// shows in the PCM.
using hostloop::payload_core;
using hostloop::Stream;

Stream make_stream(const std::string &kind, bool tag)
{
    Stream s;
    s.name = kind + (tag ? "+id3" : "");
    s.payloads = hostloop::make_payloads(30, tag ? 7 : 3);
    if (tag)
        s.bytes = build::id3_tag(5200);
    hostloop::append_frames(s, kind);
    return s;
}

// What the host saw and the core was given.
struct Outcome {
    std::vector<testcore::Call> core_calls;
    std::vector<StatusCode> statuses; // every status but STATUS_NEED_MORE_DATA
    Bytes pcm;
    size_t mallocs_after_first_frame = 0;
    size_t decode_calls = 0;
    uint64_t consumed = 0;            // sum of PARAM_CONSUMED_BYTES over the calls
};

enum class Cut { Whole, OneByte, Random };

std::vector<Bytes> cut(const Bytes &b, Cut how, uint32_t seed)
{
    std::vector<Bytes> out;
    if (how == Cut::Whole) {
        out.push_back(b);
        return out;
    }
    std::mt19937 rng(seed);
    size_t at = 0;
    while (at < b.size()) {
        size_t n = how == Cut::OneByte ? 1 : 1 + rng() % 3000;
        if (n > b.size() - at)
            n = b.size() - at;
        out.emplace_back(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        at += n;
    }
    return out;
}

class WholeStream : public WrapTest {
protected:
    // Runs the host's loop, the shared one in strict mode, which checks the
    // progress rule after every call: each buffer until it is all taken,
    // then the drain until the end.
    Outcome run(const Stream &s, Cut how, bool host_buffer, uint32_t seed = 1)
    {
        testcore::reset();
        hostmem::reset();
        testcore::script().decode = payload_core;
        Outcome r;
        DecoderInstance *inst = create();
        EXPECT_NE(inst, nullptr);
        if (inst == nullptr)
            return r;
        uint32_t format = s.stream_format;
        EXPECT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &format), STATUS_OK);
        std::vector<Bytes> buffers = cut(s.bytes, how, seed);
        if (!s.codec_data.empty()) {
            CodecData cd{static_cast<uint32_t>(s.codec_data.size()), {}, nullptr};
            EXPECT_EQ(AACDecSetPara(inst, PARAM_CODEC_DATA, &cd), STATUS_OK);
            buffers.insert(buffers.begin(), s.codec_data);
        }
        std::vector<uint8_t> own(AACD_OUTPUT_BUFFER_SIZE);
        AacdHostLoop loop;
        aacd_host_loop_init(&loop, hostloop::linked_ops(), inst, host_buffer ? own.data() : nullptr,
                            hostmem::ops()->Free);
        loop.strict = 1;
        loop.capture_size = static_cast<uint32_t>(s.codec_data.size());
        struct Seen {
            Outcome *r;
            DecoderInstance *inst;
            bool delivered;
            size_t mallocs_at_first_frame;
            progress::Before next;  // the instance as the next call finds it
        } seen{&r, inst, false, 0, progress::before(inst, nullptr, 0, 0)};
        loop.callbacks.user = &seen;
        loop.callbacks.pcm = [](void *u, const uint8_t *pcm, uint32_t n, const OutputFormat *) {
            Seen *v = static_cast<Seen *>(u);
            v->r->pcm.insert(v->r->pcm.end(), pcm, pcm + n);
            if (!v->delivered) {
                v->delivered = true;
                v->mallocs_at_first_frame = hostmem::mallocs().size();
            }
            return 0;
        };
        loop.callbacks.call = [](void *u, const AacdHostCall *c) {
            Seen *v = static_cast<Seen *>(u);
            Outcome *o = v->r;
            // Beside the loop's own check of the progress rule: every byte
            // that left the staging buffer was counted.
            progress::Before b = v->next;
            b.draining = c->draining != 0;
            b.exhausted = !b.draining && c->offset_before >= c->length;
            b.offset = c->offset_before;
            EXPECT_EQ(progress::check(v->inst, b, c->status, c->offset_after, c->pcm_bytes), "")
                << "call " << o->decode_calls;
            v->next = progress::before(v->inst, nullptr, 0, 0);
            ++o->decode_calls;
            o->consumed += c->consumed;
            if (c->status != STATUS_NEED_MORE_DATA)
                o->statuses.push_back(c->status);
        };
        for (const Bytes &b : buffers) {
            uint32_t off = 0;
            EXPECT_EQ(aacd_host_loop_feed_from(&loop, b.data(), static_cast<uint32_t>(b.size()), &off), AACD_HOST_OK)
                << s.name << ": " << loop.detail;
            EXPECT_EQ(off, b.size());
        }
        EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_OK) << s.name << ": " << loop.detail;
        EXPECT_EQ(loop.last_status, STATUS_END_OF_STREAM) << s.name;
        EXPECT_EQ(loop.failed_frames, 0u) << s.name;
        EXPECT_EQ(loop.truncated_end, 0) << s.name;
        r.mallocs_after_first_frame = hostmem::mallocs().size() - seen.mallocs_at_first_frame;
        r.core_calls = testcore::calls();
        destroy();
        EXPECT_EQ(hostmem::live_blocks(), 0u);
        return r;
    }
};

Bytes expected_pcm(const Stream &s)
{
    Bytes pcm;
    for (const Bytes &p : s.payloads)
        build::append(pcm, hostloop::frame_pcm(p));
    return pcm;
}

void expect_same_calls(const Outcome &a, const Outcome &b, const std::string &what)
{
    ASSERT_EQ(a.core_calls.size(), b.core_calls.size()) << what;
    for (size_t i = 0; i < a.core_calls.size(); ++i) {
        const testcore::Call &x = a.core_calls[i];
        const testcore::Call &y = b.core_calls[i];
        EXPECT_EQ(x.kind, y.kind) << what << " call " << i;
        EXPECT_EQ(x.bytes, y.bytes) << what << " call " << i;
        EXPECT_EQ(x.has_params, y.has_params) << what << " call " << i;
        BlockParams px = x.params, py = y.params;
        px.pce_list = py.pce_list = nullptr;
        EXPECT_EQ(std::memcmp(&px, &py, sizeof px), 0) << what << " call " << i;
        ASSERT_EQ(x.pces.size(), y.pces.size()) << what << " call " << i;
        for (size_t k = 0; k < x.pces.size(); ++k)
            EXPECT_EQ(std::memcmp(&x.pces[k], &y.pces[k], sizeof(PceRecord)), 0) << what;
        EXPECT_EQ(x.adts_header_flag, y.adts_header_flag) << what << " call " << i;
        EXPECT_EQ(x.output_bits, y.output_bits) << what << " call " << i;
    }
    EXPECT_EQ(a.statuses, b.statuses) << what;
    EXPECT_EQ(a.pcm, b.pcm) << what;
    EXPECT_EQ(a.consumed, b.consumed) << what;
}

TEST_F(WholeStream, EveryCutGivesTheSameCoreCallsAndPcm)
{
    for (const char *kind : {"adts", "adif", "raw"}) {
        for (bool tag : {false, true}) {
            const Stream s = make_stream(kind, tag);
            const Outcome whole = run(s, Cut::Whole, true);

            // The reference run is right in itself: one core call per
            // frame, each given the frame at the front, and all the PCM.
            const auto decodes = [&] {
                std::vector<testcore::Call> d;
                for (const auto &c : whole.core_calls)
                    if (c.kind == Kind::Decode)
                        d.push_back(c);
                return d;
            }();
            ASSERT_EQ(decodes.size(), s.payloads.size()) << s.name;
            for (size_t k = 0; k < decodes.size(); ++k) {
                const Bytes &p = s.payloads[k];
                ASSERT_GE(decodes[k].bytes.size(), p.size()) << s.name << " frame " << k;
                EXPECT_TRUE(std::equal(p.begin(), p.end(), decodes[k].bytes.begin()))
                    << s.name << " frame " << k;
            }
            EXPECT_EQ(whole.pcm, expected_pcm(s)) << s.name;
            // The capture of the codec data, one announcement, the end.
            std::vector<StatusCode> statuses;
            if (!s.codec_data.empty())
                statuses.push_back(STATUS_OK);
            statuses.push_back(STATUS_FORMAT_CHANGED);
            statuses.insert(statuses.end(), s.payloads.size() - 1, STATUS_OK);
            statuses.push_back(STATUS_END_OF_STREAM);
            EXPECT_EQ(whole.statuses, statuses) << s.name;
            // Every byte is counted once, the ADIF header included.
            EXPECT_EQ(whole.consumed, s.bytes.size()) << s.name;

            expect_same_calls(whole, run(s, Cut::OneByte, true), s.name + " in 1-byte buffers");
            for (uint32_t seed : {11u, 12u, 13u})
                expect_same_calls(whole, run(s, Cut::Random, true, seed),
                                  s.name + " in random buffers, seed " + std::to_string(seed));
            expect_same_calls(whole, run(s, Cut::Random, false, 14),
                              s.name + " with the library's own output buffers");
        }
    }
}

TEST_F(WholeStream, HostBufferMeansNoMallocPerFrame)
{
    for (const char *kind : {"adts", "adif", "raw"}) {
        const Stream s = make_stream(kind, true);
        const Outcome with_host = run(s, Cut::Random, true, 5);
        EXPECT_EQ(with_host.mallocs_after_first_frame, 0u) << kind;
        // Without one, each delivered frame gets exactly one buffer.
        const Outcome without = run(s, Cut::Random, false, 5);
        EXPECT_EQ(without.mallocs_after_first_frame, s.payloads.size() - 1) << kind;
    }
}

} // namespace
