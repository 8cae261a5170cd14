// SPDX-License-Identifier: GPL-2.0-or-later
// The frame decode driver against the scriptable core: staging, tag
// skipping, ADTS framing, the core call, its results, completion, the
// output buffer's ownership and the consumed-byte count.
#include <cstring>
#include <vector>

#include "wrap_test.h"
#include "stream_builder.h"

namespace {

using build::Bytes;
using testcore::Frame;
using testcore::Kind;

Bytes adts_frame(uint32_t frame_length, uint8_t fill = 0x42, build::Adts h = {})
{
    h.frame_length = frame_length;
    Bytes f = build::adts_header(h);
    const uint32_t header = h.protection_absent ? 7u : 9u;
    f.insert(f.end(), frame_length > header ? frame_length - header : 0, fill);
    return f;
}

Frame frame(int32_t result = 0, uint32_t channels = 2, uint32_t samples = 1024,
            int64_t bits = -1, uint32_t rate = 44100)
{
    Frame f;
    f.result = result;
    f.channels = channels;
    f.frame_samples = samples;
    f.bits_consumed = bits;
    f.sample_rate = rate;
    return f;
}

class Decode : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        ASSERT_NE(create(), nullptr);
    }
    void TearDown() override
    {
        for (uint8_t *b : received_)
            hostmem::ops()->Free(b);
        WrapTest::TearDown();
    }
    void set_u32(uint32_t id, uint32_t v) { ASSERT_EQ(AACDecSetPara(inst_, id, &v), STATUS_OK); }
    // A new instance over a fresh core and host memory, for table rows.
    void fresh()
    {
        AACDecDelete(inst_);
        inst_ = nullptr;
        testcore::reset();
        hostmem::reset();
        ASSERT_NE(create(), nullptr);
    }

    // One call with input (or a drain call when in is null). With
    // host_buffer the host passes its own buffer; otherwise a buffer the
    // call hands over is kept and returned at the end of the test.
    StatusCode call(const Bytes *in, uint32_t *offset, bool host_buffer = true)
    {
        pcm_ = host_buffer ? host_buf_.data() : nullptr;
        pcm_bytes_ = 0xFFFFFFFFu;
        uint32_t dummy = 0;
        const StatusCode st = AACDecFrameDecode(
            inst_, in ? in->data() : nullptr, in ? static_cast<uint32_t>(in->size()) : 0,
            offset ? offset : &dummy, &pcm_, &pcm_bytes_);
        if (!host_buffer && pcm_ != nullptr)
            received_.push_back(pcm_);
        return st;
    }
    StatusCode feed(const Bytes &in, bool host_buffer = true)
    {
        offset_ = 0;
        return call(&in, &offset_, host_buffer);
    }
    StatusCode drain(bool host_buffer = true) { return call(nullptr, nullptr, host_buffer); }
    const StagingBuffer &sb() const { return inst_->staging; }
    const uint8_t *front() const { return sb().buffer + sb().read_offset; }

    std::vector<uint8_t> host_buf_ = std::vector<uint8_t>(AACD_OUTPUT_BUFFER_SIZE, 0xEE);
    std::vector<uint8_t *> received_;
    uint8_t *pcm_ = nullptr;
    uint32_t pcm_bytes_ = 0;
    uint32_t offset_ = 0;
};

// ---- entry, codec data, staging ------------------------------------------

TEST_F(Decode, NoInputAndNothingStagedEndsTheStream)
{
    EXPECT_EQ(drain(false), STATUS_END_OF_STREAM);
    EXPECT_EQ(pcm_bytes_, 0u);
    EXPECT_EQ(pcm_, nullptr);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());
}

TEST_F(Decode, HostInputIsChecked)
{
    uint8_t *pcm = nullptr;
    uint32_t n = 7, off = 0;
    const uint8_t in[4] = {1, 2, 3, 4};
    EXPECT_EQ(AACDecFrameDecode(nullptr, in, 4, &off, &pcm, &n), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecFrameDecode(inst_, in, 4, nullptr, &pcm, &n), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecFrameDecode(inst_, in, 4, &off, nullptr, &n), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecFrameDecode(inst_, in, 4, &off, &pcm, nullptr), STATUS_BAD_PARAMETER);
    off = 5;
    EXPECT_EQ(AACDecFrameDecode(inst_, in, 4, &off, &pcm, &n), STATUS_BAD_PARAMETER);
    EXPECT_EQ(off, 5u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sb().data_length, 0u) << "nothing is taken";
    // The other operations refuse a null handle too.
    uint32_t v = 0;
    EXPECT_EQ(AACDecReset(nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecDelete(nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecSetPara(nullptr, PARAM_SAMPLE_RATE, &v), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecGetPara(nullptr, PARAM_SAMPLE_RATE, &v), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecLastErr(nullptr), nullptr);
}

TEST_F(Decode, CodecDataAnnouncedBySizeIsCapturedFromTheNextInput)
{
    CodecData cd{2, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    Bytes in = {0x12, 0x10};
    build::append(in, Bytes(50, 0x77));
    uint32_t off = 0;
    EXPECT_EQ(call(&in, &off), STATUS_OK);
    EXPECT_EQ(off, 2u);
    EXPECT_EQ(pcm_bytes_, 0u);
    EXPECT_EQ(hostview::consumed(inst_), 0u);
    EXPECT_EQ(sb().data_length, 0u);
    EXPECT_EQ(hostmem::live_blocks_of(2), 1u) << "a copy of its own";
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());

    // The next call stages from offset 2 and initialises from the copy.
    EXPECT_EQ(call(&in, &off), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(off, 52u);
    EXPECT_EQ(testcore::calls_of(Kind::Init).at(0).params.sample_rate_index, 4);
    EXPECT_EQ(testcore::calls_of(Kind::Init).at(0).params.channel_config, 2);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, Bytes(50, 0x77));

    // A new codec data record returns the captured copy.
    const size_t frees = hostmem::frees().size();
    CodecData host{2, {}, in.data()};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &host), STATUS_OK);
    EXPECT_EQ(hostmem::frees().size(), frees + 1);
    EXPECT_EQ(hostmem::live_blocks_of(2), 0u);
    EXPECT_EQ(inst_->codec_data.data, in.data());
}

