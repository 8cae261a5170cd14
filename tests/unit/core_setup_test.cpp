// SPDX-License-Identifier: GPL-2.0-or-later
// Core set-up on staged bytes (initAACDec): codec data, the core's memory,
// its initialisation and stream detection, with the failure paths.
#include <cstring>

#include "wrap_test.h"
#include "stream_builder.h"
#include "dec/stream_detect.h"
#include "wrap/core_setup.h"

namespace {

using build::Bytes;
using testcore::Kind;

// Each test starts from an instance that has been created but not set up. Tests put bytes straight
// into the staging buffer and call initAACDec themselves, so the decode driver takes no part.
class CoreSetup : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        ASSERT_NE(create(), nullptr);
    }
    // Appends behind what is already staged, so a header and its payload can be staged in two
    // calls. There is no check against the buffer's size; callers keep to small inputs.
    void stage(const Bytes &b)
    {
        StagingBuffer &sb = inst_->staging;
        std::memcpy(sb.buffer + sb.read_offset + sb.data_length, b.data(), b.size());
        sb.data_length += static_cast<uint32_t>(b.size());
    }
    // A failed ASSERT in a helper ends only the helper; the calling test goes on with the
    // parameter not set.
    void set_u32(uint32_t id, uint32_t v) { ASSERT_EQ(AACDecSetPara(inst_, id, &v), STATUS_OK); }
    // A new instance over a fresh core and host memory, for table rows.
    void fresh()
    {
        // The old instance goes first, while the core and the host memory it was created over are
        // still as it knew them.
        if (inst_ != nullptr)
            destroy();
        testcore::reset();
        hostmem::reset();
        ASSERT_NE(create(), nullptr);
    }
    // One number for all three flags: 4 is ADTS, 2 is ADIF, 1 is raw and 0 is none. Comparing it
    // also proves that no second flag is set.
    uint32_t kinds() const { return inst_->is_adts << 2 | inst_->is_adif << 1 | inst_->is_raw; }
};

TEST_F(CoreSetup, CodecDataGivesIndexAndChannels)
{
    // 0x12 0x10 is 00010 0100 0010 000 in bits: object type 2, index 4, 2 channels. The third
    // config goes on with a sync extension (0x2B7, then type 5 for SBR); the index must stay the 7
    // of the base config.
    struct Case {
        Bytes asc;
        int32_t index;
        int32_t channels;
    } cases[] = {{{0x12, 0x10}, 4, 2}, {{0x11, 0x90}, 3, 2}, {{0x13, 0x88, 0x56, 0xE5}, 7, 1}};
    for (const Case &c : cases) {
        fresh();
        DecoderInstance *inst = inst_;
        CodecData cd{static_cast<uint32_t>(c.asc.size()), {}, c.asc.data()};
        ASSERT_EQ(AACDecSetPara(inst, PARAM_CODEC_DATA, &cd), STATUS_OK);
        uint32_t raw = STREAM_FORMAT_RAW;
        ASSERT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &raw), STATUS_OK);
        uint32_t rate = 8000; // must not override the codec data
        ASSERT_EQ(AACDecSetPara(inst, PARAM_SAMPLE_RATE, &rate), STATUS_OK);
        // Only the length is set and no bytes are written, since a format declared as raw is not
        // looked for in the data.
        inst->staging.data_length = 8;
        EXPECT_EQ(initAACDec(inst), STATUS_OK);
        EXPECT_EQ(inst->block_params.sample_rate_index, c.index);
        EXPECT_EQ(inst->block_params.channel_config, c.channels);
        EXPECT_EQ(inst->is_raw, 1u);
    }
}

