// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged and refused streams: the driver moves past what it cannot use,
// every call keeps the progress rule, every byte is counted once, and a
// drain of n staged bytes ends within n + 1 calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wrap_test.h"
#include "progress_rule.h"
#include "stream_builder.h"

namespace {

using build::Bytes;

struct Outcome {
    std::string broken;     // the first call that broke the progress rule
    uint64_t consumed = 0;  // consumed_bytes summed over every call
    size_t calls = 0;
    size_t errors = 0;      // calls that reported a failure
    uint32_t drained = 0;   // bytes staged when the drain began
    size_t drain_calls = 0;
    bool ended = false;
};

// The host's loop: buffers of `chunk` bytes, each from offset 0 until it is
// all taken, then calls without input until the end of the stream.
Outcome run(DecoderInstance *inst, const Bytes &stream, size_t chunk)
{
    Outcome r;
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    auto one = [&](const uint8_t *in, uint32_t len, uint32_t *off) {
        uint8_t *out = pcm.data();
        uint32_t bytes = 0;
        const progress::Before b = progress::before(inst, in, len, *off);
        const StatusCode st = AACDecFrameDecode(inst, in, len, off, &out, &bytes);
        const std::string broken = progress::check(inst, b, st, *off, bytes);
        if (!broken.empty() && r.broken.empty())
            r.broken = "call " + std::to_string(r.calls) + ": " + broken;
        r.consumed += hostview::consumed(inst);
        ++r.calls;
        if (st != STATUS_OK && st != STATUS_FORMAT_CHANGED && st != STATUS_NEED_MORE_DATA &&
            st != STATUS_END_OF_STREAM)
            ++r.errors;
        return st;
    };
    for (size_t at = 0; at < stream.size() && r.broken.empty(); at += chunk) {
        const uint32_t len = static_cast<uint32_t>(std::min(chunk, stream.size() - at));
        uint32_t off = 0;
        while (off < len && r.broken.empty())
            one(stream.data() + at, len, &off);
    }
    r.drained = inst->staging.data_length;
    uint32_t off = 0;
    while (r.broken.empty() && r.drain_calls <= r.drained) {
        ++r.drain_calls;
        if (one(nullptr, 0, &off) == STATUS_END_OF_STREAM) {
            r.ended = true;
            break;
        }
    }
    return r;
}

class Resync : public WrapTest {
protected:
    void fresh(uint32_t format)
    {
        if (inst_ != nullptr)
            destroy();
        testcore::reset();
        hostmem::reset();
        ASSERT_NE(create(), nullptr);
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_STREAM_FORMAT, &format), STATUS_OK);
    }
};

void expect_clean(const Outcome &r, size_t size, const std::string &what)
{
    EXPECT_EQ(r.broken, "") << what;
    EXPECT_TRUE(r.ended) << what << ": " << r.drained << " staged bytes not drained in "
                         << r.drain_calls << " calls";
    EXPECT_EQ(r.consumed, size) << what << ": every byte counted once";
}

// Headers whose frame length (2) is shorter than a header: each is no
// header at all, and the whole run of them goes in about one call each.
TEST_F(Resync, HeadersWithAnImpossibleLengthArePassedOver)
{
    Bytes stream;
    build::Adts h;
    h.frame_length = 2;
    for (int i = 0; i < 1000; ++i)
        build::append(stream, build::adts_header(h));
    for (uint32_t format : {STREAM_FORMAT_AUTO, STREAM_FORMAT_ADTS}) {
        for (size_t chunk : {size_t{4608}, stream.size()}) {
            fresh(format);
            const Outcome r = run(inst_, stream, chunk);
            const std::string what = "format " + std::to_string(format) + ", chunk " +
                                     std::to_string(chunk);
            expect_clean(r, stream.size(), what);
            EXPECT_LE(r.calls, 1000u + 10u) << what;
            // Auto-detected, the last bytes (no header) go to the core as raw.
            if (format == STREAM_FORMAT_ADTS) {
                EXPECT_TRUE(testcore::calls_of(testcore::Kind::Decode).empty()) << what;
            }
        }
    }
}