TEST_F(Decode, CodecDataThatTheInputCannotSupplyIsRefused)
{
    CodecData cd{4, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
    const size_t mallocs = hostmem::mallocs().size();
    const Bytes short_input = {0x12, 0x10, 0x00};
    uint32_t off = 0;
    EXPECT_EQ(call(&short_input, &off), STATUS_BAD_PARAMETER);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(hostmem::mallocs().size(), mallocs);
    EXPECT_EQ(hostmem::live_blocks_of(4), 0u);
    EXPECT_EQ(inst_->codec_data.data, nullptr);

    hostmem::fail_from(static_cast<int>(mallocs) + 1);
    const Bytes input = {0x12, 0x10, 0x00, 0x00, 0x99};
    EXPECT_EQ(call(&input, &off), STATUS_NO_MEMORY);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(hostmem::live_blocks_of(4), 0u);
    hostmem::fail_from(0);
    EXPECT_EQ(call(&input, &off), STATUS_OK);
    EXPECT_EQ(off, 4u);
    EXPECT_EQ(hostmem::live_blocks_of(4), 1u);
}

TEST_F(Decode, DrainWithCodecDataStillToCaptureEnds)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    const Bytes in(100, 0x11);
    EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA); // staged, unframed
    CodecData cd{2, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
    const size_t mallocs = hostmem::mallocs().size();
    // The staged bytes cannot go before the capture, and no input will come.
    EXPECT_EQ(drain(), STATUS_BAD_PARAMETER);
    EXPECT_EQ(hostview::consumed(inst_), 100u);
    EXPECT_EQ(drain(), STATUS_END_OF_STREAM);
    EXPECT_EQ(hostmem::mallocs().size(), mallocs);
    EXPECT_EQ(hostmem::live_blocks_of(2), 0u);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());
    // The capture still happens with the next input.
    const Bytes next = {0x12, 0x10, 0x11};
    uint32_t off = 0;
    EXPECT_EQ(call(&next, &off), STATUS_OK);
    EXPECT_EQ(off, 2u);
    EXPECT_EQ(hostmem::live_blocks_of(2), 1u);
}

// ---- ID3v2 tags -----------------------------------------------------------

TEST_F(Decode, TagIsSkippedThenTheStagingTopsUpBeforeInitialisation)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    const uint8_t size[4] = {0x00, 0x00, 0x02, 0x01};
    Bytes in = build::id3_tag(257, size);
    ASSERT_EQ(in.size(), 267u);
    build::append(in, Bytes(6000, 0x31));
    offset_ = 0;
    EXPECT_EQ(call(&in, &offset_), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(hostview::consumed(inst_), 267u);
    EXPECT_EQ(sb().data_length, 4341u);
    EXPECT_EQ(inst_->id3_skipping, 0u);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());

    EXPECT_EQ(call(&in, &offset_), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(testcore::calls_of(Kind::Init).size(), 1u);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].length, 4608u);
    EXPECT_EQ(decodes[0].bytes[0], 0x31);
}

TEST_F(Decode, FramedInputSkipsTagsAndInitialisesInOneCall)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    const uint8_t size[4] = {0x00, 0x00, 0x00, 0x80}; // last byte taken whole: 128
    Bytes in = build::id3_tag(128, size);
    build::append(in, build::id3_tag(5));
    build::append(in, Bytes(40, 0x31));
    EXPECT_EQ(feed(in), STATUS_FORMAT_CHANGED);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, Bytes(40, 0x31));
    EXPECT_EQ(hostview::consumed(inst_), 138u + 15u + 40u);
}

TEST_F(Decode, LongTagIsPassedInStepsOfTheStagingBuffer)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    Bytes in = build::id3_tag(9990);
    build::append(in, Bytes(10000, 0x31));
    offset_ = 0;
    const uint32_t expected[] = {4608, 4608, 784};
    for (uint32_t consumed : expected) {
        EXPECT_EQ(call(&in, &offset_), STATUS_NEED_MORE_DATA);
        EXPECT_EQ(hostview::consumed(inst_), consumed);
    }
    EXPECT_EQ(sb().data_length, 3824u);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());
    EXPECT_EQ(call(&in, &offset_), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(testcore::calls_of(Kind::Init).size(), 1u);
}

TEST_F(Decode, ConfiguredAdtsOrAdifDoesNotLookForATag)
{
    for (uint32_t format : {STREAM_FORMAT_ADTS, STREAM_FORMAT_ADIF}) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, format);
        Bytes in = build::id3_tag(20);
        build::append(in, Bytes(5000, 0));
        feed(in);
        EXPECT_EQ(inst_->id3_skipping, 0u) << format;
        EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u) << format;
    }
}

