// SPDX-License-Identifier: GPL-2.0-or-later
// The shared host loop (aacd_host_loop.h) against a scripted library: what
// it does with each kind of answer, when it stops instead of calling again,
// how it counts failed frames, and what it refuses to take from a library
// that breaks the rules. The real library through the loop is the
// whole-stream test's business.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "aacd_host_loop.h"

namespace {

// One scripted answer: how far the call moves the offset, what it
// consumes and delivers, and its status.
struct Answer {
    StatusCode status;
    uint32_t take = 0;      // bytes taken from the input (capped at what is left)
    uint32_t consume = 0;   // PARAM_CONSUMED_BYTES
    uint32_t pcm = 0;       // PCM bytes delivered
    bool own_buffer = false;  // hand over a buffer of its own even when given one
    int32_t offset_delta = 0; // added to the offset after taking (a faulty library)
};

struct Fake {
    std::deque<Answer> script;
    Answer fallback{STATUS_END_OF_STREAM};
    uint32_t consumed = 0;
    OutputFormat format{};
    std::vector<std::vector<uint8_t>> handed;  // buffers the fake obtained
    int decode_calls = 0;
    int last_error_calls = 0;
    const char *core_error = "AACD_ERROR_HUFFDECODE";
};

Fake *fake_of(DecoderInstance *inst) { return reinterpret_cast<Fake *>(inst); }

StatusCode fake_decode(DecoderInstance *inst, const uint8_t *input, uint32_t length, uint32_t *offset,
                       uint8_t **pcm, uint32_t *pcm_bytes)
{
    Fake *f = fake_of(inst);
    ++f->decode_calls;
    Answer a = f->fallback;
    if (!f->script.empty()) {
        a = f->script.front();
        f->script.pop_front();
    }
    if (input != nullptr) {
        const uint32_t left = *offset < length ? length - *offset : 0;
        *offset += a.take < left ? a.take : left;
        *offset = static_cast<uint32_t>(static_cast<int64_t>(*offset) + a.offset_delta);
    }
    f->consumed = a.consume;
    *pcm_bytes = a.pcm;
    if (a.pcm != 0 && (*pcm == nullptr || a.own_buffer)) {
        f->handed.emplace_back(AACD_OUTPUT_BUFFER_SIZE, 0x5A);
        *pcm = f->handed.back().data();
    }
    return a.status;
}

StatusCode fake_get(DecoderInstance *inst, uint32_t id, void *value)
{
    Fake *f = fake_of(inst);
    if (id == PARAM_CONSUMED_BYTES)
        *static_cast<uint32_t *>(value) = f->consumed;
    else if (id == PARAM_OUTPUT_FORMAT)
        std::memcpy(value, &f->format, sizeof f->format);
    return STATUS_OK;
}

const char *fake_last_error(DecoderInstance *inst)
{
    Fake *f = fake_of(inst);
    ++f->last_error_calls;
    return f->core_error;
}

StatusCode fake_reset(DecoderInstance *inst)
{
    fake_of(inst)->script.clear();
    return STATUS_OK;
}

AacdHostOps fake_ops()
{
    AacdHostOps ops{};
    ops.reset = fake_reset;
    ops.decode = fake_decode;
    ops.get_para = fake_get;
    ops.last_error = fake_last_error;
    return ops;
}

// What the host's callbacks saw, in order.
struct Seen {
    std::vector<std::string> events;
    std::vector<AacdHostFailure> failures;
    std::vector<AacdHostCall> calls;
    int stop_on_pcm = -1;  // stop at this PCM delivery (0-based)
    int pcm_count = 0;
    int frees = 0;
};

Seen *seen_of(void *u) { return static_cast<Seen *>(u); }

int on_format(void *u, const OutputFormat *f)
{
    seen_of(u)->events.push_back("format " + std::to_string(f->sample_rate));
    return 0;
}

int on_pcm(void *u, const uint8_t *, uint32_t bytes, const OutputFormat *f)
{
    Seen *s = seen_of(u);
    s->events.push_back("pcm " + std::to_string(bytes) + " @" + std::to_string(f->sample_rate));
    return s->pcm_count++ == s->stop_on_pcm ? 1 : 0;
}

int on_failure(void *u, const AacdHostFailure *f)
{
    seen_of(u)->failures.push_back(*f);
    seen_of(u)->events.push_back(std::string("fail ") + aacd_host_status_name(f->status));
    return 0;
}

void on_call(void *u, const AacdHostCall *c) { seen_of(u)->calls.push_back(*c); }

Seen *g_free_target = nullptr;  // free_pcm has no user pointer
void count_free(void *) { ++g_free_target->frees; }

class HostLoop : public ::testing::Test {
protected:
    Fake fake;
    AacdHostOps ops = fake_ops();
    Seen seen;
    AacdHostLoop loop{};
    std::vector<uint8_t> own = std::vector<uint8_t>(AACD_OUTPUT_BUFFER_SIZE);
    std::vector<uint8_t> input = std::vector<uint8_t>(100, 0x11);

