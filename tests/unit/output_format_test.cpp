// SPDX-License-Identifier: GPL-2.0-or-later
// Output format tracking: what is announced, when, and from which source.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wrap_test.h"
#include "wrap/output_format.h"
#include "wrap/packing_order.h"

namespace {

// Feeds hand-written stream facts to update_output_format and checks what it reports. A test
// writes rate and channel count to the core's decode_info, calls the function, and reads
// STATUS_FORMAT_CHANGED as an announcement and STATUS_OK as nothing new. It then compares the
// record from hostview::output_format and the instance's announced_layout with the expected
// channel codes. Tables and records from the host go in through AACDecSetPara before the frame
// that should see them. State stays in inst_ between calls, so the order of frames within a test
// decides the results. A second fixture repeats this for layouts the core states itself.
class OutputFormatTest : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests use inst_
        // without a null check of their own.
        ASSERT_NE(create(), nullptr);
    }
    // No decoding takes place: two fields are written and the update runs on them. The rest of
    // decode_info keeps its values.
    StatusCode frame(uint32_t rate, uint32_t channels)
    {
        inst_->core.decode_info.sample_rate = rate;
        inst_->core.decode_info.channels = channels;
        return update_output_format(inst_);
    }
    // The record is a local copy, so the codes are moved into a vector before it goes. n must stay
    // within the record's layout array.
    std::vector<int32_t> layout(uint32_t n) const
    {
        const OutputFormat f = hostview::output_format(inst_);
        return std::vector<int32_t>(f.layout, f.layout + n);
    }
    // Reads the instance's second list, kept apart from the record. Tests compare both, since a
    // layout that reached just one of them would upset the comparison made for the next frame.
    std::vector<int32_t> announced(uint32_t n) const
    {
        return std::vector<int32_t>(inst_->announced_layout, inst_->announced_layout + n);
    }
    // Fills the entry for n channels and leaves the others null. The codes are handed over by
    // pointer, so callers pass static arrays that outlive the call. The ASSERT leaves this helper,
    // not the calling test.
    void set_tables(uint32_t count, uint32_t n, const int32_t *codes)
    {
        ChannelTables tables{};
        tables.count = count;
        if (codes != nullptr)
            tables.layouts[n] = codes;
        ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    }
};

TEST(BuiltInLayouts, ListTheCoresChannelOrder)
{
    // The index is the channel count, and an empty list stands for a null entry: there is no
    // built-in order for 0 or 7 channels.
    const std::vector<std::vector<int32_t>> expected = {
        {}, {7}, {1, 2}, {7, 1, 2}, {7, 8, 9, 3}, {7, 1, 2, 4, 5}, {7, 1, 2, 4, 5, 6}, {},
        {7, 8, 9, 10, 11, 4, 5, 6}};
    for (uint32_t n = 0; n < 9; ++n) {
        if (expected[n].empty()) {
            EXPECT_EQ(aacd_channel_layouts[n], nullptr) << n;
            continue;
        }
        // Must be an ASSERT, because the next line reads n codes through the pointer.
        ASSERT_NE(aacd_channel_layouts[n], nullptr) << n;
        EXPECT_EQ(std::vector<int32_t>(aacd_channel_layouts[n], aacd_channel_layouts[n] + n), expected[n]);
    }
}

TEST_F(OutputFormatTest, StereoIsAnnouncedOnceWithTheRecordsOwnLayout)
{
    EXPECT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    const OutputFormat f = hostview::output_format(inst_);
    EXPECT_EQ(f.sample_rate, 44100u);
    EXPECT_EQ(f.width, 16u);
    EXPECT_EQ(f.depth, 16u);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.interleave, 1u);
    // The built-in order for two channels is {1, 2}, yet it is not filled in here: the zeros the
    // record started with stay.
    EXPECT_EQ(layout(2), (std::vector<int32_t>{0, 0}));
    // The same rate and count again are compared with what the first call recorded, so nothing is
    // announced twice.
    EXPECT_EQ(frame(44100, 2), STATUS_OK);
}