TEST_F(Decode, TagHeaderMustBeWhollyStaged)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    const Bytes partial = {'I', 'D', '3', 4, 0, 0, 0};
    EXPECT_EQ(feed(partial), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(hostview::consumed(inst_), 0u);
    EXPECT_EQ(sb().data_length, 7u);
    EXPECT_EQ(inst_->id3_skipping, 0u);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());

    // Draining: the seven bytes are no tag, they go to the core.
    EXPECT_EQ(drain(), STATUS_FORMAT_CHANGED);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, partial);
}

// A reset while a long leading tag is being skipped: the bytes the host
// feeds next come from wherever it seeked to, and are never taken for the
// rest of the old tag.
TEST_F(Decode, ResetEndsATagSkipInProgress)
{
    set_u32(PARAM_FRAMED_INPUT, 1);
    Bytes tag_start = build::id3_tag(50000);
    tag_start.resize(2000);
    EXPECT_EQ(feed(tag_start), STATUS_NEED_MORE_DATA);
    ASSERT_EQ(hostview::consumed(inst_), 2000u) << "the tag's first bytes are skipped";
    ASSERT_EQ(AACDecReset(inst_), STATUS_OK);

    // The skip is over: the next buffer is a frame, whole.
    EXPECT_EQ(feed(adts_frame(120, 0x42)), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::consumed(inst_), 120u);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, Bytes(113, 0x42));

    // A tag at the host's new position is a tag of its own.
    fresh();
    set_u32(PARAM_FRAMED_INPUT, 1);
    EXPECT_EQ(feed(tag_start), STATUS_NEED_MORE_DATA);
    ASSERT_EQ(AACDecReset(inst_), STATUS_OK);
    Bytes tagged = build::id3_tag(30);
    build::append(tagged, adts_frame(120, 0x43));
    EXPECT_EQ(feed(tagged), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::consumed(inst_), 40u + 120u);
}

// Framed input whose first buffer is four bytes or fewer (an encoder's
// frame of silence, or a stray packet). A kind the host configured is
// taken at once and those bytes are decoded; an automatic detection waits,
// without setting up the core, until it has enough bytes to look at: four
// with codec data (raw frames unless "ADIF" or an ADTS header opens them),
// five without (a search for a sync pattern).
TEST_F(Decode, TinyFirstBufferDecidesTheKindOnlyWhenConfigured)
{
    struct Case {
        const char *what;
        uint32_t format;
        bool codec_data;
        Bytes first;
        StatusCode first_status;
        uint32_t first_decodes;
    } cases[] = {
        {"raw, rate and channels", STREAM_FORMAT_RAW, false, {0x21, 0x10, 0x05, 0x00}, STATUS_FORMAT_CHANGED, 1},
        {"raw, codec data", STREAM_FORMAT_RAW, true, {0x21, 0x10}, STATUS_FORMAT_CHANGED, 1},
        {"adts", STREAM_FORMAT_ADTS, false, {0, 0, 0, 0}, STATUS_STREAM_ERROR, 0},
        {"auto, codec data", STREAM_FORMAT_AUTO, true, {0x21, 0x10, 0x05, 0x00}, STATUS_FORMAT_CHANGED, 1},
        {"auto, codec data, 3 bytes", STREAM_FORMAT_AUTO, true, {0x21, 0x10, 0x05}, STATUS_NEED_MORE_DATA, 0},
        {"auto", STREAM_FORMAT_AUTO, false, {0, 0, 0, 0}, STATUS_NEED_MORE_DATA, 0},
    };
    static const uint8_t asc[2] = {0x12, 0x10};
    for (const Case &c : cases) {
        fresh();
        set_u32(PARAM_FRAMED_INPUT, 1);
        set_u32(PARAM_STREAM_FORMAT, c.format);
        if (c.codec_data) {
            CodecData cd{2, {}, asc};
            ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
        }
        testcore::script().default_frame.bits_consumed = 8 * static_cast<int64_t>(c.first.size());
        EXPECT_EQ(feed(c.first), c.first_status) << c.what;
        EXPECT_EQ(offset_, c.first.size()) << c.what;
        EXPECT_EQ(testcore::calls_of(Kind::Decode).size(), c.first_decodes) << c.what;
        if (c.first_status == STATUS_NEED_MORE_DATA) {
            EXPECT_TRUE(testcore::calls_of(Kind::Query).empty()) << c.what << ": nothing set up";
            EXPECT_EQ(sb().data_length, c.first.size()) << c.what;
            // Called again with nothing new, it still waits.
            EXPECT_EQ(call(&c.first, &offset_), STATUS_NEED_MORE_DATA) << c.what;
        } else {
            EXPECT_EQ(hostview::consumed(inst_), c.first.size()) << c.what;
        }

        // The next buffer is a frame of the stream's kind: it decodes.
        const Bytes next = c.format == STREAM_FORMAT_RAW || c.codec_data ? Bytes(120, 0x42) : adts_frame(120, 0x42);
        testcore::script().default_frame.bits_consumed = -1;
        const StatusCode st = feed(next);
        EXPECT_TRUE(st == STATUS_OK || st == STATUS_FORMAT_CHANGED) << c.what << " " << st;
        EXPECT_EQ(pcm_bytes_, 4096u) << c.what;
        const auto decodes = testcore::calls_of(Kind::Decode);
        ASSERT_EQ(decodes.size(), c.first_decodes + 1) << c.what;
        EXPECT_EQ(decodes.back().bytes.back(), 0x42) << c.what;
        EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u) << c.what;
    }
    // The wait for the detection: a buffer of zeros, then an ADTS frame.
    // Both are looked at together, the zeros passed over by the search:
    // the core is given the frame's payload, as ADTS.
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_FALSE(decodes.empty());
    EXPECT_EQ(decodes.back().adts_header_flag, 1u);
    EXPECT_EQ(decodes.back().bytes, Bytes(113, 0x42));
}