    void SetUp() override
    {
        g_free_target = &seen;
        fake.format.sample_rate = 48000;
        fake.format.channels = 2;
        init(true);
    }
    void TearDown() override { g_free_target = nullptr; }

    void init(bool host_buffer)
    {
        aacd_host_loop_init(&loop, &ops, reinterpret_cast<DecoderInstance *>(&fake),
                            host_buffer ? own.data() : nullptr, count_free);
        loop.callbacks = AacdHostCallbacks{&seen, on_format, on_pcm, on_failure, on_call};
    }
    // A fresh library, host and loop for the next case of a table.
    void restart(bool host_buffer = true)
    {
        fake = Fake{};
        seen = Seen{};
        init(host_buffer);
    }
    void script(std::initializer_list<Answer> answers) { fake.script.assign(answers); }
    AacdHostResult feed(uint32_t n = 100) { return aacd_host_loop_feed(&loop, input.data(), n); }
};

TEST(HostClassify, VerdictFromStatusAndProgress)
{
    struct Case {
        StatusCode status;
        int progressed;
        AacdHostVerdict verdict;
    } cases[] = {
        {STATUS_OK, 1, AACD_HOST_DECODED},
        {STATUS_FORMAT_CHANGED, 1, AACD_HOST_DECODED},
        {STATUS_OK, 0, AACD_HOST_STALLED},
        {STATUS_NEED_MORE_DATA, 1, AACD_HOST_NEEDS_INPUT},
        {STATUS_NEED_MORE_DATA, 0, AACD_HOST_STALLED},
        {STATUS_END_OF_STREAM, 0, AACD_HOST_ENDED},
        {STATUS_END_OF_STREAM, 1, AACD_HOST_ENDED},
        {STATUS_STREAM_ERROR, 1, AACD_HOST_FRAME_FAILED},
        {STATUS_STREAM_ERROR, 0, AACD_HOST_REFUSED},
        {STATUS_BAD_PARAMETER, 1, AACD_HOST_FRAME_FAILED},
        {STATUS_BAD_PARAMETER, 0, AACD_HOST_REFUSED},
        {STATUS_NO_MEMORY, 0, AACD_HOST_REFUSED},
        {STATUS_UNSUPPORTED_PROFILE, 1, AACD_HOST_FRAME_FAILED},
        {STATUS_INIT_ERROR, 0, AACD_HOST_REFUSED},
        {0x7777, 1, AACD_HOST_FRAME_FAILED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(aacd_host_classify(c.status, c.progressed), c.verdict)
            << aacd_host_status_name(c.status) << " progressed " << c.progressed;
    for (StatusCode st : {STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR, STATUS_NO_MEMORY})
        EXPECT_TRUE(aacd_host_is_refusal_status(st)) << st;
    for (StatusCode st : {STATUS_OK, STATUS_SETUP_ERROR, STATUS_INIT_ERROR, STATUS_UNSUPPORTED_PROFILE,
                          STATUS_NEED_MORE_DATA, STATUS_END_OF_STREAM})
        EXPECT_FALSE(aacd_host_is_refusal_status(st)) << st;
}

TEST(HostNames, EveryStatusHasItsOwnName)
{
    const StatusCode all[] = {STATUS_OK, STATUS_STREAM_ERROR, STATUS_BAD_PARAMETER, STATUS_NO_MEMORY,
                              STATUS_SETUP_ERROR, STATUS_UNSUPPORTED_PROFILE, STATUS_INIT_ERROR,
                              STATUS_NEED_MORE_DATA, STATUS_FORMAT_CHANGED, STATUS_END_OF_STREAM};
    std::vector<std::string> names, texts;
    for (StatusCode st : all) {
        names.push_back(aacd_host_status_name(st));
        texts.push_back(aacd_host_status_text(st));
    }
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t k = i + 1; k < names.size(); ++k) {
            EXPECT_NE(names[i], names[k]);
            EXPECT_NE(texts[i], texts[k]);
        }
    EXPECT_EQ(names[1], "STATUS_STREAM_ERROR");
    EXPECT_EQ(names[9], "STATUS_END_OF_STREAM");
    EXPECT_STREQ(aacd_host_status_name(7), "STATUS_UNKNOWN");
    EXPECT_STREQ(aacd_host_status_text(-1), "unknown status");
}

TEST_F(HostLoop, FeedTakesTheBufferAndHandsOverFormatThenPcm)
{
    script({{STATUS_NEED_MORE_DATA, 40},
            {STATUS_FORMAT_CHANGED, 30, 50, 4096},
            {STATUS_OK, 30, 20, 4096}});
    EXPECT_EQ(feed(), AACD_HOST_OK);
    // Unframed: no call once the offset reached the end of the buffer.
    EXPECT_EQ(fake.decode_calls, 3);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"format 48000", "pcm 4096 @48000", "pcm 4096 @48000"}));
    EXPECT_EQ(loop.frames, 2u);
    EXPECT_EQ(loop.decoded, 2u);
    EXPECT_EQ(loop.taken, 100u);
    EXPECT_EQ(loop.consumed, 70u);
    EXPECT_EQ(loop.staged, 30u);
    EXPECT_EQ(seen.frees, 0);  // the host's own buffer

    // A drain decodes the rest and ends.
    script({{STATUS_OK, 0, 30, 4096}, {STATUS_END_OF_STREAM}});
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_OK);
    EXPECT_EQ(loop.staged, 0u);
    EXPECT_EQ(loop.truncated_end, 0);
    EXPECT_EQ(loop.failed_frames, 0u);
}