// An ADIF stream whose header is refused (7350 Hz) ends promptly: its
// bytes are taken, the refusal reported, and no frame goes to the core.
TEST_F(Resync, RefusedAdifStreamEndsPromptly)
{
    Bytes stream = build::adif_header(96000, 1, 12);
    for (size_t i = 0; stream.size() < 24233; ++i)
        stream.push_back(static_cast<uint8_t>(i * 131u + 7u));
    for (size_t chunk : {size_t{4608}, size_t{10000}, stream.size()}) {
        fresh(STREAM_FORMAT_AUTO);
        const Outcome r = run(inst_, stream, chunk);
        const std::string what = "chunk " + std::to_string(chunk);
        expect_clean(r, stream.size(), what);
        EXPECT_GE(r.errors, 1u) << what << ": the host sees the refusal";
        EXPECT_LE(r.calls, 20u) << what;
        EXPECT_TRUE(testcore::calls_of(testcore::Kind::Decode).empty()) << what;
    }
}

// A stream configured as ADTS that starts with more junk than the staging
// buffer holds: the junk goes (counted) and the frames behind it reach the
// core, the first one with its payload right behind its header.
TEST_F(Resync, ConfiguredAdtsResyncsAfterAFullBufferOfJunk)
{
    fresh(STREAM_FORMAT_ADTS);
    testcore::script().default_frame.bits_consumed = 8 * 293; // each payload
    Bytes stream(10000, 0x11);
    for (int i = 0; i < 4; ++i) {
        build::Adts h;
        h.frame_length = 300;
        Bytes frame = build::adts_header(h);
        frame.resize(300, 0x42);
        build::append(stream, frame);
    }
    const Outcome r = run(inst_, stream, stream.size());
    expect_clean(r, stream.size(), "junk then frames");
    EXPECT_GE(r.errors, 1u);
    const auto decodes = testcore::calls_of(testcore::Kind::Decode);
    ASSERT_EQ(decodes.size(), 4u);
    EXPECT_EQ(decodes.front().bytes.front(), 0x42);
}

// Refusals for the host's settings change nothing, so that the host can
// correct them and call again: host channel tables that fall short of an
// ADTS frame leave it staged, header included, and new tables decode it.
TEST_F(Resync, ShortChannelTablesLeaveTheFrameForNewTables)
{
    fresh(STREAM_FORMAT_ADTS);
    uint32_t framed = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
    static const int32_t mono[1] = {0};
    ChannelTables tables{};
    tables.count = 1;
    tables.layouts[1] = mono;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    testcore::script().default_frame.bits_consumed = 8 * 93;
    Bytes in = {0x01, 0x02};
    build::Adts h;
    h.frame_length = 100;
    build::append(in, build::adts_header(h));
    in.resize(in.size() + 93, 0x42);

    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t off = 0, bytes = 0;
    progress::Before b = progress::before(inst_, in.data(), static_cast<uint32_t>(in.size()), off);
    StatusCode st = AACDecFrameDecode(inst_, in.data(), static_cast<uint32_t>(in.size()), &off, &out, &bytes);
    EXPECT_EQ(st, STATUS_STREAM_ERROR);
    EXPECT_EQ(progress::check(inst_, b, st, off, bytes, {{STATUS_STREAM_ERROR}}), "");
    EXPECT_EQ(hostview::consumed(inst_), 0u);
    EXPECT_EQ(inst_->staging.data_length, in.size());
    // Again with the same tables: refused, nothing changes.
    b = progress::before(inst_, in.data(), static_cast<uint32_t>(in.size()), off);
    st = AACDecFrameDecode(inst_, in.data(), static_cast<uint32_t>(in.size()), &off, &out, &bytes);
    EXPECT_EQ(st, STATUS_STREAM_ERROR);
    EXPECT_EQ(progress::check(inst_, b, st, off, bytes, {{STATUS_STREAM_ERROR}}), "");
    EXPECT_NE(progress::check(inst_, b, st, off, bytes), "") << "only as a named refusal";

    ChannelTables none{};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &none), STATUS_OK);
    st = AACDecFrameDecode(inst_, in.data(), static_cast<uint32_t>(in.size()), &off, &out, &bytes);
    EXPECT_EQ(st, STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::consumed(inst_), in.size());
    const auto decodes = testcore::calls_of(testcore::Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u) << "the header's channel count was refused before the core";
    EXPECT_EQ(decodes.back().bytes.front(), 0x42) << "the payload behind its header";
}

