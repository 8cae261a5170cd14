// A stream configured as ADTS that starts with more junk than the staging
// buffer holds: the driver reports the junk and moves past it instead of
// failing on the same bytes for ever.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "stream_builder.h"

namespace {

using build::Bytes;

TEST_F(WrapTest, ConfiguredAdtsResyncsAfterAFullBufferOfJunk)
{
    ASSERT_NE(create(), nullptr);
    uint32_t format = STREAM_FORMAT_ADTS;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_STREAM_FORMAT, &format), STATUS_OK);

    Bytes stream(10000, 0x11);
    for (int i = 0; i < 4; ++i) {
        build::Adts h;
        h.frame_length = 300;
        Bytes frame = build::adts_header(h);
        frame.resize(300, 0x42);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }

    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint32_t offset = 0;
    int errors = 0;
    int calls = 0;
    for (; calls < 200 && offset < stream.size(); ++calls) {
        uint8_t *out = pcm.data();
        uint32_t bytes = 0;
        const StatusCode st = AACDecFrameDecode(inst_, stream.data(), static_cast<uint32_t>(stream.size()),
                                                &offset, &out, &bytes);
        if (st == STATUS_STREAM_ERROR)
            ++errors;
        ASSERT_LE(offset, stream.size());
    }
    ASSERT_LT(calls, 200) << "the input was never all taken";
    EXPECT_GE(errors, 1);
    // Once the junk is gone the frames reach the core.
    for (int i = 0; i < 8 && testcore::calls_of(testcore::Kind::Decode).size() < 4; ++i) {
        uint8_t *out = pcm.data();
        uint32_t bytes = 0;
        AACDecFrameDecode(inst_, nullptr, 0, &offset, &out, &bytes);
    }
    const auto decodes = testcore::calls_of(testcore::Kind::Decode);
    ASSERT_GE(decodes.size(), 1u);
    EXPECT_EQ(decodes.front().bytes.front(), 0x42) << "the first frame's payload follows its header";
}

}  // namespace
