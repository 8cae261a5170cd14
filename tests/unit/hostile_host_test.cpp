// SPDX-License-Identifier: GPL-2.0-or-later
// Careless and hostile hosts: a callbacks record that dies after create,
// operations after a failed create, a reset after every call of a whole
// stream, parameters changed between calls, codec data shorter than its
// announced size, and codec data that a host asks for while draining or
// past the start of its buffer. Each gets a clear status, the host's
// offset stays within its buffer, the PCM count within the output buffer,
// and nothing leaks; the sanitizer build checks that nothing outside the
// host's buffers is touched. Every call keeps the progress rule; the
// refusals of a host setting or resource change nothing.
#include <cstring>
#include <memory>
#include <string>

#include "wrap_test.h"
#include "host_loop.h"
#include "known_status.h"
#include "progress_rule.h"

namespace {

using build::Bytes;
using hostloop::Stream;

bool is_frame_of(const Stream &s, const Bytes &pcm)
{
    for (const Bytes &p : s.payloads)
        if (hostloop::frame_pcm(p) == pcm)
            return true;
    return false;
}

class HostileHost : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        testcore::script().decode = hostloop::payload_core;
    }
    // One call on an exactly-sized heap copy of `in` (null: drain).
    StatusCode call(const Bytes *in, uint32_t *off, uint32_t *pcm_bytes = nullptr,
                    Bytes *pcm_out = nullptr)
    {
        std::unique_ptr<uint8_t[]> copy;
        if (in != nullptr) {
            copy.reset(new uint8_t[in->size()]);
            std::memcpy(copy.get(), in->data(), in->size());
        }
        uint8_t *pcm = nullptr;
        uint32_t n = 0;
        const uint32_t len = in ? static_cast<uint32_t>(in->size()) : 0;
        const bool checkable = inst_ != nullptr && (in == nullptr || *off <= len);
        progress::Before b;
        if (checkable)
            b = progress::before(inst_, copy.get(), len, *off);
        const StatusCode st = AACDecFrameDecode(inst_, copy.get(), len, off, &pcm, &n);
        if (checkable) {
            EXPECT_EQ(progress::check(inst_, b, st, *off, n,
                                      {{STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR, STATUS_NO_MEMORY}}),
                      "");
        }
        if (pcm_out != nullptr && pcm != nullptr)
            pcm_out->assign(pcm, pcm + n);
        if (pcm != nullptr)
            hostmem::ops()->Free(pcm);
        if (pcm_bytes != nullptr)
            *pcm_bytes = n;
        return st;
    }
    StatusCode drain_to_end(int max_calls = 64)
    {
        uint32_t off = 0;
        StatusCode st = STATUS_OK;
        for (int i = 0; i < max_calls && st != STATUS_END_OF_STREAM; ++i)
            st = call(nullptr, &off);
        return st;
    }
};

TEST_F(HostileHost, CallbacksRecordNeedOnlyLiveDuringCreate)
{
    std::unique_ptr<MemoryOps> ops(new MemoryOps(*hostmem::ops()));
    inst_ = AACDecCreate(ops.get());
    ASSERT_NE(inst_, nullptr);
    // The host scribbles over its record and returns it: the instance must
    // use its own copy from now on.
    std::memset(static_cast<void *>(ops.get()), 0xFF, sizeof *ops);
    ops.reset();
    const Stream s = hostloop::make_stream("adts", 5, 3);
    hostloop::set_stream_params(inst_, s);
    const hostloop::Run r = hostloop::run_stream(inst_, s, 900, false);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.frames.size(), 5u);
}

TEST_F(HostileHost, OperationsAfterAFailedCreateAreRefusedWithoutTouchingMemory)
{
    const MemoryOps no_malloc = {nullptr, nullptr, hostmem::ops()->Free, nullptr};
    EXPECT_EQ(AACDecCreate(nullptr), nullptr);
    EXPECT_EQ(AACDecCreate(&no_malloc), nullptr);
    hostmem::reset(2);  // the staging buffer cannot be had
    DecoderInstance *failed = AACDecCreate(hostmem::ops());
    ASSERT_EQ(failed, nullptr);
    const size_t events = hostmem::events().size();

    // A host that does not check what create gave it.
    uint32_t v = 16, off = 0, n = 9;
    uint8_t *pcm = nullptr;
    const uint8_t byte = 0;
    EXPECT_EQ(AACDecSetPara(failed, PARAM_OUTPUT_DEPTH, &v), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecGetPara(failed, PARAM_SAMPLE_RATE, &v), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecFrameDecode(failed, &byte, 1, &off, &pcm, &n), STATUS_BAD_PARAMETER);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(AACDecReset(failed), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecLastErr(failed), nullptr);
    EXPECT_EQ(AACDecDelete(failed), STATUS_BAD_PARAMETER);
    EXPECT_EQ(hostmem::events().size(), events) << "a refused operation used host memory";
}