// Draining, no more bytes will come: the detection looks at what is
// staged, however little, and the drain ends.
TEST_F(Decode, DrainDetectsOnTheFewBytesLeft)
{
    set_u32(PARAM_FRAMED_INPUT, 1);
    EXPECT_EQ(feed(Bytes{0x21, 0x10, 0x05}), STATUS_NEED_MORE_DATA);
    uint32_t calls = 0;
    StatusCode st;
    while ((st = drain()) != STATUS_END_OF_STREAM && ++calls < 5) {
    }
    EXPECT_EQ(st, STATUS_END_OF_STREAM);
    EXPECT_EQ(testcore::calls_of(Kind::Init).size(), 1u) << "the core was set up";
    EXPECT_EQ(sb().data_length, 0u);
}

// ---- ADTS framing -----------------------------------------------------------

class DecodeAdts : public Decode {
protected:
    void SetUp() override
    {
        Decode::SetUp();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS);
        set_u32(PARAM_FRAMED_INPUT, 1);
    }
};

TEST_F(DecodeAdts, HeaderAndLeadingBytesAreConsumedBeforeTheCore)
{
    Bytes in = {0x01, 0x02, 0x03};
    build::append(in, adts_frame(371, 0x42));
    EXPECT_EQ(feed(in), STATUS_FORMAT_CHANGED);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, Bytes(364, 0x42));
    EXPECT_EQ(decodes[0].params.payload_length, 364);
    EXPECT_EQ(decodes[0].adts_header_flag, 1u);
    EXPECT_EQ(hostview::consumed(inst_), 10u + 364u);
    EXPECT_EQ(pcm_bytes_, 4096u);
}

TEST_F(DecodeAdts, IncompleteFrameGivesItsHeaderBack)
{
    Bytes in = {0x01, 0x02, 0x03};
    const Bytes f = adts_frame(371);
    in.insert(in.end(), f.begin(), f.begin() + 7 + 200);
    EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(hostview::consumed(inst_), 3u);
    EXPECT_EQ(sb().data_length, 207u);
    EXPECT_EQ(front()[0], 0xFF);
    EXPECT_EQ(inst_->core.adts_header_flag, 1u);
    EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
}

TEST_F(DecodeAdts, HeaderRunningPastTheStagedBytesWaitsForMore)
{
    Bytes in = {0x01, 0x02, 0x03};
    const Bytes f = adts_frame(371);
    in.insert(in.end(), f.begin(), f.begin() + 6); // frame_length staged, not the header's end
    EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(hostview::consumed(inst_), 3u);
    EXPECT_EQ(sb().data_length, 6u);
    EXPECT_EQ(front()[0], 0xFF);
    EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
}

TEST_F(DecodeAdts, DrainEndsOnAFrameThatCanNeverComplete)
{
    struct Case {
        uint32_t staged_of_frame; // bytes of a 371-byte frame
    } cases[] = {{200}, {6}};
    for (const Case &c : cases) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS);
        Bytes in = {0x01, 0x02, 0x03};
        const Bytes f = adts_frame(371);
        in.insert(in.end(), f.begin(), f.begin() + c.staged_of_frame);
        EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA); // unframed: all taken
        EXPECT_EQ(drain(), STATUS_END_OF_STREAM) << c.staged_of_frame;
        EXPECT_EQ(hostview::consumed(inst_), 3u + c.staged_of_frame);
        EXPECT_EQ(sb().data_length, 0u);
        EXPECT_EQ(drain(), STATUS_END_OF_STREAM);
        EXPECT_EQ(hostview::consumed(inst_), 0u);
        EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
    }
}

// A header with an impossible length is dropped up to its second byte:
// the junk before it and its first byte, counted; a real header may start
// inside it.
TEST_F(DecodeAdts, ImpossiblePayloadLengthDropsTheFalseHeadersFirstByte)
{
    for (uint32_t junk : {0u, 3u}) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS);
        set_u32(PARAM_FRAMED_INPUT, 1);
        Bytes in(junk, 0x01);
        build::append(in, adts_frame(5));
        EXPECT_EQ(feed(in), STATUS_BAD_PARAMETER);
        EXPECT_EQ(inst_->block_params.payload_length, -2);
        EXPECT_EQ(hostview::consumed(inst_), junk + 1u);
        EXPECT_EQ(sb().data_length, in.size() - junk - 1u);
    }
}

TEST_F(DecodeAdts, OtherProfilesAreRefusedAfterTheirHeader)
{
    build::Adts h;
    h.profile = 2;
    Bytes in = {0x01, 0x02, 0x03};
    build::append(in, adts_frame(100, 0x42, h));
    EXPECT_EQ(feed(in), STATUS_UNSUPPORTED_PROFILE);
    EXPECT_EQ(hostview::consumed(inst_), 10u);
    EXPECT_EQ(sb().data_length, 93u);
    EXPECT_EQ(inst_->block_params.payload_length, 93);
    EXPECT_EQ(inst_->core.adts_header_flag, 0u);
    EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
}