TEST_F(HostLoop, BuffersTheLibraryObtainedAreReturnedOnce)
{
    init(false);
    script({{STATUS_FORMAT_CHANGED, 50, 50, 4096}, {STATUS_OK, 50, 50, 4096}});
    EXPECT_EQ(feed(), AACD_HOST_OK);
    EXPECT_EQ(seen.frees, 2);
    EXPECT_EQ(seen.pcm_count, 2);
}

TEST_F(HostLoop, PcmWithoutAnnouncementReadsTheFormatFirst)
{
    script({{STATUS_OK, 100, 100, 256}});
    EXPECT_EQ(feed(), AACD_HOST_OK);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"format 48000", "pcm 256 @48000"}));
}

TEST_F(HostLoop, FramedBufferIsDecodedToItsEnd)
{
    loop.framed = 1;
    // The whole buffer is taken by the first call, which decodes part of
    // it; the loop goes on until nothing of it is staged.
    script({{STATUS_FORMAT_CHANGED, 100, 60, 4096}, {STATUS_STREAM_ERROR, 0, 25}, {STATUS_OK, 0, 15, 4096}});
    EXPECT_EQ(feed(), AACD_HOST_OK);
    EXPECT_EQ(fake.decode_calls, 3);
    EXPECT_EQ(loop.staged, 0u);
    EXPECT_EQ(loop.failed_frames, 1u);

    // Codec data announced by size but not told to the loop: it counts the
    // bytes as staged, and the library's answer that it holds nothing ends
    // the buffer, strict or not.
    restart();
    loop.framed = 1;
    script({{STATUS_OK, 2}, {STATUS_NEED_MORE_DATA}});
    EXPECT_EQ(aacd_host_loop_feed(&loop, input.data(), 2), AACD_HOST_OK) << loop.detail;
    EXPECT_EQ(fake.decode_calls, 2);
    EXPECT_EQ(loop.staged, 0u);
}

