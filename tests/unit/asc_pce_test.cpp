// SPDX-License-Identifier: GPL-2.0-or-later
// The program config element of an AudioSpecificConfig with channel
// configuration 0: found behind the plain and the SBR forms of the config,
// not looked for behind a channel configuration, refused when damaged.
#include <gtest/gtest.h>

#include <cstring>

#include "bit_writer.h"
#include "dec/asc_pce.h"

namespace {

// A quad PCE: front pair (tag 0), back pair (tag 1), at sampling index 6.
void put_quad_pce(bits::Writer &w)
{
    w.put(0, 4).put(1, 2).put(6, 4);              // tag, LC, index
    w.put(1, 4).put(0, 4).put(1, 4).put(0, 2);    // 1 front, 0 side, 1 back, 0 LFE
    w.put(0, 3).put(0, 4).put(0, 1).put(0, 1).put(0, 1);  // no data, cc, mixdowns
    w.put(1, 1).put(0, 4);                         // front: pair, tag 0
    w.put(1, 1).put(1, 4);                         // back: pair, tag 1
    w.align();                                     // from the config's first byte
    w.put(0, 8);                                   // no comment
}

std::vector<uint8_t> config(bool sbr, uint32_t channel_config, bool with_pce)
{
    bits::Writer w;
    w.put(sbr ? 5 : 2, 5).put(6, 4).put(channel_config, 4);
    if (sbr)
        w.put(3, 4).put(2, 5);  // output rate index, then LC
    w.put(0, 1).put(0, 1).put(0, 1);  // GASpecificConfig
    if (with_pce)
        put_quad_pce(w);
    w.align();
    return w.bytes;
}

TEST(AscPce, ReadsTheElementBehindPlainAndSbrConfigs)
{
    for (bool sbr : {false, true}) {
        const std::vector<uint8_t> asc = config(sbr, 0, true);
        PceRecord rec;
        std::memset(&rec, 0xAB, sizeof rec);
        ASSERT_EQ(aacd_asc_read_pce(asc.data(), static_cast<uint32_t>(asc.size()), &rec), 1) << sbr;
        EXPECT_EQ(rec.profile, 1);
        EXPECT_EQ(rec.sample_rate_index, 6);
        EXPECT_EQ(rec.front_elements.count, 1);
        EXPECT_EQ(rec.front_elements.flag[0], 1);
        EXPECT_EQ(rec.side_elements.count, 0);
        EXPECT_EQ(rec.back_elements.count, 1);
        EXPECT_EQ(rec.back_elements.tag[0], 1);
        EXPECT_EQ(rec.lfe_elements.count, 0);
    }
}

TEST(AscPce, NoElementOrADamagedOne)
{
    PceRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    const PceRecord untouched = rec;
    const std::vector<uint8_t> stereo = config(false, 2, false);
    EXPECT_EQ(aacd_asc_read_pce(stereo.data(), static_cast<uint32_t>(stereo.size()), &rec), 0);
    std::vector<uint8_t> cut = config(false, 0, true);
    cut.resize(4);
    EXPECT_EQ(aacd_asc_read_pce(cut.data(), static_cast<uint32_t>(cut.size()), &rec), -1);
    std::vector<uint8_t> main_profile = config(false, 0, true);
    main_profile[2] &= static_cast<uint8_t>(~0x04);  // the PCE's object type: LC (1) -> Main (0)
    EXPECT_EQ(aacd_asc_read_pce(main_profile.data(), static_cast<uint32_t>(main_profile.size()), &rec), -1);
    EXPECT_EQ(aacd_asc_read_pce(nullptr, 0, &rec), 0);
    EXPECT_EQ(std::memcmp(&rec, &untouched, sizeof rec), 0) << "written although not read";
}

}  // namespace