TEST_F(DecodeAdts, LcFramesAfterAnotherProfilesHeaderStillDecode)
{
    // One header of another profile (a damaged one, say) costs its own
    // frame: the LC frames behind it are not refused for it.
    build::Adts main_profile;
    main_profile.profile = 0;
    EXPECT_EQ(feed(adts_frame(100, 0x42, main_profile)), STATUS_UNSUPPORTED_PROFILE);
    for (int i = 0; i < 3; ++i) {
        const StatusCode st = feed(adts_frame(100));
        EXPECT_TRUE(st == STATUS_OK || st == STATUS_FORMAT_CHANGED) << "LC frame " << i << ": " << st;
        EXPECT_EQ(pcm_bytes_, 4096u) << "LC frame " << i;
    }
    EXPECT_EQ(testcore::calls_of(Kind::Decode).size(), 3u);
}

TEST_F(DecodeAdts, ConfiguredAdtsWithoutHeaderIsAStreamError)
{
    // Framed: each buffer starts a frame of its own, so a buffer without a
    // header is dropped whole (counted) and the stream goes on.
    const Bytes junk(300, 0x11);
    BlockParams before = inst_->block_params;
    uint32_t off = 0;
    EXPECT_EQ(call(&junk, &off), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), 300u);
    EXPECT_EQ(sb().data_length, 0u);
    EXPECT_EQ(std::memcmp(&before, &inst_->block_params, sizeof before), 0);
    const Bytes frame = adts_frame(100);
    off = 0;
    EXPECT_EQ(call(&frame, &off), STATUS_FORMAT_CHANGED);

    // Unframed and draining, no later byte can bring a header: the bytes
    // go, the stream ends.
    set_u32(PARAM_FRAMED_INPUT, 0);
    off = 0;
    EXPECT_EQ(call(&junk, &off), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(drain(), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), 300u);
    EXPECT_EQ(drain(), STATUS_END_OF_STREAM);
}

// An auto-detected ADTS stream that loses sync before any frame decoded
// may have been a false sync inside raw frames: it becomes raw.
TEST_F(Decode, UnconfirmedAdtsFallsBackToRawFrames)
{
    set_u32(PARAM_FRAMED_INPUT, 1);
    testcore::script().frames = {frame(52, 2, 0, 8 * 193)};
    EXPECT_EQ(feed(adts_frame(200)), STATUS_OK) << "a core error tolerated in ADTS";
    const Bytes junk(50, 0x11);
    EXPECT_EQ(feed(junk), STATUS_FORMAT_CHANGED);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[0].bytes.size(), 193u) << "first an ADTS payload";
    EXPECT_EQ(decodes[0].adts_header_flag, 1u);
    EXPECT_EQ(decodes[1].bytes, junk);
    EXPECT_EQ(decodes[1].params.protection_absent, 1);
    EXPECT_EQ(decodes[1].params.stream_flag, 0);
    EXPECT_EQ(decodes[1].params.sample_rate_index, 4) << "kept from the last header";
    EXPECT_EQ(decodes[1].adts_header_flag, 1u) << "never cleared";
    EXPECT_EQ(testcore::aux_word(), 0u);
}

// Once a frame has decoded the stream is ADTS: bytes without a header are
// dropped as junk (counted) and the next header is decoded.
TEST_F(Decode, ConfirmedAdtsResynchronisesOnTheNextHeader)
{
    set_u32(PARAM_FRAMED_INPUT, 1);
    EXPECT_EQ(feed(adts_frame(200)), STATUS_FORMAT_CHANGED);
    const Bytes junk(50, 0x11);
    EXPECT_EQ(feed(junk), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), 50u);
    EXPECT_EQ(feed(adts_frame(120, 0x42)), STATUS_OK);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].bytes, Bytes(113, 0x42)) << "still ADTS: the payload after its header";
    EXPECT_EQ(decodes[1].bytes.front(), 0x42);
}

// An ADTS frame's header is its progress: when the core uses no byte of
// the payload (here a CRC header of frame length 9, no payload at all),
// nothing past the header is taken, and the next header, right behind it,
// decodes. The core either decodes nothing or fails in a tolerated way.
TEST_F(Decode, AdtsFrameWhoseCoreUsesNothingTakesOnlyItsHeader)
{
    for (int32_t result : {0, 40}) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS);
        testcore::script().frames = {frame(result, 2, 0, 0), frame(0, 2, 1024, 8 * 93)};
        build::Adts crc;
        crc.protection_absent = 0;
        crc.crc = 0xBEEF;
        Bytes in = adts_frame(9, 0x42, crc);
        ASSERT_EQ(in.size(), 9u);
        build::append(in, adts_frame(100, 0x43));
        EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA);

        const StatusCode first = drain();
        EXPECT_TRUE(first == STATUS_OK || first == STATUS_FORMAT_CHANGED) << result << ": " << first;
        EXPECT_EQ(hostview::consumed(inst_), 9u) << result;
        ASSERT_EQ(sb().data_length, 100u) << result;
        EXPECT_EQ(front()[0], 0xFF) << "the next header is at the front";
        EXPECT_EQ(pcm_bytes_, 0u);

        // The next call decodes the frame behind it, whole.
        const StatusCode second = drain();
        EXPECT_TRUE(second == STATUS_OK || second == STATUS_FORMAT_CHANGED) << result << ": " << second;
        EXPECT_EQ(hostview::consumed(inst_), 100u) << result;
        EXPECT_EQ(pcm_bytes_, 4096u) << result;
        const auto decodes = testcore::calls_of(Kind::Decode);
        ASSERT_EQ(decodes.size(), 2u) << result;
        EXPECT_EQ(decodes[0].params.payload_length, 0) << result;
        EXPECT_EQ(decodes[1].bytes, Bytes(93, 0x43)) << result;
        EXPECT_EQ(drain(), STATUS_END_OF_STREAM);
    }
}