TEST_F(HostLoop, FailingCallsWithoutADecodedFrameBetweenThemAreOneFailedFrame)
{
    struct Case {
        const char *name;
        bool framed;
        std::vector<std::vector<Answer>> buffers;  // one script per fed buffer
        uint64_t failed_frames, failed_calls;
    } cases[] = {
        {"a run of failures", false,
         {{{STATUS_BAD_PARAMETER, 10, 1}, {STATUS_STREAM_ERROR, 10, 9}, {STATUS_BAD_PARAMETER, 80, 1}}}, 1, 3},
        {"a run across unframed buffers", false,
         {{{STATUS_STREAM_ERROR, 100, 5}}, {{STATUS_STREAM_ERROR, 100, 5}}}, 1, 2},
        {"two runs around a frame", false,
         {{{STATUS_STREAM_ERROR, 10, 5}, {STATUS_OK, 10, 20, 64}, {STATUS_UNSUPPORTED_PROFILE, 80, 7}}}, 2, 2},
        {"needing data does not end a run", false,
         {{{STATUS_STREAM_ERROR, 10, 5}, {STATUS_NEED_MORE_DATA, 90}}, {{STATUS_STREAM_ERROR, 100, 5}}}, 1, 2},
        {"each framed buffer is a frame", true,
         {{{STATUS_STREAM_ERROR, 100, 100}}, {{STATUS_STREAM_ERROR, 100, 100}}}, 2, 2},
    };
    for (const Case &c : cases) {
        restart();
        loop.framed = c.framed;
        for (const auto &b : c.buffers) {
            fake.script.assign(b.begin(), b.end());
            EXPECT_EQ(feed(), AACD_HOST_OK) << c.name << ": " << loop.detail;
        }
        EXPECT_EQ(loop.failed_frames, c.failed_frames) << c.name;
        EXPECT_EQ(loop.failed_calls, c.failed_calls) << c.name;
        ASSERT_EQ(seen.failures.size(), c.failed_frames) << c.name;
        EXPECT_EQ(seen.failures.back().frame, loop.decoded + loop.failed_frames) << c.name;
    }
}

TEST_F(HostLoop, AFailureRunGoesOnIntoTheDrain)
{
    // Unframed, the frames the drain meets follow the fed ones: a stream
    // whose every frame is refused is one run.
    script({{STATUS_UNSUPPORTED_PROFILE, 100, 7}});
    feed();
    script({{STATUS_UNSUPPORTED_PROFILE, 0, 50}, {STATUS_UNSUPPORTED_PROFILE, 0, 43}, {STATUS_END_OF_STREAM}});
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_OK) << loop.detail;
    EXPECT_EQ(loop.failed_calls, 3u);
    EXPECT_EQ(loop.failed_frames, 1u);
    EXPECT_EQ(seen.failures.size(), 1u);
}