// The core sizes its memory for the stream when the query can see what the
// stream is: only raw frames that the host declared keep one configuration,
// their codec data's or the host's rate and channels; anything else may
// still turn out to be ADTS or ADIF.
TEST_F(CoreSetup, MemoryQuerySeesTheConfigurationOnlyOfDeclaredRawFrames)
{
    // Index 3 and 2 channels, unlike the host's 44100 Hz (index 4) and 6 channels below, so the
    // values the query sees tell which source was used.
    const Bytes asc = {0x11, 0x90};
    struct Case {
        const char *what;
        uint32_t format;
        bool codec_data;
        bool shown;
        int32_t index, channels;  // what the query sees, when shown
    } cases[] = {
        {"raw frames with codec data", STREAM_FORMAT_RAW, true, true, 3, 2},
        {"raw frames described by rate and channels", STREAM_FORMAT_RAW, false, true, 4, 6},
        {"automatic detection with codec data", STREAM_FORMAT_AUTO, true, false, 0, 0},
        {"automatic detection, rate and channels", STREAM_FORMAT_AUTO, false, false, 0, 0},
        {"ADTS with codec data", STREAM_FORMAT_ADTS, true, false, 0, 0},
    };
    for (const Case &c : cases) {
        fresh();
        if (c.codec_data) {
            CodecData cd{static_cast<uint32_t>(asc.size()), {}, asc.data()};
            ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
        }
        set_u32(PARAM_SAMPLE_RATE, 44100);
        set_u32(PARAM_CHANNELS, 6);
        set_u32(PARAM_STREAM_FORMAT, c.format);
        // A valid ADTS header in every row: automatic detection can find ADTS here, while the
        // declared raw rows must not look at it.
        stage({0xFF, 0xF1, 0x50, 0x80, 0x01, 0x7F, 0xFC, 0x00});
        ASSERT_EQ(initAACDec(inst_), STATUS_OK) << c.what;
        const auto queries = testcore::calls_of(Kind::Query);
        ASSERT_EQ(queries.size(), 1u) << c.what;
        EXPECT_EQ(queries[0].has_params, c.shown) << c.what;
        // A query without parameters has no values to compare; the zeros in those rows are only
        // fillers.
        if (c.shown) {
            EXPECT_EQ(queries[0].params.sample_rate_index, c.index) << c.what;
            EXPECT_EQ(queries[0].params.channel_config, c.channels) << c.what;
        }
        // The core reads its parameters at initialisation in every case.
        EXPECT_EQ(inst_->core.block_params, &inst_->block_params) << c.what;
    }
}

TEST_F(CoreSetup, RawParametersComeFromTheHostWithoutUsableCodecData)
{
    struct Case {
        uint32_t rate;
        uint32_t channels;
        // The position of the rate in the table of 13 standard rates: 96000 is 0 and 7350 is 12. A
        // rate that is not in it, such as 50000 or 0, gives 13, one past the last.
        int32_t index;
    } cases[] = {{44100, 2, 4}, {96000, 1, 0}, {7350, 6, 12}, {50000, 2, 13}, {0, 8, 13}};
    const uint8_t one_byte = 0x12;
    for (const Case &c : cases) {
        fresh();
        CodecData cd{1, {}, &one_byte}; // too short: ignored
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
        set_u32(PARAM_SAMPLE_RATE, c.rate);
        set_u32(PARAM_CHANNELS, c.channels);
        set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
        stage(Bytes(20, 0xAB));
        // These fields and the core's auxiliary word are given values that do not belong to the
        // stream, so the checks below prove that the set-up clears them and does not just find
        // them zero.
        inst_->block_params.stream_flag = 1;
        inst_->block_params.bitrate = 128000;
        inst_->block_params.buffer_fullness = 99;
        inst_->block_params.pce_count = 3;
        inst_->block_params.crc = 5;
        testcore::aux_word() = 0xdeadbeef;
        ASSERT_EQ(initAACDec(inst_), STATUS_OK);
        const BlockParams &bp = inst_->block_params;
        EXPECT_EQ(bp.sample_rate_index, c.index) << c.rate;
        // The host's count is taken over as it is, even 8, which is not turned into a channel
        // configuration number.
        EXPECT_EQ(bp.channel_config, static_cast<int32_t>(c.channels));
        EXPECT_EQ(bp.pce_count, 0);
        EXPECT_EQ(bp.stream_flag, 0);
        EXPECT_EQ(bp.bitrate, 0);
        EXPECT_EQ(bp.buffer_fullness, 0);
        // The one field that is set and not cleared: raw frames carry no header checksum.
        EXPECT_EQ(bp.protection_absent, 1);
        EXPECT_EQ(bp.crc, 0);
        EXPECT_EQ(testcore::aux_word(), 0u);
        EXPECT_EQ(inst_->staging.data_length, 20u) << "raw detection consumes nothing";
        EXPECT_EQ(hostview::consumed(inst_), 0u);
    }
}

