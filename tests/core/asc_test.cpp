// SPDX-License-Identifier: GPL-2.0-or-later
// The AudioSpecificConfig the core builds for FAAD2 from BlockParams.
#include <gtest/gtest.h>

#include <vector>

#include "asc.h"
#include "pce_reader.h"

using namespace aacd_core;

namespace {

// Checks the configuration bytes that asc_build and asc_build_sbr_at_core_rate produce, the codes
// they return for parameters they refuse, and the program config element (PCE) reader. The cases
// start from a zeroed BlockParams holding just a rate index and a channel configuration, and add a
// PCE where one is needed. The round trip joins both sides: a PCE goes through asc_build, its bits
// are moved behind an element id, and pce_read_leading must return the same fields.
BlockParams params(int32_t sf, int32_t cc)
{
    BlockParams p{};
    p.sample_rate_index = sf;
    p.channel_config = cc;
    return p;
}

TEST(Asc, StandardConfigurationsGiveTheTwoByteForm)
{
    struct Case { int32_t sf, cc; uint8_t b0, b1; uint32_t channels; };
    // Rate index 4 with configuration 2 packs as 00010 (object type 2), 0100, 0010 and three zero
    // flag bits, which is 0x12 0x10. Configuration 7 is the one here whose channel count differs
    // from its number: it means 8 channels.
    for (const Case &c : {Case{4, 2, 0x12, 0x10, 2}, Case{3, 2, 0x11, 0x90, 2}, Case{7, 1, 0x13, 0x88, 1},
                          Case{3, 6, 0x11, 0xB0, 6}, Case{11, 7, 0x15, 0xB8, 8}, Case{0, 1, 0x10, 0x08, 1}}) {
        BlockParams p = params(c.sf, c.cc);
        Asc asc;
        ASSERT_EQ(asc_build(&p, nullptr, &asc), 0);
        ASSERT_EQ(asc.length, 2u);
        EXPECT_EQ(asc.bytes[0], c.b0) << c.sf << "/" << c.cc;
        EXPECT_EQ(asc.bytes[1], c.b1) << c.sf << "/" << c.cc;
        EXPECT_EQ(asc.channels, c.channels);
    }
}

// SBR at the core's rate: object type 5, the core's index twice (the second
// as SBR's own, which marks it downsampled), then LC's GASpecificConfig.
TEST(Asc, SbrAtTheCoreRateNamesTheCoreIndexTwice)
{
    struct Case { int32_t sf, cc; std::vector<uint8_t> bytes; };
    // For index 6 and configuration 6 the fields are 00101, 0110, 0110, 0110, 00010 and 000. These
    // 25 bits need a fourth byte, hence 0x2B 0x33 0x08 0x00.
    for (const Case &c : {Case{6, 6, {0x2B, 0x33, 0x08, 0x00}}, Case{3, 2, {0x29, 0x91, 0x88, 0x00}},
                          Case{11, 5, {0x2D, 0xAD, 0x88, 0x00}}}) {
        BlockParams p = params(c.sf, c.cc);
        Asc asc;
        ASSERT_EQ(asc_build_sbr_at_core_rate(&p, nullptr, &asc), 0);
        EXPECT_EQ(std::vector<uint8_t>(asc.bytes, asc.bytes + asc.length), c.bytes) << c.sf << "/" << c.cc;
        EXPECT_EQ(asc.channels, asc_config_channels(c.cc));
    }
    // Index 11 is accepted above, so 12 pins the first refused value.
    BlockParams bad = params(12, 2);
    Asc asc;
    EXPECT_EQ(asc_build_sbr_at_core_rate(&bad, nullptr, &asc), AACPD_ERROR_INVALID_PARAMETERS);
}

TEST(Asc, UndecodableParametersGiveTheirCoreCodes)
{
    PceRecord wrong_profile{};
    wrong_profile.profile = 0;
    wrong_profile.sample_rate_index = 4;
    wrong_profile.front_elements.count = 1;
    PceRecord too_many{};
    too_many.profile = 1;
    too_many.sample_rate_index = 4;
    // A PCE stores its front element count in four bits, so 16 is the first count that cannot be
    // written.
    too_many.front_elements.count = 16;
    PceRecord no_channels{};
    no_channels.profile = 1;
    no_channels.sample_rate_index = 4;

    struct Case { BlockParams p; int32_t code; };
    std::vector<Case> cases = {
        {params(13, 2), AACPD_ERROR_INVALID_PARAMETERS}, {params(12, 2), AACPD_ERROR_INVALID_PARAMETERS},
        {params(-1, 2), AACPD_ERROR_INVALID_PARAMETERS}, {params(4, -1), AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG},
        {params(4, 0), AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG}, {params(4, 8), AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG},
    };
    for (PceRecord *pce : {&wrong_profile, &too_many, &no_channels}) {
        // Both values are -1, which without a PCE would give AACPD_ERROR_INVALID_PARAMETERS. The
        // codes expected here therefore show that the PCE itself was examined.
        BlockParams p = params(-1, -1);
        p.pce_count = 1;
        p.pce_list = pce;
        cases.push_back({p, pce == &wrong_profile ? AACD_ERROR_HEADER_TYPES : AACD_ERROR_PROG_CONFIG});
    }
    // Index 4 with configuration 2 is valid on its own, so the refusal comes from a count of 1
    // with a null list.
    BlockParams no_list = params(4, 2);
    no_list.pce_count = 1;
    cases.push_back({no_list, AACPD_ERROR_INVALID_PARAMETERS});
    for (const Case &c : cases) {
        Asc asc;
        EXPECT_EQ(asc_build(&c.p, nullptr, &asc), c.code)
            << "sf " << c.p.sample_rate_index << " cc " << c.p.channel_config << " pces " << c.p.pce_count;
    }
}

// A PCE written into the configuration reads back field for field: the
// writer and the in-frame reader agree on the element layout.
TEST(Asc, PceRoundTripsThroughTheConfiguration)
{
    PceRecord p{};
    p.element_instance_tag = 3;
    p.profile = 1;
    p.sample_rate_index = 3;
    p.front_elements.count = 2;
    p.front_elements.flag[1] = 1;
    p.front_elements.tag[1] = 5;
    p.back_elements.count = 1;
    p.back_elements.flag[0] = 1;
    p.back_elements.tag[0] = 1;
    p.lfe_elements.count = 1;
    p.lfe_elements.tag[0] = 2;
    p.data_elements.count = 1;
    p.data_elements.tag[0] = 9;
    p.matrix_mixdown.present = 1;
    p.matrix_mixdown.value = 2;
    p.matrix_mixdown.pseudo_surround = 1;
    BlockParams bp = params(-1, -1);
    bp.pce_count = 1;
    bp.pce_list = &p;
    Asc asc;
    ASSERT_EQ(asc_build(&bp, nullptr, &asc), 0);
    // Front single 1, front pair 2, back pair 2 and LFE 1 make 6; the data element adds no
    // channel.
    EXPECT_EQ(asc.channels, 6u);
    EXPECT_EQ(asc.bytes[0] >> 3, 2);              // AAC LC
    EXPECT_EQ((asc.bytes[1] >> 3) & 0xF, 0);      // channel configuration 0
    // The PCE starts 16 bits in (after the three GASpecificConfig flags);
    // give the reader an element id of 5 in front of it to read it back.
    std::vector<uint8_t> frame(asc.length + 1, 0);
    uint32_t out_bit = 0;
    auto put = [&](uint32_t v) {
        // The frame starts zeroed, so a 0 bit only advances the position. The PCE moves from bit
        // 16 to bit 3, which makes a copy bit by bit necessary.
        if (v)
            frame[out_bit / 8] |= static_cast<uint8_t>(0x80 >> (out_bit % 8));
        out_bit++;
    };
    put(1), out_bit++, put(1);                     // id_syn_ele 5 = 0b101
    out_bit = 3;
    for (uint32_t bit = 16; bit < asc.length * 8; ++bit)
        put((asc.bytes[bit / 8] >> (7 - bit % 8)) & 1);
    PceRecord back;
    ASSERT_TRUE(pce_read_leading(frame.data(), static_cast<uint32_t>(frame.size()), &back));
    EXPECT_EQ(back.element_instance_tag, 3);
    EXPECT_EQ(back.sample_rate_index, 3);
    EXPECT_EQ(back.front_elements.count, 2);
    EXPECT_EQ(back.front_elements.flag[1], 1);
    EXPECT_EQ(back.front_elements.tag[1], 5);
    EXPECT_EQ(back.back_elements.tag[0], 1);
    EXPECT_EQ(back.lfe_elements.tag[0], 2);
    EXPECT_EQ(back.data_elements.tag[0], 9);
    EXPECT_EQ(back.matrix_mixdown.value, 2);
    EXPECT_EQ(back.matrix_mixdown.pseudo_surround, 1);
}

TEST(PceReader, OtherFirstElementsAndShortInputAreNotAPce)
{
    // The id is the top three bits: 0x20 starts with 001 and 0xA0 with 101. After its id, the
    // one-byte input has five bits left, fewer than the ten that the tag, profile and rate index
    // take.
    const uint8_t cpe[4] = {0x20, 0x00, 0x00, 0x00};   // id 1: a CPE
    const uint8_t cut[1] = {0xA0};                      // id 5, then nothing
    PceRecord p;
    EXPECT_FALSE(pce_read_leading(cpe, sizeof(cpe), &p));
    EXPECT_FALSE(pce_read_leading(cut, sizeof(cut), &p));
    EXPECT_FALSE(pce_read_leading(nullptr, 0, &p));
}

}  // namespace