TEST_F(Decode, AfterAResetAnAdtsStreamResumesWithAHeaderSearch)
{
    set_u32(PARAM_FRAMED_INPUT, 1);
    EXPECT_EQ(feed(adts_frame(120, 0x42)), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(AACDecReset(inst_), STATUS_OK);
    EXPECT_EQ(sb().data_length, 0u);
    // A tag in front is no longer looked for: the search passes over it.
    Bytes in = build::id3_tag(4);
    build::append(in, adts_frame(120, 0x43));
    EXPECT_EQ(feed(in), STATUS_OK);
    EXPECT_EQ(inst_->id3_skipping, 0u);
    EXPECT_EQ(hostview::consumed(inst_), in.size());
    EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u) << "no second detection";
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].bytes, Bytes(113, 0x43));
}

// ---- core results -------------------------------------------------------------

TEST_F(Decode, CoreResultsAreClassifiedByStreamKind)
{
    struct Case {
        uint32_t format;
        int32_t result;
        StatusCode status;
        int32_t last_error;
    } cases[] = {
        {STREAM_FORMAT_RAW, 1, STATUS_FORMAT_CHANGED, 0},
        {STREAM_FORMAT_RAW, 40, STATUS_STREAM_ERROR, 40},
        {STREAM_FORMAT_ADTS, 40, STATUS_OK, 0},
        {STREAM_FORMAT_ADTS, 51, STATUS_STREAM_ERROR, 51},
        {STREAM_FORMAT_ADTS, 1, STATUS_FORMAT_CHANGED, 0},
    };
    for (const Case &c : cases) {
        for (bool host_buffer : {true, false}) {
            for (uint8_t *b : received_)
                hostmem::ops()->Free(b);
            received_.clear();
            fresh();
            set_u32(PARAM_STREAM_FORMAT, c.format);
            set_u32(PARAM_FRAMED_INPUT, 1);
            set_u32(PARAM_SAMPLE_RATE, 32000);
            testcore::script().frames = {frame(c.result, 2, 1024, 8 * 100, 48000)};
            Bytes in = c.format == STREAM_FORMAT_ADTS ? adts_frame(307) : Bytes(300, 0x11);
            const size_t live = hostmem::live_blocks();
            EXPECT_EQ(feed(in, host_buffer), c.status) << c.result;
            EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(c.last_error)) << c.result;
            // Core used 100 bytes; an ADTS header came before them. A
            // failed frame of framed input takes its whole buffer.
            const bool delivered = c.status != STATUS_STREAM_ERROR;
            const uint32_t used = c.format == STREAM_FORMAT_ADTS ? 107u : 100u;
            EXPECT_EQ(hostview::consumed(inst_), delivered ? used : in.size()) << c.result;
            EXPECT_EQ(pcm_bytes_, delivered ? 4096u : 0u);
            if (host_buffer) {
                EXPECT_EQ(pcm_, host_buf_.data());
            } else {
                EXPECT_EQ(pcm_ != nullptr, delivered);
                // The core's two blocks, and the buffer when it holds PCM.
                EXPECT_EQ(hostmem::live_blocks(), live + 2 + (delivered ? 1 : 0));
            }
            if (c.status == STATUS_OK) {
                // Tolerated: no announcement, the stream's rate is kept.
                EXPECT_EQ(hostview::output_format(inst_).sample_rate, 0u);
                EXPECT_EQ(hostview::sample_rate(inst_), 32000u);
            } else if (delivered) {
                EXPECT_EQ(hostview::output_format(inst_).sample_rate, 48000u);
                EXPECT_EQ(hostview::sample_rate(inst_), 48000u);
            }
        }
    }
}

TEST_F(Decode, DrainEndsWhenTheCoreCannotUseTheLastBytes)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    testcore::script().frames = {frame(0, 2, 1024, 8 * 20), frame(52, 2, 0, 0), frame(52, 2, 0, 0)};
    const Bytes in(50, 0x11);
    EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(drain(), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::consumed(inst_), 20u);
    // The core fails on the rest and uses nothing of it.
    EXPECT_EQ(drain(), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(52));
    EXPECT_EQ(hostview::consumed(inst_), 30u);
    EXPECT_EQ(drain(), STATUS_END_OF_STREAM);

    // With input the failed frame takes one byte, so that the next call
    // meets other bytes rather than fail on the same ones.
    const Bytes more(4608, 0x11);
    EXPECT_EQ(feed(more), STATUS_STREAM_ERROR);
    EXPECT_EQ(hostview::consumed(inst_), 1u);
    EXPECT_EQ(sb().data_length, 4607u);
}

