// SPDX-License-Identifier: GPL-2.0-or-later
// Parameter sets and gets, including the quirks hosts may rely on, and the
// core error names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wrap_test.h"

namespace {

// Sets and reads decoder parameters through AACDecSetPara and AACDecGetPara and checks what the
// instance keeps. Values that can be read back are compared through a get, and the others by
// looking into inst_. Where a setting shows in behaviour, a frame is decoded against the scripted
// test core and its call log is examined. The host memory log shows which blocks are returned. The
// last test makes the core fail with chosen codes and checks the name given for each.
class ParamsTest : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        ASSERT_NE(create(), nullptr);
    }
    StatusCode set_u32(uint32_t id, uint32_t v) { return AACDecSetPara(inst_, id, &v); }
    uint32_t get_u32(uint32_t id)
    {
        // The filler shows up in the comparison if a get reports success without writing a value.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(AACDecGetPara(inst_, id, &v), STATUS_OK);
        return v;
    }
};

TEST_F(ParamsTest, ChannelCountsAndDepthsAreLimited)
{
    struct Case {
        uint32_t id;
        uint32_t value;
        StatusCode status;
    };
    // The accepted channel counts are not one range: 7 is refused between 6 and 8. Likewise a
    // depth of 20 is refused although 24 is taken.
    const Case cases[] = {
        {PARAM_CHANNELS, 7, STATUS_BAD_PARAMETER},  {PARAM_CHANNELS, 0, STATUS_BAD_PARAMETER},
        {PARAM_CHANNELS, 9, STATUS_BAD_PARAMETER},  {PARAM_CHANNELS, 0xFFFFFFFFu, STATUS_BAD_PARAMETER},
        {PARAM_CHANNELS, 8, STATUS_OK},             {PARAM_CHANNELS, 6, STATUS_OK},
        {PARAM_OUTPUT_DEPTH, 20, STATUS_BAD_PARAMETER}, {PARAM_OUTPUT_DEPTH, 0, STATUS_BAD_PARAMETER},
        {PARAM_OUTPUT_DEPTH, 24, STATUS_OK},        {PARAM_OUTPUT_DEPTH, 32, STATUS_OK},
    };
    for (const Case &c : cases) {
        // A refused value must leave the old one in force, so it is read before the attempt. The
        // cases share one instance: each accepted value is what the next refusal of that id would
        // have to preserve.
        const uint32_t before = get_u32(c.id);
        EXPECT_EQ(set_u32(c.id, c.value), c.status) << c.id << " = " << c.value;
        EXPECT_EQ(get_u32(c.id), c.status == STATUS_OK ? c.value : before) << c.id << " = " << c.value;
    }
}

// Values without a range are taken as they come and act as such: any rate
// (one without a sampling index reaches the core as index 13), any nonzero
// framed flag, any stream format.
TEST_F(ParamsTest, PlainValuesAreStoredUncheckedAndActAsSet)
{
    EXPECT_EQ(set_u32(PARAM_SAMPLE_RATE, 12345), STATUS_OK);
    EXPECT_EQ(get_u32(PARAM_SAMPLE_RATE), 12345u);
    EXPECT_EQ(set_u32(PARAM_FRAMED_INPUT, 5), STATUS_OK);
    EXPECT_EQ(set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW), STATUS_OK);
    // Framed: a 300-byte buffer is one frame, decoded at once where
    // unframed input would wait for 4608 bytes.
    const std::vector<uint8_t> frame(300, 0x11);
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t offset = 0, pcm_bytes = 0;
    // The first decoded frame also brings the first format, so success shows as
    // STATUS_FORMAT_CHANGED rather than STATUS_OK.
    EXPECT_EQ(AACDecFrameDecode(inst_, frame.data(), 300, &offset, &out, &pcm_bytes), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(offset, 300u);
    EXPECT_EQ(hostview::consumed(inst_), 300u);
    const auto decodes = testcore::calls_of(testcore::Kind::Decode);
    // Exactly one call to the core, with the full length checked below, proves that the buffer was
    // neither split nor held back. The ASSERT guards the indexing that follows.
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].length, 300u);
    EXPECT_EQ(decodes[0].params.sample_rate_index, 13);
    // No channel count is set in this test, so 2 is what the instance had when created.
    EXPECT_EQ(decodes[0].params.channel_config, 2);

    // Stored, with nothing to show for it: no host can read these back
    // (a get of either answers the output depth).
    EXPECT_EQ(set_u32(PARAM_AUX_SETTING, 77), STATUS_OK);
    // Looks into the instance because a get cannot confirm the value: the last line here reads the
    // same id and receives 16.
    EXPECT_EQ(inst_->aux_setting, 77u);
    EXPECT_EQ(set_u32(PARAM_STREAM_FORMAT, 9), STATUS_OK);
    EXPECT_EQ(inst_->stream_format, 9u);
    EXPECT_EQ(get_u32(PARAM_AUX_SETTING), 16u);
}