// A reset after any call of a whole stream, in whatever stage the call
// left the instance (tag skipping, set-up, a header given back, a frame
// half staged): the host's next bytes are decoded from there on.
TEST_F(HostileHost, ResetAfterEveryCallOfAWholeStream)
{
    for (const char *kind : {"adts", "adif", "raw"}) {
        Stream s = hostloop::make_stream(kind, 6, 21);
        Bytes tagged = build::id3_tag(700);
        build::append(tagged, s.bytes);
        s.bytes = tagged;
        // Count the calls of a clean run first.
        testcore::reset();
        testcore::script().decode = hostloop::payload_core;
        ASSERT_NE(create(), nullptr);
        hostloop::set_stream_params(inst_, s);
        const hostloop::Run clean = hostloop::run_stream(inst_, s, 500, true);
        ASSERT_TRUE(clean.ended) << kind;
        ASSERT_EQ(clean.frames.size(), s.payloads.size()) << kind;
        const size_t calls = clean.calls.size();
        destroy();

        for (size_t at = 0; at < calls; ++at) {
            const std::string what = std::string(kind) + ", reset after call " + std::to_string(at);
            testcore::reset();
            hostmem::reset();
            testcore::script().decode = hostloop::payload_core;
            ASSERT_NE(create(), nullptr);
            hostloop::set_stream_params(inst_, s);
            // The host's loop, with a reset after call `at`.
            std::vector<Bytes> buffers;
            if (!s.codec_data.empty())
                buffers.push_back(s.codec_data);
            for (size_t i = 0; i < s.bytes.size(); i += 500)
                buffers.emplace_back(s.bytes.begin() + static_cast<long>(i),
                                     s.bytes.begin() + static_cast<long>(std::min(i + 500, s.bytes.size())));
            size_t made = 0;
            for (const Bytes &b : buffers) {
                uint32_t off = 0;
                for (int guard = 0; guard < 100; ++guard) {
                    uint32_t n = 0;
                    Bytes pcm;
                    const StatusCode st = call(&b, &off, &n, &pcm);
                    // ADTS finds its next header after a reset: whatever it
                    // delivers is a whole frame of the stream.
                    if (n != 0 && std::string(kind) == "adts") {
                        EXPECT_TRUE(is_frame_of(s, pcm)) << what << ", call " << made;
                    }
                    EXPECT_TRUE(known_status(st)) << what;
                    EXPECT_LE(off, b.size()) << what;
                    EXPECT_LE(n, AACD_OUTPUT_BUFFER_SIZE) << what;
                    if (made++ == at) {
                        const StatusCode rs = AACDecReset(inst_);
                        EXPECT_EQ(rs, STATUS_OK) << what;
                        EXPECT_EQ(inst_->staging.data_length, 0u) << what;
                    }
                    if (off >= b.size() && st == STATUS_NEED_MORE_DATA)
                        break;
                }
            }
            EXPECT_EQ(drain_to_end(), STATUS_END_OF_STREAM) << what;
            destroy();
        }
    }
}

// Parameters changed between every two calls, cycling through values a
// careless host might set mid-stream. Whatever it does, the calls give
// clear statuses, and once it sets sane values again the drain ends.
TEST_F(HostileHost, ParametersChangedBetweenCalls)
{
    const int32_t short_layout[1] = {1};
    ChannelTables short_tables{};
    short_tables.count = 1;
    short_tables.layouts[1] = short_layout;
    OutputFormat odd_format{};
    odd_format.channels = 9;
    odd_format.layout_from_table = 1;
    for (int k = 0; k < 12; ++k)
        odd_format.layout[k] = 12 - k;

    for (const char *kind : {"adts", "adif", "raw"}) {
        testcore::reset();
        hostmem::reset();
        testcore::script().decode = hostloop::payload_core;
        ASSERT_NE(create(), nullptr);
        const Stream s = hostloop::make_stream(kind, 10, 31);
        hostloop::set_stream_params(inst_, s);
        int step = 0;
        auto meddle = [&]() {
            uint32_t v;
            switch (step++ % 8) {
            case 0: v = 32; AACDecSetPara(inst_, PARAM_OUTPUT_DEPTH, &v); break;
            case 1: AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &short_tables); break;
            case 2: AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &odd_format); break;
            case 3: v = 1; AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &v); break;
            case 4: v = 9; AACDecSetPara(inst_, PARAM_STREAM_FORMAT, &v); break;
            case 5: { ChannelTables none{}; AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &none); break; }
            case 6: v = 0; AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &v); break;
            default: v = 8; AACDecSetPara(inst_, PARAM_CHANNELS, &v); break;
            }
        };
        for (size_t i = 0; i < s.bytes.size(); i += 777) {
            const Bytes b(s.bytes.begin() + static_cast<long>(i),
                          s.bytes.begin() + static_cast<long>(std::min(i + 777, s.bytes.size())));
            uint32_t off = 0;
            for (int guard = 0; guard < 100; ++guard) {
                uint32_t n = 0;
                const StatusCode st = call(&b, &off, &n);
                EXPECT_TRUE(known_status(st)) << kind;
                EXPECT_LE(off, b.size()) << kind;
                EXPECT_LE(n, AACD_OUTPUT_BUFFER_SIZE) << kind;
                meddle();
                if (off >= b.size() && st == STATUS_NEED_MORE_DATA)
                    break;
            }
        }
        ChannelTables none{};
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &none), STATUS_OK);
        EXPECT_EQ(drain_to_end(4700), STATUS_END_OF_STREAM) << kind;
        destroy();
    }
}