TEST_F(OutputFormatTest, WidthAndDepthStaySixteenWhateverTheOutputDepth)
{
    uint32_t depth = 24;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_DEPTH, &depth), STATUS_OK);
    // The 24-bit setting was accepted just above, but the record's two size fields do not follow
    // it.
    EXPECT_EQ(frame(48000, 1), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::output_format(inst_).width, 16u);
    EXPECT_EQ(hostview::output_format(inst_).depth, 16u);
}

TEST_F(OutputFormatTest, SixChannelsTakeTheBuiltInLayout)
{
    EXPECT_EQ(frame(48000, 6), STATUS_FORMAT_CHANGED);
    const std::vector<int32_t> built_in{7, 1, 2, 4, 5, 6};
    EXPECT_EQ(layout(6), built_in);
    EXPECT_EQ(announced(6), built_in);
    // The flag tells where the layout came from: 0 here, as no host table was set.
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);
    EXPECT_EQ(frame(48000, 6), STATUS_OK);
}

TEST_F(OutputFormatTest, SevenChannelsKeepTheRecordsLayout)
{
    EXPECT_EQ(frame(48000, 7), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::output_format(inst_).channels, 7u);
    // The built-in entry for seven is null, so there is nothing to copy and the zeros remain. The
    // change of rate and count is enough for the announcement.
    EXPECT_EQ(layout(7), std::vector<int32_t>(7, 0));
}

TEST_F(OutputFormatTest, RateChangeIsAnnouncedWithTheSameLayout)
{
    ASSERT_EQ(frame(44100, 6), STATUS_FORMAT_CHANGED);
    // The count and the layout are equal to the first frame's, so the rate alone causes this
    // announcement.
    EXPECT_EQ(frame(48000, 6), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::output_format(inst_).sample_rate, 48000u);
    EXPECT_EQ(layout(6), (std::vector<int32_t>{7, 1, 2, 4, 5, 6}));
}

TEST_F(OutputFormatTest, FrameWithoutChannelsAnnouncesNothing)
{
    ASSERT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    const OutputFormat before = hostview::output_format(inst_);
    // The rate differs from 44100 as well, so this also shows that a count of zero stops the
    // update before the new rate is stored.
    EXPECT_EQ(frame(8000, 0), STATUS_OK);
    const OutputFormat after = hostview::output_format(inst_);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(OutputFormatTest, TablesTooSmallForTheFrameAreAStreamError)
{
    static const int32_t stereo[2] = {2, 1};
    // The count of 2 is the limit tested: a frame of 6 channels is past it, so the call fails
    // rather than falling back to the built-in order.
    set_tables(2, 2, stereo);
    EXPECT_EQ(frame(48000, 6), STATUS_STREAM_ERROR);
    const OutputFormat zero{};
    const OutputFormat now = hostview::output_format(inst_);
    // The failure comes before anything is written: the record and the announced codes are still
    // all zero, as on a fresh instance.
    EXPECT_EQ(std::memcmp(&zero, &now, sizeof zero), 0);
    EXPECT_EQ(announced(6), std::vector<int32_t>(6, 0));
}

TEST_F(OutputFormatTest, TableLayoutReplacesTheBuiltInOne)
{
    static const int32_t wav51[6] = {1, 2, 7, 6, 4, 5};
    // A count of 8 covers six channels, and entry 6 holds the codes. The host wants code 1 first,
    // where the built-in order starts with 7.
    set_tables(8, 6, wav51);
    EXPECT_EQ(frame(48000, 6), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), (std::vector<int32_t>{1, 2, 7, 6, 4, 5}));
    EXPECT_EQ(announced(6), (std::vector<int32_t>{1, 2, 7, 6, 4, 5}));
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
    // The table is still set, but its codes now equal the announced ones, so consulting it again
    // changes nothing.
    EXPECT_EQ(frame(48000, 6), STATUS_OK);
}