TEST_F(ParamsTest, AdtsOrAdifFormatTurnsTheTagTestOffForGood)
{
    EXPECT_EQ(set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW), STATUS_OK);
    EXPECT_EQ(inst_->skip_id3_check, 0u);
    EXPECT_EQ(set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_ADTS), STATUS_OK);
    // The flag works one way. RAW leaves it at 0, ADTS sets it to 1, and going back to AUTO resets
    // the format but not the flag.
    EXPECT_EQ(inst_->skip_id3_check, 1u);
    EXPECT_EQ(set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_AUTO), STATUS_OK);
    EXPECT_EQ(inst_->stream_format, 0u);
    EXPECT_EQ(inst_->skip_id3_check, 1u);
}

TEST_F(ParamsTest, GetOfAnUnreadableIdAnswersTheOutputDepth)
{
    // The stored flag is 1, so an answer of 16 below cannot be mistaken for it.
    ASSERT_EQ(set_u32(PARAM_FRAMED_INPUT, 1), STATUS_OK);
    for (uint32_t id : {PARAM_FRAMED_INPUT, PARAM_CODEC_DATA, PARAM_AUX_SETTING, PARAM_STREAM_FORMAT,
                        PARAM_CHANNEL_TABLES, 0x300u})
        EXPECT_EQ(get_u32(id), 16u) << id;
    // A contrast to the loop: this id has an answer of its own and does not fall through to the
    // depth.
    EXPECT_EQ(get_u32(PARAM_OUTPUT_BUFFER_SIZE), 24576u);
}

TEST_F(ParamsTest, CodecNameComesThroughTwoIndirections)
{
    // The get stores the address of a field that itself holds the string pointer. A host therefore
    // passes the address of a pointer to that field and dereferences once more to reach the text.
    const char *const *field = nullptr;
    ASSERT_EQ(AACDecGetPara(inst_, PARAM_CODEC_NAME, &field), STATUS_OK);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(*field, "AAC decoder");
}

TEST_F(ParamsTest, RecordsAreCopiedWhole)
{
    OutputFormat fresh;
    // Filling the target first means the get has to overwrite all of it: one byte left at 0x5A
    // would fail the comparison with the zero record.
    std::memset(&fresh, 0x5A, sizeof fresh);
    ASSERT_EQ(AACDecGetPara(inst_, PARAM_OUTPUT_FORMAT, &fresh), STATUS_OK);
    const OutputFormat zero{};
    EXPECT_EQ(std::memcmp(&fresh, &zero, sizeof zero), 0);

    OutputFormat stored;
    // Neighbouring bytes differ, running 1, 2, 3 and so on, so a field that is dropped, moved or
    // cut short in the copy changes the result.
    for (size_t i = 0; i < sizeof stored; ++i)
        reinterpret_cast<uint8_t *>(&stored)[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &stored), STATUS_OK);
    OutputFormat back{};
    ASSERT_EQ(AACDecGetPara(inst_, PARAM_OUTPUT_FORMAT, &back), STATUS_OK);
    EXPECT_EQ(std::memcmp(&stored, &back, sizeof back), 0);

    static const int32_t mono[1] = {7};
    ChannelTables tables{};
    tables.count = 1;
    tables.layouts[1] = mono;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    // The tables cannot be read back by a get, so the instance's own record is compared.
    EXPECT_EQ(std::memcmp(&inst_->channel_tables, &tables, sizeof tables), 0);

    static const uint8_t asc[2] = {0x12, 0x10};
    CodecData data{};
    data.size = 2;
    data.data = asc;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &data), STATUS_OK);
    // The record is copied but the bytes behind it are not: the instance keeps the host's pointer.
    // The host's array has to live as long as the instance may use it.
    EXPECT_EQ(inst_->codec_data.data, asc);
    EXPECT_EQ(inst_->codec_data.size, 2u);
}