TEST_F(CoreSetup, SampleRateChannelKeepsFieldsAlreadySet)
{
    // Called without initAACDec, the function needs this link made by hand, as it is also handed
    // the core.
    inst_->core.block_params = &inst_->block_params;
    // Index 3 disagrees with the 44100 Hz set below, which is index 4, so a rewrite would show.
    inst_->block_params.sample_rate_index = 3;
    inst_->block_params.channel_config = 1;
    inst_->sample_rate = 44100;
    EXPECT_EQ(get_samplerate_channel(inst_, &inst_->core), 0);
    EXPECT_EQ(inst_->block_params.sample_rate_index, 3);
    EXPECT_EQ(inst_->block_params.channel_config, 1);
    // One field unset: both are rewritten.
    inst_->block_params.channel_config = -1;
    EXPECT_EQ(get_samplerate_channel(inst_, &inst_->core), 0);
    EXPECT_EQ(inst_->block_params.sample_rate_index, 4);
    // The test never sets a channel count; 2 is what applies when the host gave none.
    EXPECT_EQ(inst_->block_params.channel_config, 2);
}

TEST_F(CoreSetup, CoreMemoryIsObtainedZeroedAndTheCoreSetUp)
{
    // An empty request between two real ones: it must get no block, and the third must still get
    // its own and not the second's place.
    testcore::script().mem_request_count = 3;
    testcore::script().sizes[0] = 4096;
    testcore::script().sizes[1] = 0;
    testcore::script().sizes[2] = 100;
    set_u32(PARAM_OUTPUT_DEPTH, 24);
    // Creating the instance has already used Malloc, so the core's blocks are counted from here.
    const size_t before = hostmem::mallocs().size();
    ASSERT_EQ(initAACDec(inst_), STATUS_OK);
    const auto mallocs = hostmem::mallocs();
    ASSERT_EQ(mallocs.size() - before, 2u) << "no Malloc for a size-0 request";
    EXPECT_EQ(mallocs[before].size, 4096u);
    EXPECT_EQ(mallocs[before + 1].size, 100u);
    // The table as the core finds it at its initialisation.
    const auto inits = testcore::calls_of(Kind::Init);
    ASSERT_EQ(inits.size(), 1u);
    // The configuration as it was at the call, not as it is now, so a base filled in too late
    // would be caught.
    const CoreConfig core = testcore::config_seen(inits[0]);
    EXPECT_EQ(core.mem_requests[0].base, mallocs[before].block);
    EXPECT_EQ(core.mem_requests[1].base, nullptr);
    EXPECT_EQ(core.mem_requests[2].base, mallocs[before + 1].block);
    const uint8_t *b = static_cast<const uint8_t *>(core.mem_requests[0].base);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(b[i], 0) << "block not zero-filled at " << i;
    EXPECT_EQ(inits[0].output_bits, 24);
    EXPECT_EQ(core.block_params, &inst_->block_params) << "the instance's own parameters";
    EXPECT_EQ(inst_->initialized, 1u);
    // The depth reaches the core at set-up only: a later initialisation
    // (a reset) still has the first depth.
    set_u32(PARAM_OUTPUT_DEPTH, 32);
    // A reset initialises the core again without a new set-up, which is why the second call below
    // still carries 24 and not 32.
    ASSERT_EQ(AACDecReset(inst_), STATUS_OK);
    ASSERT_EQ(testcore::calls_of(Kind::Init).size(), 2u);
    EXPECT_EQ(testcore::calls_of(Kind::Init)[1].output_bits, 24);
}

// One instance goes through all the failures in turn, so each attempt also proves that the one
// before left nothing behind that disturbs it.
TEST_F(CoreSetup, FailuresLeaveTheInstanceReadyToRetry)
{
    // Core refuses the query.
    testcore::script().query_result = 53;
    EXPECT_EQ(initAACDec(inst_), STATUS_SETUP_ERROR);
    EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(53));
    EXPECT_EQ(hostmem::mallocs().size(), 2u) << "only the record and the staging buffer";
    testcore::script().query_result = 0;

    // Second block cannot be obtained: the first is returned at once.
    const size_t mallocs_before = hostmem::mallocs().size();
    hostmem::fail_from(static_cast<int>(mallocs_before) + 2);
    EXPECT_EQ(initAACDec(inst_), STATUS_NO_MEMORY);
    EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(53)) << "no core failure to record";
    EXPECT_EQ(hostmem::live_blocks(), 2u);
    // Both bases must be null again: a pointer left to the returned block could be used or freed
    // once more.
    EXPECT_EQ(inst_->core.mem_requests[0].base, nullptr);
    EXPECT_EQ(inst_->core.mem_requests[1].base, nullptr);
    hostmem::fail_from(0);

    // Core init fails: blocks returned, code kept.
    testcore::script().init_results = {51};
    EXPECT_EQ(initAACDec(inst_), STATUS_INIT_ERROR);
    EXPECT_EQ(hostview::last_error(inst_), hostview::core_error_name(51));
    // The two that remain are the record and the staging buffer; they belong to the instance and
    // outlive any failed set-up.
    EXPECT_EQ(hostmem::live_blocks(), 2u);
    EXPECT_EQ(inst_->initialized, 0u);

    // The retry succeeds and holds exactly one set of blocks.
    EXPECT_EQ(initAACDec(inst_), STATUS_OK);
    // 2 of the instance and 2 of the core. A block left over from one of the three failed attempts
    // would make it more.
    EXPECT_EQ(hostmem::live_blocks(), 4u);
    EXPECT_EQ(inst_->initialized, 1u);
}