// A frame whose channel count only the core can tell (raw frames described
// by the host's channel parameter; parametric stereo making two channels
// of one) and that the tables then refuse: the core does not meet it
// again. Its samples are kept and delivered once tables reach it, in the
// call that would have delivered them, and the core goes on with the next
// frame. A reset drops a kept frame with its bytes.
TEST_F(Resync, FrameRefusedAfterTheCoreIsKeptNotDecodedAgain)
{
    for (bool host_buffer : {true, false}) {
        fresh(STREAM_FORMAT_RAW);
        uint32_t framed = 1;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
        testcore::Frame f;
        f.channels = 2;
        f.frame_samples = 1024;
        f.bits_consumed = 8 * 100;
        f.sample_base = 1000;
        testcore::script().frames = {f};
        f.sample_base = 5000;
        testcore::script().default_frame = f;
        static const int32_t mono[1] = {0};
        ChannelTables short_tables{};
        short_tables.count = 1;
        short_tables.layouts[1] = mono;
        ChannelTables none{};
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &short_tables), STATUS_OK);

        const Bytes in(200, 0x33);  // two frames of 100 bytes
        std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
        uint32_t off = 0;
        auto call = [&](uint32_t *bytes) {
            uint8_t *out = host_buffer ? pcm.data() : nullptr;
            const progress::Before b = progress::before(inst_, in.data(), 200, off);
            const StatusCode st = AACDecFrameDecode(inst_, in.data(), 200, &off, &out, bytes);
            EXPECT_EQ(progress::check(inst_, b, st, off, *bytes, {{STATUS_STREAM_ERROR}}), "");
            if (*bytes != 0)
                std::memcpy(pcm.data(), out, *bytes);
            if (!host_buffer && out != nullptr)
                hostmem::ops()->Free(out);
            return st;
        };
        uint32_t bytes = 0;
        EXPECT_EQ(call(&bytes), STATUS_STREAM_ERROR);
        EXPECT_EQ(call(&bytes), STATUS_STREAM_ERROR) << "still short: refused again";
        EXPECT_EQ(hostview::consumed(inst_), 0u);
        EXPECT_EQ(inst_->staging.data_length, 200u);
        EXPECT_EQ(testcore::calls_of(testcore::Kind::Decode).size(), 1u);

        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &none), STATUS_OK);
        EXPECT_EQ(call(&bytes), STATUS_FORMAT_CHANGED);
        EXPECT_EQ(bytes, 4096u);
        EXPECT_EQ(hostview::consumed(inst_), 100u);
        EXPECT_EQ(testcore::calls_of(testcore::Kind::Decode).size(), 1u) << "delivered, not decoded again";
        const int16_t *s16 = reinterpret_cast<const int16_t *>(pcm.data());
        EXPECT_EQ(s16[0], 1000);
        EXPECT_EQ(s16[2047], 1000 + 2047);

        EXPECT_EQ(call(&bytes), STATUS_OK);
        EXPECT_EQ(reinterpret_cast<const int16_t *>(pcm.data())[0], 5000);
        const auto decodes = testcore::calls_of(testcore::Kind::Decode);
        ASSERT_EQ(decodes.size(), 2u);
        EXPECT_EQ(decodes[1].length, 100u) << "the core went on with the next frame";

        // Refused again, then a reset: the kept frame goes with its bytes.
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &short_tables), STATUS_OK);
        off = 0;
        EXPECT_EQ(call(&bytes), STATUS_STREAM_ERROR);
        ASSERT_EQ(AACDecReset(inst_), STATUS_OK);
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &none), STATUS_OK);
        off = 0;
        EXPECT_EQ(call(&bytes), STATUS_OK);
        EXPECT_EQ(testcore::calls_of(testcore::Kind::Decode).size(), 4u);
    }
}