// A refused ADIF header refuses its stream: each call takes what it staged
// (counted) and reports the refusal, until the host resets or names
// another stream format.
TEST_F(Decode, RefusedAdifHeaderTakesTheStreamsBytes)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADIF);
    const Bytes in(4608 * 2, 0x11);
    uint32_t off = 0;
    EXPECT_EQ(call(&in, &off), STATUS_BAD_PARAMETER);
    EXPECT_EQ(hostview::consumed(inst_), 4608u);
    EXPECT_EQ(call(&in, &off), STATUS_BAD_PARAMETER);
    EXPECT_EQ(hostview::consumed(inst_), 4608u);
    EXPECT_EQ(off, in.size());
    EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u) << "not set up again";
    EXPECT_EQ(drain(), STATUS_END_OF_STREAM);

    // After a reset a stream with a readable header decodes.
    ASSERT_EQ(AACDecReset(inst_), STATUS_OK);
    Bytes good = build::adif_header(96000);
    good.resize(good.size() + 4608, 0x11);
    off = 0;
    EXPECT_EQ(call(&good, &off), STATUS_FORMAT_CHANGED);

    // So does one whose format the host names anew.
    AACDecDelete(inst_);
    inst_ = nullptr;
    ASSERT_NE(create(), nullptr);
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADIF);
    off = 0;
    EXPECT_EQ(call(&in, &off), STATUS_BAD_PARAMETER);
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    EXPECT_EQ(call(&in, &off), STATUS_FORMAT_CHANGED);
}

TEST_F(Decode, FramedRawInputConsumesTheZerosBehindAFrame)
{
    struct Case {
        uint32_t framed;
        int64_t bits;
        Bytes tail;      // bytes 100..109
        uint32_t consumed;
    } cases[] = {
        {1, 800, {0, 0, 0, 0, 0x22, 0, 0, 0, 0, 0}, 100}, // zeros that start the next frame stay
        {1, 800, Bytes(10, 0), 110},
        {2, 800, Bytes(10, 0), 100},
        {1, 8 * 200, Bytes(10, 0x22), 110},
        {1, 803, {0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100},
    };
    for (const Case &c : cases) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
        set_u32(PARAM_FRAMED_INPUT, c.framed);
        testcore::script().frames = {frame(0, 2, 1024, c.bits)};
        Bytes in(100, 0x11);
        build::append(in, c.tail);
        EXPECT_EQ(feed(in), STATUS_FORMAT_CHANGED);
        EXPECT_EQ(hostview::consumed(inst_), c.consumed) << c.framed << " " << c.bits;
        EXPECT_EQ(sb().data_length, 110u - c.consumed);
    }
}

// ---- completion and the output buffer -------------------------------------------

TEST_F(Decode, PcmByteCountIsTheBytesPacked)
{
    for (uint32_t depth : {16u, 24u, 32u}) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
        set_u32(PARAM_FRAMED_INPUT, 1);
        set_u32(PARAM_OUTPUT_DEPTH, depth);
        Frame f = frame();
        f.sample_base = 32760;
        testcore::script().frames = {f};
        EXPECT_EQ(feed(Bytes(64, 0x11)), STATUS_FORMAT_CHANGED);
        EXPECT_EQ(pcm_bytes_, 4096u) << depth;
        std::vector<int16_t> pcm(2048);
        std::memcpy(pcm.data(), host_buf_.data(), 4096);
        EXPECT_EQ(pcm[0], 32760);
        EXPECT_EQ(pcm[7], 32767);
        EXPECT_EQ(pcm[8], -32768) << "low 16 bits, wrapping";
        EXPECT_EQ(pcm[2047], static_cast<int16_t>(32760 + 2047));
    }
}

TEST_F(Decode, CallWithoutPcmReturnsTheBufferItObtained)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    const size_t live = hostmem::live_blocks();
    // No samples in the frame.
    testcore::script().frames = {frame(0, 2, 0, 80)};
    const Bytes in(64, 0x11);
    EXPECT_EQ(feed(in, false), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(pcm_, nullptr);
    EXPECT_EQ(pcm_bytes_, 0u);
    EXPECT_EQ(hostmem::live_blocks(), live + 2) << "only the core's blocks stay";

    // Channel tables that do not reach the channel count.
    ChannelTables tables{};
    tables.count = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    testcore::script().frames = {frame(0, 2, 1024, 80)};
    const uint32_t staged = sb().data_length;
    EXPECT_EQ(feed(in, false), STATUS_STREAM_ERROR);
    EXPECT_EQ(pcm_, nullptr);
    EXPECT_EQ(pcm_bytes_, 0u);
    EXPECT_EQ(hostview::consumed(inst_), 0u);
    EXPECT_EQ(sb().data_length, staged + 64u) << "the frame stays staged";
    EXPECT_EQ(hostmem::live_blocks(), live + 3) << "the core's blocks and the room for the refused frame";

    // A host buffer stays where it was (a Free of it would count as a bad free).
    EXPECT_EQ(feed(in, true), STATUS_STREAM_ERROR);
    EXPECT_EQ(pcm_, host_buf_.data());
}

TEST_F(Decode, FramesTheBufferCannotHoldAreRefused)
{
    struct Case {
        uint32_t channels;
        uint32_t samples;
        bool refused;
    } cases[] = {{9, 16, true}, {2, 3073, true}, {8, 768, false}, {6, 1024, false}, {12, 0, true}};
    for (const Case &c : cases) {
        for (uint8_t *b : received_)
            hostmem::ops()->Free(b);
        received_.clear();
        fresh();
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
        set_u32(PARAM_FRAMED_INPUT, 1);
        testcore::script().frames = {frame(0, c.channels, c.samples, 8 * 10)};
        const size_t live = hostmem::live_blocks();
        const StatusCode st = feed(Bytes(64, 0x11), false);
        EXPECT_EQ(hostview::consumed(inst_), c.refused ? 64u : 10u) << "a refused frame takes its buffer";
        if (c.refused) {
            EXPECT_EQ(st, STATUS_STREAM_ERROR) << c.channels << "x" << c.samples;
            EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT));
            EXPECT_EQ(pcm_bytes_, 0u);
            EXPECT_EQ(pcm_, nullptr);
            EXPECT_EQ(hostmem::live_blocks(), live + 2) << "only the core's blocks stay";
            EXPECT_EQ(hostview::output_format(inst_).channels, 0u) << "nothing announced";
        } else {
            EXPECT_EQ(st, STATUS_FORMAT_CHANGED) << c.channels << "x" << c.samples;
            EXPECT_EQ(pcm_bytes_, c.channels * c.samples * 2u);
        }
    }
}