TEST_F(ParamsTest, CodecDataReplacingACapturedCopyReturnsIt)
{
    // A copy the library captured from the input is its own block.
    CodecData announced{2, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &announced), STATUS_OK);
    const std::vector<uint8_t> input = {0x12, 0x10, 0x21};
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t offset = 0, pcm_bytes = 0;
    // The call takes the two configuration bytes and stops with the third unread, so the offset is
    // 2 and no format is announced yet.
    ASSERT_EQ(AACDecFrameDecode(inst_, input.data(), 3, &offset, &out, &pcm_bytes), STATUS_OK);
    ASSERT_EQ(offset, 2u);
    ASSERT_EQ(hostmem::live_blocks_of(2), 1u);
    // The capture is the latest allocation at this point. The size check that follows confirms
    // that the block is live and is the two-byte copy.
    void *copy = hostmem::mallocs().back().block;
    ASSERT_EQ(hostmem::live_size(copy), 2);
    const size_t frees_before = hostmem::frees().size();

    static const uint8_t asc[2] = {0x11, 0x90};
    CodecData data{};
    data.size = 2;
    data.data = asc;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CODEC_DATA, &data), STATUS_OK);
    // One more free, and of that very block, shows that replacing the data neither leaks the copy
    // nor releases anything else.
    ASSERT_EQ(hostmem::frees().size(), frees_before + 1);
    EXPECT_EQ(hostmem::frees().back().block, copy);
    EXPECT_EQ(hostmem::live_blocks_of(2), 0u);
    EXPECT_EQ(inst_->codec_data.data, asc);
}

TEST_F(ParamsTest, ReadOnlyAndUnknownIdsIgnoreTheSet)
{
    // A byte image of the whole instance, so a write to any field is noticed and not just one to
    // the field an id might suggest.
    DecoderInstance before;
    std::memcpy(&before, inst_, sizeof before);
    // The value is null yet the result is STATUS_OK: these ids are passed over before the value is
    // looked at. Ids that can be set refuse null, as the next test shows.
    for (uint32_t id : {PARAM_BITRATE, PARAM_CODEC_NAME, PARAM_CONSUMED_BYTES, PARAM_OUTPUT_BUFFER_SIZE, 0x300u})
        EXPECT_EQ(AACDecSetPara(inst_, id, nullptr), STATUS_OK) << id;
    EXPECT_EQ(std::memcmp(&before, inst_, sizeof before), 0);
}

TEST_F(ParamsTest, NullHandleOrValueIsRefused)
{
    uint32_t v = 2;
    EXPECT_EQ(AACDecSetPara(nullptr, PARAM_CHANNELS, &v), STATUS_BAD_PARAMETER);
    EXPECT_EQ(AACDecGetPara(nullptr, PARAM_CHANNELS, &v), STATUS_BAD_PARAMETER);
    // The list includes ids a get cannot really read, such as PARAM_CODEC_DATA. With a null target
    // they are refused too, instead of being answered with the depth.
    for (uint32_t id : {PARAM_SAMPLE_RATE, PARAM_CHANNELS, PARAM_CODEC_DATA, PARAM_CHANNEL_TABLES,
                        PARAM_OUTPUT_FORMAT, PARAM_STREAM_FORMAT}) {
        EXPECT_EQ(AACDecSetPara(inst_, id, nullptr), STATUS_BAD_PARAMETER) << id;
        EXPECT_EQ(AACDecGetPara(inst_, id, nullptr), STATUS_BAD_PARAMETER) << id;
    }
    EXPECT_EQ(AACDecLastErr(nullptr), nullptr);
}