// The room for a refused frame is obtained before the core is called: when
// it cannot be, the call is refused for memory and the core has not moved.
TEST_F(Resync, RoomForARefusedFrameIsObtainedBeforeTheCore)
{
    fresh(STREAM_FORMAT_RAW);
    static const int32_t mono[1] = {0};
    ChannelTables short_tables{};
    short_tables.count = 1;
    short_tables.layouts[1] = mono;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &short_tables), STATUS_OK);
    uint32_t framed = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
    const Bytes in(100, 0x33);
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t off = 0, bytes = 0;
    // The next Malloc after the core's two blocks is the room.
    hostmem::fail_from(static_cast<int>(hostmem::mallocs().size()) + 3);
    EXPECT_EQ(AACDecFrameDecode(inst_, in.data(), 100, &off, &out, &bytes), STATUS_NO_MEMORY);
    EXPECT_TRUE(testcore::calls_of(testcore::Kind::Decode).empty());
    EXPECT_EQ(inst_->staging.data_length, 100u);
    hostmem::fail_from(0);
    EXPECT_EQ(AACDecFrameDecode(inst_, in.data(), 100, &off, &out, &bytes), STATUS_STREAM_ERROR);
    EXPECT_EQ(testcore::calls_of(testcore::Kind::Decode).size(), 1u);
}

// A core that fails every frame whose first byte is kDamaged, reporting
// `failed_used` bytes used, and decodes every other frame whole.
constexpr uint8_t kDamaged = 0xEE;

void script_damage_marker(uint32_t failed_used, int32_t failure)
{
    testcore::script().decode = [failed_used, failure](CoreConfig *, DecodeInfo *info, int32_t *,
                                                       const uint8_t *in, uint32_t length) {
        info->sample_rate = 44100;
        info->channels = 2;
        const bool damaged = length != 0 && in[0] == kDamaged;
        info->frame_samples = damaged ? 0 : 1024;
        info->bits_consumed = 8u * (damaged ? failed_used : length);
        return damaged ? failure : 0;
    };
}

// Framed input, one frame a buffer: a damaged frame costs one call and one
// failed frame, whatever the core says it used, and the frames behind it
// decode from their first byte.
TEST_F(Resync, DamagedFramedPacketTakesItsWholeBuffer)
{
    struct Case {
        const char *what;
        uint32_t format;
        int32_t failure;       // the core's result for the damaged frame
        uint32_t failed_used;  // bytes it reports used
    } cases[] = {
        {"raw, nothing used", STREAM_FORMAT_RAW, 40, 0},
        {"raw, some used", STREAM_FORMAT_RAW, 40, 17},
        {"raw, more than staged", STREAM_FORMAT_RAW, 40, 5000},
        {"adts, core init fault", STREAM_FORMAT_ADTS, 51, 0},
        {"adts, some used", STREAM_FORMAT_ADTS, 51, 30},
    };
    const size_t kPacket = 223, kPackets = 6, kBad = 2;
    for (const Case &c : cases) {
        fresh(c.format);
        uint32_t framed = 1;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
        script_damage_marker(c.failed_used, c.failure);
        Bytes stream;
        for (size_t i = 0; i < kPackets; ++i) {
            Bytes packet;
            if (c.format == STREAM_FORMAT_ADTS) {
                build::Adts h;
                h.frame_length = kPacket;
                packet = build::adts_header(h);
            }
            packet.resize(kPacket, i == kBad ? kDamaged : static_cast<uint8_t>(0x10 + i));
            build::append(stream, packet);
        }
        const Outcome r = run(inst_, stream, kPacket);
        expect_clean(r, stream.size(), c.what);
        EXPECT_EQ(r.errors, 1u) << c.what;
        EXPECT_EQ(r.calls, kPackets + 1) << c.what << ": one call a packet, one to end";
        const auto decodes = testcore::calls_of(testcore::Kind::Decode);
        ASSERT_EQ(decodes.size(), kPackets) << c.what;
        EXPECT_EQ(decodes[kBad + 1].bytes.front(), 0x10 + kBad + 1) << c.what;
    }
}

