// SPDX-License-Identifier: GPL-2.0-or-later
// Decoding real streams through the core's four functions, checked against
// FAAD2 driven directly (faad_reference) and against expectations that do
// not come from FAAD2 (rates, channel counts, 5.1 channel order by tone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "core_harness.h"

using namespace harness;

namespace {

struct StreamCase {
    const char *file;
    uint32_t rate;
    uint32_t channels;
    uint32_t frame_samples = 1024;  // per channel, in every frame
    const char *reference_args = "";  // how faad_reference decodes the same form
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.file; }

class AdtsStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AdtsStreams, DecodesAtItsOwnFormatBitExactToFaad)
{
    const StreamCase &c = GetParam();
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adts(inst, read_file(fixture(c.file)));
    ASSERT_FALSE(d.frames.empty());
    EXPECT_EQ(d.failures, 0u);
    EXPECT_TRUE(d.samples_in_range);
    EXPECT_TRUE(d.consumption_ok);
    // Every frame is full, the first of each configuration included, and
    // SBR streams keep one rate and channel count from their first frame.
    for (size_t i = 0; i < d.frames.size(); ++i)
        ASSERT_EQ(d.frames[i].info.frame_samples, c.frame_samples) << "frame " << i;
    const DecodeInfo &last = d.frames.back().info;
    EXPECT_EQ(last.sample_rate, c.rate);
    EXPECT_EQ(last.channels, c.channels);
    if (c.frame_samples == 2048 || c.rate == 24000) {
        for (const Frame &f : d.frames) {
            EXPECT_EQ(f.info.sample_rate, c.rate);
            EXPECT_EQ(f.info.channels, c.channels);
        }
    }

    Reference ref = run_reference(std::string(c.reference_args) + fixture(c.file));
    ASSERT_EQ(ref.status, 0) << ref.summary;
    ASSERT_EQ(d.pcm.size(), ref.pcm.size());
    EXPECT_TRUE(d.pcm == ref.pcm);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AdtsStreams, ::testing::Values(
    StreamCase{"mono_8000.aac", 8000, 1}, StreamCase{"mono_22050.aac", 22050, 1},
    StreamCase{"mono_32000.aac", 32000, 1}, StreamCase{"mono_48000.aac", 48000, 1},
    StreamCase{"stereo_16000.aac", 16000, 2}, StreamCase{"stereo_24000.aac", 24000, 2},
    StreamCase{"stereo_44100.aac", 44100, 2}, StreamCase{"stereo_48000.aac", 48000, 2},
    StreamCase{"stereo_88200.aac", 88200, 2}, StreamCase{"stereo_96000.aac", 96000, 2},
    StreamCase{"stereo_44100_mpeg2.aac", 44100, 2}, StreamCase{"stereo_44100_id3.aac", 44100, 2},
    StreamCase{"stereo_44100_crc.aac", 44100, 2}, StreamCase{"ch6_48000.aac", 48000, 6},
    StreamCase{"ch6side_48000.aac", 48000, 6},
    StreamCase{"rate_change.aac", 48000, 2}, StreamCase{"channel_change.aac", 44100, 1},
    // HE-AAC: SBR doubles the rate; a mono core comes out as two channels.
    StreamCase{"he1_mono_44100.aac", 44100, 2, 2048}, StreamCase{"he1_stereo_48000.aac", 48000, 2, 2048},
    StreamCase{"he2_44100.aac", 44100, 2, 2048},
    // Three channels at twice the rate fill the output exactly; four and
    // more would not fit: SBR at the core's rate.
    StreamCase{"he30_48000.aac", 48000, 3, 2048},
    StreamCase{"he40_48000.aac", 24000, 4, 1024, "--sbr-at-core-rate "},
    StreamCase{"he51_48000.aac", 24000, 6, 1024, "--sbr-at-core-rate "}));

class AdifStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AdifStreams, DecodesFromPceBitExactToFaad)
{
    const StreamCase &c = GetParam();
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adif(inst, read_file(fixture(c.file)));
    ASSERT_GT(d.frames.size(), 2u);
    EXPECT_EQ(d.failures, 0u);
    EXPECT_TRUE(d.consumption_ok);
    EXPECT_EQ(d.frames.back().info.sample_rate, c.rate);
    EXPECT_EQ(d.frames.back().info.channels, c.channels);
    Reference ref = run_reference(fixture(c.file));
    ASSERT_EQ(ref.status, 0) << ref.summary;
    ASSERT_EQ(d.pcm.size(), ref.pcm.size());
    EXPECT_TRUE(d.pcm == ref.pcm);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AdifStreams, ::testing::Values(
    StreamCase{"stereo_44100.adif", 44100, 2}, StreamCase{"stereo_44100_cbr.adif", 44100, 2},
    StreamCase{"mono_22050.adif", 22050, 1},
    StreamCase{"ch6_48000.adif", 48000, 6}));

TEST(RawFrames, DecodeFromAscParametersBitExactToFaad)
{
    const std::vector<uint8_t> asc_bytes = testfiles::hex(fixture("stereo_44100.raw.asc"));
    ASSERT_GE(asc_bytes.size(), 2u);
    const unsigned b0 = asc_bytes[0], b1 = asc_bytes[1];
    std::string asc;
    for (uint8_t b : asc_bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        asc += two;
    }
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    std::vector<uint32_t> sizes = testfiles::sizes(fixture("stereo_44100.raw.sizes"));
    Decoded d = decode_raw(inst, read_file(fixture("stereo_44100.raw")), sizes,
                           ((b0 << 1) | (b1 >> 7)) & 0xF, (b1 >> 3) & 0xF);
    EXPECT_EQ(d.frames.size(), sizes.size());
    EXPECT_EQ(d.failures, 0u);
    EXPECT_EQ(d.frames.back().info.sample_rate, 44100u);
    EXPECT_EQ(d.frames.back().info.channels, 2u);
    for (const Frame &f : d.frames)
        EXPECT_EQ(f.info.bits_consumed, f.length * 8);
    Reference ref = run_reference("--raw " + asc + " " + fixture("stereo_44100.raw.sizes") + " " +
                                  fixture("stereo_44100.raw"));
    ASSERT_EQ(ref.status, 0) << ref.summary;
    EXPECT_TRUE(d.pcm == ref.pcm);
}

// Dominant frequency of one channel by zero crossings over a steady stretch.
double tone_of(const std::vector<int16_t> &pcm, uint32_t channels, uint32_t ch, uint32_t rate)
{
    size_t frames = pcm.size() / channels;
    size_t begin = frames / 4, end = frames * 3 / 4, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if ((pcm[(i - 1) * channels + ch] < 0) != (pcm[i * channels + ch] < 0))
            crossings++;
    return crossings / 2.0 * rate / static_cast<double>(end - begin - 1);
}

void expect_tones(const char *file, const double (&expected)[6])
{
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    std::vector<uint8_t> data = read_file(fixture(file));
    Decoded d = std::string(file).find(".adif") != std::string::npos ? decode_adif(inst, data)
                                                                      : decode_adts(inst, data);
    ASSERT_EQ(d.frames.back().info.channels, 6u) << file;
    for (uint32_t ch = 0; ch < 6; ++ch) {
        double f = tone_of(d.pcm, 6, ch, 48000);
        EXPECT_NEAR(f, expected[ch], expected[ch] * 0.05 + 10) << file << " channel " << ch;
    }
}

// The 5.1 fixtures carry one tone per channel; as ffmpeg's decoder names
// them: L 500, R 1000, C 1500, LFE 60, Ls 2500, Rs 3000 Hz.
TEST(ChannelOrder, FivePointOneComesInAacOrder)
{
    // Channel configuration 6, and ADIF with the equivalent PCE:
    // C, L, R, Ls, Rs, LFE.
    const double aac_order[6] = {1500, 500, 1000, 2500, 3000, 60};
    expect_tones("ch6_48000.aac", aac_order);
    expect_tones("ch6_48000.adif", aac_order);
}