TEST_F(OutputFormatTest, NullTableEntryIsLookedAtAgainWithEveryFrame)
{
    ChannelTables tables{};
    tables.count = 8;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    // A null entry within the count is no error, unlike a count that is too small: the frame is
    // handled as if no table were set.
    EXPECT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);
    EXPECT_EQ(frame(44100, 2), STATUS_OK);

    // The stored record points to the host's layouts; a layout filled in
    // later is taken with the next frame and announced, since it differs.
    static const int32_t swapped[2] = {2, 1};
    tables.layouts[2] = swapped;
    // The instance holds its own copy of the table record, so the entry changed above has no
    // effect until the record is set again.
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    // Rate and count are unchanged. The layout going from {0, 0} to {2, 1} is the whole
    // difference.
    EXPECT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(2), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
}

TEST_F(OutputFormatTest, ChannelCountChangeTakesTheTablesLayoutForTheNewCount)
{
    static const int32_t stereo[2] = {1, 2};
    static const int32_t wav51[6] = {1, 2, 7, 6, 4, 5};
    ChannelTables tables{};
    tables.count = 8;
    tables.layouts[2] = stereo;
    tables.layouts[6] = wav51;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    // Leaves a table layout for two channels in the record, which the six-channel frame below has
    // to replace rather than reuse.
    ASSERT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
    // The first 5.1 frame is announced with the 5.1 layout, not the stereo one.
    EXPECT_EQ(frame(44100, 6), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), (std::vector<int32_t>{1, 2, 7, 6, 4, 5}));
    EXPECT_EQ(announced(6), (std::vector<int32_t>{1, 2, 7, 6, 4, 5}));
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
    // Without a table entry for the new count the core's order is announced.
    tables.layouts[2] = nullptr;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    EXPECT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    // The flag falls back to 0 once the entry for the current count is null, even though the
    // previous frame had set it to 1.
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);
    EXPECT_EQ(frame(44100, 6), STATUS_FORMAT_CHANGED);
    // Entry 6 was left in place, so the table's order returns with the count. The built-in order
    // would begin with 7.
    EXPECT_EQ(layout(6), (std::vector<int32_t>{1, 2, 7, 6, 4, 5}));
}

TEST_F(OutputFormatTest, HostStoredLayoutIsAnnouncedWithTheNextFrame)
{
    ASSERT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    // Starting from the current record keeps rate and count equal to the stream's, so the swapped
    // layout is the one thing left to announce.
    OutputFormat stored = hostview::output_format(inst_);
    stored.layout[0] = 2;
    stored.layout[1] = 1;
    stored.layout_from_table = 1;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &stored), STATUS_OK);
    EXPECT_EQ(frame(44100, 2), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(announced(2), (std::vector<int32_t>{2, 1}));
}

TEST_F(OutputFormatTest, HostRecordMatchingTheStreamCountsAsAnnounced)
{
    // Width, depth and interleave stay zero and still cause no announcement below. The first frame
    // of an instance can thus pass unannounced when the host has stored a matching rate and count.
    OutputFormat stored{};
    stored.sample_rate = 32000;
    stored.channels = 2;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_OUTPUT_FORMAT, &stored), STATUS_OK);
    EXPECT_EQ(frame(32000, 2), STATUS_OK);
}

TEST_F(OutputFormatTest, ChannelCountsBeyondTheRecordStayInside)
{
    // More channels than the tables and layout arrays hold: nothing past
    // them is read or written (the sanitizer builds check the reads).
    ChannelTables tables{};
    // The largest count lets a frame of 40 channels past the test that refuses tables too small
    // for it, so the array limits have to hold by themselves.
    tables.count = 0xFFFFFFFFu;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    const int32_t marker = inst_->announced_layout[AACD_MAX_LAYOUT - 1];
    EXPECT_EQ(frame(48000, 40), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(hostview::output_format(inst_).channels, 40u);
    // The last slot is the one a copy running up to the array's end would reach. It must keep the
    // value read before the call.
    EXPECT_EQ(inst_->announced_layout[AACD_MAX_LAYOUT - 1], marker);
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);
    // The count of 40 is stored although no layout goes with it, which is enough to recognise the
    // next frame as the same format.
    EXPECT_EQ(frame(48000, 40), STATUS_OK);
}

}  // namespace