// Unframed input keeps its resync: a failed frame takes what the core used
// (at least a byte), and the bytes behind it are tried again.
TEST_F(Resync, UnframedFailedFrameTakesWhatTheCoreUsed)
{
    fresh(STREAM_FORMAT_RAW);
    script_damage_marker(17, 40);
    Bytes in(4608, 0x11);
    in[0] = kDamaged;
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t off = 0, bytes = 0;
    EXPECT_EQ(AACDecFrameDecode(inst_, in.data(), static_cast<uint32_t>(in.size()), &off, &out, &bytes),
              STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), 17u);
    EXPECT_EQ(inst_->staging.data_length, in.size() - 17u);
}

// Two buffers staged at once (the first kept by a failed Malloc): the
// first one's failure takes only its own bytes, and the second decodes.
TEST_F(Resync, FailedFrameLeavesTheNextStagedBuffer)
{
    fresh(STREAM_FORMAT_RAW);
    uint32_t framed = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
    script_damage_marker(0, 40);
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    auto call = [&](const Bytes &in, bool host_buffer) {
        uint8_t *out = host_buffer ? pcm.data() : nullptr;
        uint32_t off = 0, bytes = 0;
        const StatusCode st =
            AACDecFrameDecode(inst_, in.data(), static_cast<uint32_t>(in.size()), &off, &out, &bytes);
        if (!host_buffer && out != nullptr)
            hostmem::ops()->Free(out);
        return st;
    };
    const Bytes good(150, 0x21), damaged(120, kDamaged), next(90, 0x22);
    EXPECT_EQ(call(good, true), STATUS_FORMAT_CHANGED);
    hostmem::fail_from(static_cast<int>(hostmem::mallocs().size()) + 1);
    EXPECT_EQ(call(damaged, false), STATUS_NO_MEMORY);
    hostmem::fail_from(0);
    EXPECT_EQ(inst_->staging.data_length, damaged.size());

    EXPECT_EQ(call(next, true), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), damaged.size());
    EXPECT_EQ(inst_->staging.data_length, next.size());
    uint8_t *out = pcm.data();
    uint32_t off = 0, bytes = 0;
    EXPECT_EQ(AACDecFrameDecode(inst_, nullptr, 0, &off, &out, &bytes), STATUS_OK);
    EXPECT_EQ(bytes, 4096u);
    EXPECT_EQ(hostview::consumed(inst_), next.size());
    const auto decodes = testcore::calls_of(testcore::Kind::Decode);
    ASSERT_EQ(decodes.size(), 3u);
    EXPECT_EQ(decodes.back().bytes, next);
}

// A core that refuses its set-up would refuse it again on the same call:
// each attempt takes what is staged (counted), and the stream ends.
TEST_F(Resync, RefusedCoreSetUpTakesTheStagedBytes)
{
    for (bool query : {true, false}) {
        fresh(STREAM_FORMAT_AUTO);
        if (query)
            testcore::script().query_result = 52;
        else
            testcore::script().init_result = 51;
        const Bytes stream(12000, 0x11);
        const Outcome r = run(inst_, stream, 5000);
        expect_clean(r, stream.size(), query ? "memory query refused" : "init refused");
        EXPECT_GE(r.errors, 2u);
        EXPECT_LE(r.calls, 10u);
        EXPECT_EQ(hostmem::live_blocks(), 2u) << "no core blocks piled up";
    }
}

}  // namespace