TEST_F(CoreSetup, MoreThanEightRequestsAreRefusedUntouched)
{
    // One more than the table holds. The count comes from the core, so it has to be checked before
    // any entry is used.
    testcore::script().mem_request_count = 9;
    for (int32_t &s : testcore::script().sizes)
        s = 64;
    // The bytes behind the request table, where a ninth entry would be written. The output depth
    // is watched for the same reason.
    uint8_t after_table[8];
    std::memcpy(after_table, inst_->core.reserved_200, sizeof after_table);
    const uint8_t bits_before = inst_->core.output_bits;
    EXPECT_EQ(initAACDec(inst_), STATUS_SETUP_ERROR);
    // The same two as after creation: the refusal comes before the first block is asked for, not
    // after eight of them.
    EXPECT_EQ(hostmem::mallocs().size(), 2u) << "nothing obtained";
    EXPECT_EQ(std::memcmp(after_table, inst_->core.reserved_200, sizeof after_table), 0);
    EXPECT_EQ(inst_->core.output_bits, bits_before);
    for (const MemRequest &r : inst_->core.mem_requests)
        EXPECT_EQ(r.base, nullptr);
    EXPECT_EQ(testcore::calls_of(Kind::Init).size(), 0u);
    EXPECT_EQ(inst_->initialized, 0u);
}

TEST_F(CoreSetup, NegativeRequestSizeIsRefused)
{
    testcore::script().mem_request_count = 2;
    testcore::script().sizes[0] = 16;
    // The bad size follows a good one, so the set-up may already hold the first block when it
    // refuses. The checks accept either order as long as nothing is kept and the base is null.
    testcore::script().sizes[1] = -1;
    EXPECT_EQ(initAACDec(inst_), STATUS_SETUP_ERROR);
    EXPECT_EQ(hostmem::live_blocks(), 2u);
    EXPECT_EQ(inst_->core.mem_requests[0].base, nullptr);
}

TEST_F(CoreSetup, AutoDetectionTakesAnAdifHeader)
{
    const Bytes adif = build::adif_header(128000);
    // The offsets and counts below rest on this length, so a change in the builder stops the test
    // here.
    ASSERT_EQ(adif.size(), 14u);
    stage(adif);
    stage(Bytes(30, 0x21));
    ASSERT_EQ(initAACDec(inst_), STATUS_OK);
    EXPECT_EQ(kinds(), 2u);
    // The header has been passed over and the 30 payload bytes are next, still in the same buffer.
    EXPECT_EQ(inst_->staging.read_offset, 14u);
    EXPECT_EQ(inst_->staging.data_length, 30u);
    EXPECT_EQ(hostview::consumed(inst_), 14u) << "the ADIF header is counted";
    EXPECT_EQ(hostview::bitrate(inst_), 128000u);
    EXPECT_EQ(inst_->block_params.pce_count, 1);
    EXPECT_NE(inst_->block_params.pce_list, nullptr);
}

TEST_F(CoreSetup, AutoDetectionFindsAdtsAfterLeadingBytes)
{
    // Two bytes of junk, then a seven-byte header with sync word 0xFFF.
    stage({0x00, 0x00, 0xFF, 0xF1, 0x50, 0x80, 0x01, 0x1F, 0xFC});
    ASSERT_EQ(initAACDec(inst_), STATUS_OK);
    EXPECT_EQ(kinds(), 4u);
    EXPECT_EQ(inst_->staging.read_offset, 2u);
    // The dropped junk counts as consumed, so the host's byte count still adds up; the header
    // itself stays staged for the frame decode.
    EXPECT_EQ(hostview::consumed(inst_), 2u);
    // The reader was started again at the sync pattern.
    EXPECT_EQ(inst_->bit_reader.cache, 0xFFF15080u);
}