TEST_F(HostLoop, FailureNamesTheCoreErrorOnlyForTheCoresStatuses)
{
    script({{STATUS_STREAM_ERROR, 10, 10}, {STATUS_OK, 10, 10, 64}, {STATUS_UNSUPPORTED_PROFILE, 10, 10},
            {STATUS_OK, 10, 10, 64}, {STATUS_INIT_ERROR, 60}});
    fake.core_error = "AACD_ERROR_INIT";
    EXPECT_EQ(feed(), AACD_HOST_OK);
    ASSERT_EQ(seen.failures.size(), 3u);
    EXPECT_STREQ(seen.failures[0].core_error, "AACD_ERROR_INIT");
    EXPECT_EQ(seen.failures[0].stream_byte, 0u);
    EXPECT_EQ(seen.failures[1].core_error, nullptr);
    EXPECT_EQ(seen.failures[1].frame, 3u);
    EXPECT_EQ(seen.failures[1].stream_byte, 20u);
    EXPECT_STREQ(seen.failures[2].core_error, "AACD_ERROR_INIT");

    // A core error record that names no error is no core error.
    restart();
    fake.core_error = "AACD_ERROR_NO_ERROR";
    script({{STATUS_STREAM_ERROR, 100, 1}});
    feed();
    ASSERT_EQ(seen.failures.size(), 1u);
    EXPECT_EQ(seen.failures[0].core_error, nullptr);
}

TEST_F(HostLoop, ARefusalStopsTheLoopWithoutCallingAgain)
{
    for (StatusCode st : {STATUS_STREAM_ERROR, STATUS_BAD_PARAMETER, STATUS_NO_MEMORY}) {
        for (bool strict : {false, true}) {
            restart();
            loop.strict = strict;
            script({{STATUS_OK, 20, 20, 64}, {st, 0, 0}, {STATUS_OK, 80, 80, 64}});
            EXPECT_EQ(feed(), AACD_HOST_SETUP) << st;
            EXPECT_EQ(fake.decode_calls, 2) << st;
            EXPECT_EQ(loop.last_status, st);
            EXPECT_EQ(loop.last_verdict, AACD_HOST_REFUSED);
            EXPECT_NE(std::string(loop.detail).find(aacd_host_status_name(st)), std::string::npos) << loop.detail;
            // A refusal is no failed frame: nothing was lost.
            EXPECT_EQ(loop.failed_frames, 0u);
        }
    }
}

TEST_F(HostLoop, AfterARefusalTheHostGoesOnFromWhereTheBufferStopped)
{
    // Malloc failed (nothing taken, nothing lost); the host frees memory
    // and feeds the same buffer again from its offset.
    script({{STATUS_OK, 30, 30, 64}, {STATUS_NO_MEMORY}, {STATUS_OK, 70, 70, 64}});
    uint32_t offset = 0;
    EXPECT_EQ(aacd_host_loop_feed_from(&loop, input.data(), 100, &offset), AACD_HOST_SETUP);
    EXPECT_EQ(offset, 30u);
    EXPECT_EQ(aacd_host_loop_feed_from(&loop, input.data(), 100, &offset), AACD_HOST_OK);
    EXPECT_EQ(offset, 100u);
    EXPECT_EQ(loop.buffers, 1u);
    EXPECT_EQ(loop.frames, 2u);
    EXPECT_EQ(loop.failed_frames, 0u);

    // Memory that runs out while input is still taken loses nothing either.
    script({{STATUS_NO_MEMORY, 50}, {STATUS_OK, 50, 100, 64}});
    EXPECT_EQ(feed(), AACD_HOST_OK);
    EXPECT_EQ(loop.failed_frames, 0u);
    EXPECT_EQ(loop.buffers, 2u);
}

TEST_F(HostLoop, StrictModeNamesWhatBreaksTheProgressRule)
{
    struct Case {
        const char *name;
        Answer answer;
        AacdHostResult strict, lenient;
    } cases[] = {
        {"a core failure that changed nothing", {STATUS_INIT_ERROR}, AACD_HOST_NO_PROGRESS, AACD_HOST_SETUP},
        {"a refused profile that changed nothing", {STATUS_UNSUPPORTED_PROFILE}, AACD_HOST_NO_PROGRESS,
         AACD_HOST_SETUP},
        {"a decode that changed nothing", {STATUS_OK}, AACD_HOST_NO_PROGRESS, AACD_HOST_NO_PROGRESS},
        {"a wait that took nothing", {STATUS_NEED_MORE_DATA}, AACD_HOST_NO_PROGRESS, AACD_HOST_NO_PROGRESS},
    };
    for (const Case &c : cases) {
        for (bool strict : {true, false}) {
            restart();
            loop.strict = strict;
            fake.script.assign({c.answer});
            EXPECT_EQ(feed(), strict ? c.strict : c.lenient) << c.name << (strict ? " (strict)" : "");
            EXPECT_EQ(fake.decode_calls, 1) << c.name;
        }
    }
}