TEST_F(Decode, EightChannelsAreReorderedIntoTheHostLayout)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    // Core order 7, 8, 9, 10, 11, 4, 5, 6; the host wants it reversed.
    static const int32_t reversed[8] = {6, 5, 4, 11, 10, 9, 8, 7};
    ChannelTables tables{};
    tables.count = 8;
    tables.layouts[8] = reversed;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    testcore::script().frames = {frame(0, 8, 2, 80)};
    EXPECT_EQ(feed(Bytes(16, 0x11)), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(pcm_bytes_, 32u);
    int16_t pcm[16];
    std::memcpy(pcm, host_buf_.data(), sizeof pcm);
    for (int g = 0; g < 2; ++g)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(pcm[g * 8 + j], g * 8 + 7 - j) << g << "," << j;
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
}

// The map is kept from frame to frame: a layout the host sets between two
// frames of the same channel count must reach the next frame.
TEST_F(Decode, AHostLayoutSetBetweenFramesReordersTheNextFrame)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    OutputFormat of{};
    static const int32_t reversed[8] = {6, 5, 4, 11, 10, 9, 8, 7};
    std::memcpy(of.layout, reversed, sizeof reversed);
    of.layout_from_table = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &of), STATUS_OK);
    testcore::script().frames = {frame(0, 8, 2, 80), frame(0, 8, 2, 80), frame(0, 8, 2, 80)};
    int16_t pcm[16];
    feed(Bytes(16, 0x11));
    ASSERT_EQ(pcm_bytes_, 32u);
    std::memcpy(pcm, host_buf_.data(), sizeof pcm);
    EXPECT_EQ(pcm[0], 7);
    // Core order 7, 8, 9, 10, 11, 4, 5, 6; now the last five first.
    static const int32_t rotated[8] = {11, 4, 5, 6, 7, 8, 9, 10};
    OutputFormat now{};
    ASSERT_EQ(AACDecGetPara(inst_, PARAM_OUTPUT_FORMAT, &now), STATUS_OK);
    std::memcpy(now.layout, rotated, sizeof rotated);
    now.layout_from_table = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &now), STATUS_OK);
    for (int f = 0; f < 2; ++f) {
        feed(Bytes(16, 0x11));
        ASSERT_EQ(pcm_bytes_, 32u);
        std::memcpy(pcm, host_buf_.data(), sizeof pcm);
        for (int g = 0; g < 2; ++g)
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(pcm[g * 8 + j], g * 8 + (j + 4) % 8) << "frame " << f << ": " << g << "," << j;
    }
}

TEST_F(Decode, SevenChannelsWithAHostLayoutArePackedInOrder)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    OutputFormat of{};
    for (int i = 0; i < 7; ++i)
        of.layout[i] = 7 - i;
    of.layout_from_table = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &of), STATUS_OK);
    testcore::script().frames = {frame(0, 7, 2, 80)};
    EXPECT_EQ(feed(Bytes(16, 0x11)), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(pcm_bytes_, 28u);
    int16_t pcm[14];
    std::memcpy(pcm, host_buf_.data(), sizeof pcm);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(pcm[i], i);
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);
}

TEST_F(Decode, AdifFormatAlwaysReadsUnframed)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADIF);
    set_u32(PARAM_FRAMED_INPUT, 1);
    const Bytes in(10, 0x11);
    EXPECT_EQ(feed(in), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(inst_->framed_input, 0u);
}

TEST_F(Decode, FailedInitialisationIsRetriedWithoutGrowingMemory)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
    set_u32(PARAM_FRAMED_INPUT, 1);
    testcore::script().init_results = {51, 51};
    const Bytes in(64, 0x11);
    const size_t live = hostmem::live_blocks();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(feed(in), STATUS_INIT_ERROR);
        EXPECT_EQ(hostmem::live_blocks(), live);
        EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(51));
    }
    EXPECT_EQ(feed(in), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostmem::live_blocks(), live + 2);
    EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 3u);
}

// The frame, its header and the junk before it stay staged and uncounted;
// the next call decodes it.
TEST_F(Decode, OutputBufferThatCannotBeObtainedIsOutOfMemory)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS);
    set_u32(PARAM_FRAMED_INPUT, 1);
    hostmem::fail_from(static_cast<int>(hostmem::mallocs().size()) + 3); // after the core's two
    Bytes in = {0x01, 0x02};
    build::append(in, adts_frame(100));
    EXPECT_EQ(feed(in, false), STATUS_NO_MEMORY);
    EXPECT_EQ(pcm_, nullptr);
    EXPECT_EQ(hostview::consumed(inst_), 0u);
    EXPECT_EQ(sb().data_length, in.size());
    EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
    hostmem::fail_from(0);
    EXPECT_EQ(drain(false), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::consumed(inst_), in.size());
    ASSERT_EQ(testcore::calls_of(Kind::Decode).size(), 1u);
    EXPECT_EQ(testcore::calls_of(Kind::Decode)[0].length, 93u) << "the payload behind its header";
}

} // namespace