TEST_F(CoreSetup, AutoDetectionWithoutSyncDropsEverythingAndTakesRaw)
{
    // 0xFF 0x0F is no sync word, as the upper half of the second byte must also be ones. The last
    // 0xFF could be the first half of one, but it is dropped with the rest.
    stage({0x00, 0xFF, 0x0F, 0x12, 0x34, 0x56, 0xFF});
    ASSERT_EQ(initAACDec(inst_), STATUS_OK);
    EXPECT_EQ(kinds(), 1u);
    EXPECT_EQ(inst_->staging.data_length, 0u);
    EXPECT_EQ(hostview::consumed(inst_), 7u);
}

// With codec data the stream is ADTS only when a header starts at the
// front: raw payload may hold a false sync word, and nothing is dropped.
TEST_F(CoreSetup, AutoDetectionWithCodecDataTakesRawUnlessAHeaderIsAtTheFront)
{
    // A whole frame: the header states a length of 8. In 0xF1 the two layer bits are 00, as ADTS
    // requires; the 0xF3 of the third row has 01, so its sync word alone is not enough.
    const Bytes adts = {0xFF, 0xF1, 0x50, 0x80, 0x01, 0x1F, 0xFC, 0x21};
    // Three payload bytes before a perfect header. Without codec data the detection would skip to
    // it.
    Bytes false_sync = {0x21, 0x1A, 0x00};
    build::append(false_sync, adts);
    Bytes adif = build::adif_header(96000);
    adif.resize(adif.size() + 8, 0x21);
    struct Case {
        const char *what;
        Bytes staged;
        uint32_t kinds;
        uint32_t consumed;
    } cases[] = {
        {"a false sync inside raw payload", false_sync, 1u, 0},
        {"raw payload without sync", Bytes(16, 0x00), 1u, 0},
        {"a sync word with layer 1", {0xFF, 0xF3, 0x50, 0x80, 0x01, 0x1F}, 1u, 0},
        {"an ADTS header at the front", adts, 4u, 0},
        {"an ADIF header", adif, 2u, 14},
    };
    for (const Case &c : cases) {
        fresh();
        const uint8_t asc[2] = {0x12, 0x10};
        CodecData cd{2, {}, asc};
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &cd), STATUS_OK);
        stage(c.staged);
        ASSERT_EQ(initAACDec(inst_), STATUS_OK) << c.what;
        EXPECT_EQ(kinds(), c.kinds) << c.what;
        EXPECT_EQ(hostview::consumed(inst_), c.consumed) << c.what;
        // For raw and ADTS all staged bytes must still be there; for ADIF the 14 header bytes are
        // gone and 8 remain.
        EXPECT_EQ(inst_->staging.data_length, c.staged.size() - c.consumed) << c.what;
    }
}

TEST_F(CoreSetup, ConfiguredFormatsDecideWithoutLooking)
{
    struct Case {
        uint32_t format;
        // The format 7 is none of the known ones: it sets no flag, yet the core is still set up
        // and the call succeeds.
        uint32_t kinds;
    } cases[] = {{STREAM_FORMAT_ADTS, 4u}, {STREAM_FORMAT_RAW, 1u}, {7, 0u}};
    for (const Case &c : cases) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, c.format);
        stage(Bytes(16, 0x11)); // no sync pattern, no "ADIF"
        ASSERT_EQ(initAACDec(inst_), STATUS_OK) << c.format;
        EXPECT_EQ(kinds(), c.kinds) << c.format;
        EXPECT_EQ(inst_->staging.data_length, 16u) << c.format;
        EXPECT_EQ(inst_->initialized, 1u);
    }
}