namespace {

// A layout the core states (one a program config element gives): announced
// as the core's order, packed against, and a host table is taken only when
// it names the same channels.
class StatedLayoutTest : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        ASSERT_NE(create(), nullptr);
    }
    // The number of codes becomes the channel count, and they must fit in decode_info.layout. The
    // rate is fixed, so after the first frame just the count or the codes can cause an
    // announcement.
    StatusCode frame(std::vector<int32_t> codes)
    {
        DecodeInfo &info = inst_->core.decode_info;
        info.sample_rate = 24000;
        info.channels = static_cast<uint32_t>(codes.size());
        info.layout_stated = AACD_CORE_LAYOUT_STATED;
        std::memcpy(info.layout, codes.data(), codes.size() * sizeof(int32_t));
        return update_output_format(inst_);
    }
    std::vector<int32_t> layout(uint32_t n) const
    {
        const OutputFormat f = hostview::output_format(inst_);
        return std::vector<int32_t>(f.layout, f.layout + n);
    }
};

TEST_F(StatedLayoutTest, IsAnnouncedInsteadOfTheBuiltInOne)
{
    // Six zeros are a stated layout too: with the mark set they are announced as they are, not
    // replaced by the built-in order.
    const std::vector<int32_t> side51 = {7, 1, 2, 10, 11, 6}, unplaced(6, 0), quad = {1, 2, 4, 5};
    EXPECT_EQ(frame(side51), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), side51);
    EXPECT_EQ(frame(side51), STATUS_OK);
    // Same count, other positions: a new format.
    EXPECT_EQ(frame(unplaced), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), unplaced);
    EXPECT_EQ(frame(quad), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(4), quad);
    // Without the mark the words are the core's own: the built-in layout.
    inst_->core.decode_info.layout_stated = 0;
    // Calls the update directly because frame() would set the mark again. The count is still 4 and
    // the words still read {1, 2, 4, 5}, but they are now ignored.
    EXPECT_EQ(update_output_format(inst_), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(4), (std::vector<int32_t>{7, 8, 9, 3}));
}

TEST_F(StatedLayoutTest, HostTableIsTakenOnlyWhenItNamesTheSameChannels)
{
    static const int32_t wav51[6] = {1, 2, 7, 6, 4, 5};   // rear surrounds
    static const int32_t wav51side[6] = {1, 2, 7, 6, 10, 11};
    ChannelTables tables{};
    tables.count = 8;
    // Codes 4 and 5 are missing from the stated layout, which has 10 and 11 in their place. Equal
    // counts are not enough for the table to be taken.
    tables.layouts[6] = wav51;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    const std::vector<int32_t> side51 = {7, 1, 2, 10, 11, 6};
    EXPECT_EQ(frame(side51), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), side51) << "a table naming rear surrounds would mislabel side ones";
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 0u);

    tables.layouts[6] = wav51side;
    ASSERT_EQ(AACDecSetPara(inst_, PARAM_CHANNEL_TABLES, &tables), STATUS_OK);
    // These are the stated codes in another order, so the table is accepted. The changed order
    // makes it a new format at the same rate and count.
    EXPECT_EQ(frame(side51), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(layout(6), (std::vector<int32_t>{1, 2, 7, 6, 10, 11}));
    EXPECT_EQ(hostview::output_format(inst_).layout_from_table, 1u);
    // Packing honours it against the core's stated order.
    uint32_t map[AACD_MAX_REORDER_CHANNELS];
    const uint32_t *order = aacd_packing_order_from(&inst_->output_format, aacd_core_channel_order(inst_, 6), 6, map);
    ASSERT_NE(order, nullptr);
    // Entry i is the core position of the host's i-th code. In {7, 1, 2, 10, 11, 6}, code 1 is at
    // 1, 2 at 2, 7 at 0, 6 at 5, 10 at 3 and 11 at 4.
    EXPECT_EQ(std::vector<uint32_t>(order, order + 6), (std::vector<uint32_t>{1, 2, 0, 5, 3, 4}));
}

}  // namespace