TEST_F(HostLoop, DrainEndsOnAnIncompleteLastFrame)
{
    // Strict: a drain call that waits for more and then the end of the
    // stream leaves one failed, incomplete frame.
    loop.strict = 1;
    script({{STATUS_NEED_MORE_DATA, 100}});
    feed();
    script({{STATUS_OK, 0, 60, 64}, {STATUS_NEED_MORE_DATA, 0, 40}, {STATUS_END_OF_STREAM}});
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_OK) << loop.detail;
    EXPECT_EQ(loop.truncated_end, 1);
    EXPECT_EQ(loop.failed_frames, 1u);
    ASSERT_EQ(seen.failures.size(), 1u);
    EXPECT_EQ(seen.failures[0].truncated_end, 1);
    EXPECT_EQ(seen.failures[0].buffer, 1u);  // the drain, after buffer 0

    // Not strict: a library that keeps waiting on a frame that never
    // completes ends the drain the same way; strict, that is its fault.
    for (bool strict : {false, true}) {
        restart();
        loop.strict = strict;
        script({{STATUS_NEED_MORE_DATA, 100}});
        feed();
        fake.fallback = Answer{STATUS_NEED_MORE_DATA};
        EXPECT_EQ(aacd_host_loop_drain(&loop), strict ? AACD_HOST_NO_PROGRESS : AACD_HOST_OK);
        EXPECT_EQ(fake.decode_calls, 2);
        EXPECT_EQ(loop.truncated_end, strict ? 0 : 1);
        EXPECT_EQ(loop.failed_frames, strict ? 0u : 1u);
    }
}

TEST_F(HostLoop, StrictDrainEndsWithinOneCallMoreThanItsStagedBytes)
{
    loop.strict = 1;
    script({{STATUS_NEED_MORE_DATA, 3}});
    feed(3);
    ASSERT_EQ(loop.staged, 3u);
    // Three calls of one byte each and the end: allowed.
    script({{STATUS_STREAM_ERROR, 0, 1}, {STATUS_STREAM_ERROR, 0, 1}, {STATUS_STREAM_ERROR, 0, 1},
            {STATUS_END_OF_STREAM}});
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_OK) << loop.detail;
    EXPECT_EQ(fake.decode_calls, 5);

    // A library that goes on reporting consumed bytes it never held runs
    // past the bound.
    restart();
    loop.strict = 1;
    script({{STATUS_NEED_MORE_DATA, 2}});
    feed(2);
    fake.fallback = Answer{STATUS_STREAM_ERROR, 0, 1};
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_NO_PROGRESS);
    EXPECT_EQ(fake.decode_calls, 1 + 3);
}

TEST_F(HostLoop, AnswersNoHostCanUseStopTheLoop)
{
    struct Case {
        const char *name;
        Answer answer;
        bool host_buffer;
    } cases[] = {
        {"offset moved back", {STATUS_OK, 10, 10, 0, false, -20}, true},
        {"offset past the end", {STATUS_OK, 100, 10, 0, false, 5}, true},
        {"host buffer replaced", {STATUS_OK, 10, 10, 64, true}, true},
        {"more PCM than the buffer holds", {STATUS_OK, 10, 10, AACD_OUTPUT_BUFFER_SIZE + 2}, true},
        {"end of stream on a call with input", {STATUS_END_OF_STREAM, 0, 0}, true},
    };
    for (const Case &c : cases) {
        restart(c.host_buffer);
        fake.script.assign({Answer{STATUS_OK, 10, 10}, c.answer, Answer{STATUS_OK, 90, 90}});
        EXPECT_EQ(feed(), AACD_HOST_LIBRARY_FAULT) << c.name;
        EXPECT_EQ(fake.decode_calls, 2) << c.name;
        EXPECT_EQ(seen.pcm_count, 0) << c.name;  // nothing of a faulty answer reaches the host
    }
}