TEST(ChannelOrder, InBandPceStreamsComeInTheirPceOrder)
{
    // ffmpeg's PCE for 5.1 with side surrounds lists front [CPE, SCE],
    // side [SCE] (its LFE), back [CPE]; the channels follow that list.
    const double pce_order[6] = {500, 1000, 1500, 60, 2500, 3000};
    expect_tones("ch6side_48000.aac", pce_order);
}

TEST(FormatChange, RateChangeRestartsTheDecoderMidStream)
{
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adts(inst, read_file(fixture("rate_change.aac")));
    ASSERT_EQ(d.failures, 0u);
    size_t change = 0;
    for (size_t i = 1; i < d.frames.size(); ++i)
        if (d.frames[i].info.sample_rate != d.frames[i - 1].info.sample_rate)
            change = i;
    ASSERT_GT(change, 0u);
    EXPECT_EQ(d.frames[change - 1].info.sample_rate, 44100u);
    EXPECT_EQ(d.frames[change].info.sample_rate, 48000u);
    // A new decoder: its first frame delivers its samples too.
    EXPECT_EQ(d.frames[change].info.frame_samples, 1024u);
    EXPECT_EQ(d.frames[change + 1].info.frame_samples, 1024u);
}

// A 4.0 frame under a 5.1 header (single, pair, single channel element
// where 5.1 has single, pair, pair, LFE) sets FAAD2's element layout wrong;
// it would refuse every later 5.1 frame for ever. The core sets FAAD2 up
// afresh and decodes the 5.1 frames as if they began the stream.
TEST(Recovery, AWrongElementLayoutCostsOnlyItsFrame)
{
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adts(inst, read_file(fixture("damaged_layout.aac")));
    ASSERT_EQ(d.frames.size(), 26u);
    EXPECT_EQ(d.failures, 0u);
    EXPECT_TRUE(d.consumption_ok);
    Reference ref = run_reference(fixture("ch6_48000.aac"));
    ASSERT_EQ(ref.status, 0) << ref.summary;
    const size_t first = static_cast<size_t>(d.frames[0].info.frame_samples) * d.frames[0].info.channels;
    ASSERT_EQ(d.pcm.size(), first + ref.pcm.size());
    EXPECT_TRUE(std::equal(ref.pcm.begin(), ref.pcm.end(), d.pcm.begin() + static_cast<long>(first)));
    for (size_t i = 1; i < d.frames.size(); ++i) {
        EXPECT_EQ(d.frames[i].info.channels, 6u) << "frame " << i;
        EXPECT_EQ(d.frames[i].info.frame_samples, 1024u) << "frame " << i;
    }
}

TEST(Reset, InitAgainOnZeroedBlocksRestartsCleanly)
{
    std::vector<uint8_t> data = read_file(fixture("stereo_44100.aac"));
    Instance fresh;
    ASSERT_EQ(fresh.open(), 0);
    Decoded expected = decode_adts(fresh, data);

    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    std::vector<uint8_t> half(data.begin(), data.begin() + data.size() / 2);
    decode_adts(inst, half);
    ASSERT_EQ(inst.reset(), 0);
    Decoded again = decode_adts(inst, data);
    EXPECT_TRUE(again.pcm == expected.pcm);

    // Also without the zero fill: init alone drops the old decoder.
    ASSERT_EQ(aacd_decoder_init(&inst.config), 0);
    Decoded third = decode_adts(inst, data);
    EXPECT_TRUE(third.pcm == expected.pcm);
}

TEST(Version, NamesTheBackendAndItsVersion)
{
    std::string v = aacd_decode_versionInfo();
    EXPECT_NE(v.find("FAAD2 2."), std::string::npos) << v;
    EXPECT_EQ(v, aacd_decode_versionInfo());
}

}  // namespace