// Only the first two bytes of an AudioSpecificConfig are ever read, however
// large the size the host announces with its pointer.
TEST_F(HostileHost, CodecDataShorterThanAnnounced)
{
    struct Case {
        uint32_t announced;
        size_t real;   // bytes the host's pointer really addresses
        int32_t index, config;
    } cases[] = {
        {2, 2, 4, 2},
        {0xFFFFFFFFu, 2, 4, 2},
        {64, 2, 4, 2},
        {1, 1, 4, 2},  // too short to read: the host's rate and channels
    };
    for (const Case &c : cases) {
        testcore::reset();
        hostmem::reset();
        testcore::script().decode = hostloop::payload_core;
        ASSERT_NE(create(), nullptr);
        std::unique_ptr<uint8_t[]> asc(new uint8_t[c.real]);
        const uint8_t bytes[2] = {0x12, 0x10};
        std::memcpy(asc.get(), bytes, c.real);
        CodecData cd{c.announced, {}, asc.get()};
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
        uint32_t raw = STREAM_FORMAT_RAW;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_STREAM_FORMAT, &raw), STATUS_OK);
        const Stream s = hostloop::make_stream("raw", 2, 9);
        uint32_t framed = 1, off = 0;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
        EXPECT_EQ(call(&s.bytes, &off), STATUS_FORMAT_CHANGED) << c.announced;
        const auto decodes = testcore::calls_of(testcore::Kind::Decode);
        ASSERT_FALSE(decodes.empty()) << c.announced;
        EXPECT_EQ(decodes.back().params.sample_rate_index, c.index) << c.announced;
        EXPECT_EQ(decodes.back().params.channel_config, c.config) << c.announced;
        for (const hostmem::Event &e : hostmem::mallocs())
            EXPECT_NE(e.size, c.announced) << "the host's record is used, not copied";
        destroy();
    }
}

// Codec data announced by size in the middle of a stream, then a drain:
// no input can bring the codec data, and the staged bytes cannot be decoded
// before it, so they are dropped with a clear status and the drain ends.
TEST_F(HostileHost, CodecDataAnnouncedMidStreamStillLetsTheDrainEnd)
{
    ASSERT_NE(create(), nullptr);
    const Stream s = hostloop::make_stream("adts", 3, 17);
    uint32_t off = 0;
    ASSERT_EQ(call(&s.bytes, &off), STATUS_NEED_MORE_DATA);
    ASSERT_EQ(off, s.bytes.size());
    CodecData cd{2, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
    uint32_t none_off = 0;
    EXPECT_EQ(call(nullptr, &none_off), STATUS_BAD_PARAMETER);
    EXPECT_EQ(inst_->staging.data_length, 0u);
    EXPECT_EQ(call(nullptr, &none_off), STATUS_END_OF_STREAM);
    EXPECT_EQ(hostmem::live_blocks_of(2), 0u) << "nothing captured";
}

// Codec data announced by size and a host whose offset is already part-way
// into its buffer: the bytes come from the start of the buffer, and the
// offset, advanced by the size, never passes the buffer's length.
TEST_F(HostileHost, CodecDataCaptureKeepsTheOffsetWithinTheBuffer)
{
    ASSERT_NE(create(), nullptr);
    CodecData cd{4, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
    const Bytes in = {0x12, 0x10, 0, 0, 1, 2, 3, 4, 5, 6};
    uint32_t off = 8;
    EXPECT_EQ(call(&in, &off), STATUS_OK);
    EXPECT_EQ(off, 10u);
    ASSERT_EQ(hostmem::live_blocks_of(4), 1u) << "a copy of its own";
    const void *copy = hostmem::mallocs().back().block;
    ASSERT_EQ(hostmem::live_size(copy), 4);
    EXPECT_EQ(std::memcmp(copy, in.data(), 4), 0) << "from the start of the buffer";
}

}  // namespace