TEST_F(HostLoop, PcmWithoutInputEndsInsteadOfHanging)
{
    // A library that delivers PCM from the same staged bytes forever.
    fake.fallback = Answer{STATUS_OK, 0, 0, 64};
    script({{STATUS_OK, 10, 10, 64}});
    EXPECT_EQ(feed(), AACD_HOST_NO_PROGRESS);
    EXPECT_LT(fake.decode_calls, 100);
    fake.decode_calls = 0;
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_NO_PROGRESS);
    EXPECT_LT(fake.decode_calls, 100);
}

TEST_F(HostLoop, CallbackStopsTheLoopAfterTheCurrentCall)
{
    seen.stop_on_pcm = 1;
    fake.fallback = Answer{STATUS_OK, 10, 10, 64};
    EXPECT_EQ(feed(), AACD_HOST_STOPPED);
    EXPECT_EQ(fake.decode_calls, 2);
    EXPECT_EQ(seen.calls.size(), 2u);

    // A host's limit on the calls stops it too, draining as well.
    seen.stop_on_pcm = -1;
    fake.decode_calls = 0;
    loop.call_limit = 3;
    EXPECT_EQ(feed(), AACD_HOST_STOPPED);
    EXPECT_EQ(fake.decode_calls, 3);
    fake.decode_calls = 0;
    loop.strict = 0;  // the drain bound would stop it first: nothing is staged
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_STOPPED);
    EXPECT_EQ(fake.decode_calls, 3);
}

TEST_F(HostLoop, ResetForgetsWhatTheLibraryHeld)
{
    loop.strict = 1;
    script({{STATUS_NEED_MORE_DATA, 100}});
    feed();
    ASSERT_EQ(loop.staged, 100u);
    EXPECT_EQ(aacd_host_loop_reset(&loop), STATUS_OK);
    EXPECT_EQ(loop.staged, 0u);
    // Nothing staged: the drain must end at its first call.
    fake.fallback = Answer{STATUS_STREAM_ERROR, 0, 1};
    EXPECT_EQ(aacd_host_loop_drain(&loop), AACD_HOST_NO_PROGRESS);
    EXPECT_EQ(fake.decode_calls, 2);
}

TEST_F(HostLoop, CodecDataAnnouncedBySizeIsNotCountedAsStaged)
{
    loop.capture_size = 2;
    script({{STATUS_OK, 2}});
    EXPECT_EQ(aacd_host_loop_feed(&loop, input.data(), 2), AACD_HOST_OK);
    EXPECT_EQ(loop.staged, 0u);
    EXPECT_EQ(loop.capture_size, 0u);
    EXPECT_EQ(loop.taken, 2u);
    // The capture is the call's progress: no stall, no frame.
    EXPECT_EQ(loop.result, AACD_HOST_OK);
    EXPECT_EQ(loop.decoded, 0u);
    EXPECT_EQ(loop.frames, 0u);
}

TEST_F(HostLoop, EveryCallIsShownToTheCallHook)
{
    script({{STATUS_NEED_MORE_DATA, 40}, {STATUS_OK, 60, 30, 64}});
    feed();
    ASSERT_EQ(seen.calls.size(), 2u);
    const AacdHostCall &c = seen.calls[1];
    EXPECT_EQ(c.status, STATUS_OK);
    EXPECT_EQ(c.verdict, AACD_HOST_DECODED);
    EXPECT_EQ(c.offset_before, 40u);
    EXPECT_EQ(c.offset_after, 100u);
    EXPECT_EQ(c.consumed, 30u);
    EXPECT_EQ(c.pcm_bytes, 64u);
    EXPECT_EQ(c.length, 100u);
    EXPECT_EQ(c.draining, 0);
    EXPECT_EQ(c.progressed, 1);
}

}  // namespace