TEST_F(CoreSetup, ConfiguredAdifMustBeginWithAnAdifHeader)
{
    set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADIF);
    // Wrong only in the fourth letter, so comparing fewer than four bytes would let it pass.
    stage({'A', 'D', 'I', 'G', 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(initAACDec(inst_), STATUS_BAD_PARAMETER);
    EXPECT_EQ(inst_->initialized, 0u);
    // The refusal takes nothing: all 12 bytes stay staged from offset 0.
    EXPECT_EQ(inst_->staging.data_length, 12u);
    EXPECT_EQ(inst_->staging.read_offset, 0u);
    EXPECT_EQ(hostmem::live_blocks(), 2u) << "the failed attempt keeps no core block";
}

TEST_F(CoreSetup, AdifRecordsThatCannotBeObtainedAreOutOfMemory)
{
    stage(build::adif_header(0));
    stage(Bytes(8, 0));
    const int core_blocks = 2;
    // With the 2 Mallocs of the creation this is number 5: the core's blocks are 3 and 4, so the
    // first one refused is for the ADIF records.
    hostmem::fail_from(static_cast<int>(hostmem::mallocs().size()) + core_blocks + 1);
    EXPECT_EQ(initAACDec(inst_), STATUS_NO_MEMORY);
    EXPECT_EQ(inst_->initialized, 0u);
    // The flag must stay clear, or the instance would count as ADIF without having its program
    // records.
    EXPECT_EQ(inst_->is_adif, 0u);
    EXPECT_EQ(hostmem::live_blocks(), 2u);
}

// The driver waits for enough bytes before an automatic detection; the
// set-up itself judges whatever it is given (a drain's last few bytes).
TEST_F(CoreSetup, FewStagedBytesAreStillJudged)
{
    // A declared ADTS stream is accepted even without a sync word. Under automatic detection, four
    // bytes that begin a header are enough for ADTS, and four that do not are taken as raw.
    struct Case {
        uint32_t format;
        Bytes staged;
        uint32_t kinds;
    } cases[] = {
        {STREAM_FORMAT_ADTS, {0, 0}, 4u},
        {STREAM_FORMAT_RAW, {0x21, 0x10, 0x05, 0x00}, 1u},
        {STREAM_FORMAT_AUTO, {0xFF, 0xF1, 0x50, 0x80}, 4u},
        {STREAM_FORMAT_AUTO, {0x21, 0x10, 0x05, 0x00}, 1u},
    };
    for (const Case &c : cases) {
        fresh();
        set_u32(PARAM_STREAM_FORMAT, c.format);
        stage(c.staged);
        ASSERT_EQ(initAACDec(inst_), STATUS_OK) << c.format;
        EXPECT_EQ(kinds(), c.kinds) << c.format;
        EXPECT_EQ(inst_->initialized, 1u);
    }
}

// The channel count a frame's channel tables are checked against before
// the core is called: what the header, the codec data or the ADIF program
// states, and nothing where only the core can count.
TEST_F(CoreSetup, StatedChannelsComeFromWhatTheStreamStates)
{
    static const uint8_t asc[2] = {0x12, 0x10};
    PceRecord pce{};
    // A set flag makes an element a pair: front 1 + 2, back 2 and LFE 1 give the 6 expected in the
    // ADIF row.
    pce.front_elements.count = 2;
    pce.front_elements.flag[1] = 1;  // centre, then a pair
    pce.back_elements.count = 1;
    pce.back_elements.flag[0] = 1;
    pce.lfe_elements.count = 1;
    struct Case {
        const char *what;
        uint32_t adts, raw, adif;
        // A configuration number and not always a count: 7 stands for 8 channels, and 0 leaves the
        // layout to a PCE.
        int32_t channel_config;
        // Separates the two raw rows, which both have configuration 2: it counts as stated when it
        // comes from codec data, but not when it is only the host's word.
        bool codec_data;
        // 0 means that nothing is stated, not that there are no channels.
        uint32_t stated;
    } cases[] = {
        {"ADTS, stereo", 1, 0, 0, 2, false, 2},
        {"ADTS, 7.1", 1, 0, 0, 7, false, 8},
        {"ADTS, a PCE in the frames", 1, 0, 0, 0, false, 0},
        {"raw, codec data", 0, 1, 0, 2, true, 2},
        {"raw, the host's channels", 0, 1, 0, 2, false, 0},
        {"ADIF", 0, 0, 1, -1, false, 6},
    };
    for (const Case &c : cases) {
        fresh();
        // The state that a set-up would leave is written by hand; initAACDec is not called, so
        // each row can combine flags and fields freely.
        inst_->is_adts = c.adts;
        inst_->is_raw = c.raw;
        inst_->is_adif = c.adif;
        inst_->block_params.channel_config = c.channel_config;
        if (c.codec_data)
            inst_->codec_data = CodecData{2, {}, asc};
        if (c.adif) {
            inst_->block_params.pce_count = 1;
            inst_->block_params.pce_list = &pce;
        }
        EXPECT_EQ(aacd_stream_stated_channels(inst_), c.stated) << c.what;
        inst_->block_params.pce_list = nullptr;  // not the instance's to return
        inst_->block_params.pce_count = 0;
    }
}

} // namespace