TEST_F(ParamsTest, LastErrorNamesTheRecordedCode)
{
    // A null name marks a code outside the list, for which the lookup must return null. The cases
    // cover both edges of each gap: 2, 30, 55 and -1.
    struct Case {
        int32_t code;
        const char *name;
    };
    // Every name a host may be given, spelt out: the names come from the
    // identifiers of the core's error list, so a slip there shows here.
    const Case cases[] = {
        {0, "AACD_ERROR_NO_ERROR"},
        {1, "AACD_ERROR_EOF"},
        {31, "AACD_ERROR_START_BLOCK"},
        {32, "AACD_ERROR_HUFFDECODE"},
        {33, "AACD_ERROR_GETCC"},
        {34, "AACD_ERROR_DATA_CHN"},
        {35, "AACD_ERROR_PROG_CONFIG"},
        {36, "AACD_ERROR_MCINFO"},
        {37, "AACD_ERROR_END_BLOCK"},
        {38, "AACD_ERROR_HEADER_TYPES"},
        {39, "AACD_ERROR_NOT_SUPPORTED_PCM_BITS"},
        {40, "AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG"},
        {41, "AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT"},
        {42, "AACD_ERROR_SEEKING"},
        {43, "AACD_ERROR_PNS"},
        {44, "AACD_ERROR_MS_STEREO"},
        {45, "AACD_ERROR_IS_STEREO"},
        {46, "AACD_ERROR_DEINTERLEAVE"},
        {47, "AACD_ERROR_TNS_COEF_RES"},
        {48, "AACD_ERROR_BLOCK_TYPE"},
        {49, "AACPD_ERROR_SBRD_CONCEAL"},
        {50, "AACPD_ERROR_SBRD_NOT_INITIALIZED"},
        {51, "AACD_ERROR_INIT"},
        {52, "AACD_ERROR_INVALID_HEADER"},
        {53, "AACPD_ERROR_INVALID_PARAMETERS"},
        {54, "AACPD_ERROR_MEMALLOC"},
        {2, nullptr}, {30, nullptr}, {55, nullptr}, {-1, nullptr},
    };
    EXPECT_STREQ(AACDecLastErr(inst_), "AACD_ERROR_NO_ERROR");
    // Each failing code as the core reports it for a raw frame; the two
    // codes of a decoded frame never end a call in failure, so they are
    // recorded by hand.
    ASSERT_EQ(set_u32(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW), STATUS_OK);
    // Framed input makes the 100 bytes a complete frame, so each call reaches the core at once and
    // returns its scripted result.
    ASSERT_EQ(set_u32(PARAM_FRAMED_INPUT, 1), STATUS_OK);
    const std::vector<uint8_t> frame(100, 0x11);
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    for (const Case &c : cases) {
        if (c.code == 0 || c.code == 1) {
            inst_->last_error = c.code;
        } else {
            // The scripted result stays until the next case replaces it. All cases use one
            // instance, so a failed call must not keep the following one from reaching the core.
            testcore::script().default_frame.result = c.code;
            uint8_t *out = pcm.data();
            // Input offset and output pointer start afresh for each case, since the call moves the
            // offset on as it consumes input.
            uint32_t offset = 0, bytes = 0;
            EXPECT_EQ(AACDecFrameDecode(inst_, frame.data(), 100, &offset, &out, &bytes), STATUS_STREAM_ERROR)
                << c.code;
        }
        const char *name = AACDecLastErr(inst_);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.code;
        else
            EXPECT_STREQ(name, c.name) << c.code;
    }
}

}  // namespace
