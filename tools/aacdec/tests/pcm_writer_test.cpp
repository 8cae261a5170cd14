// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV writer's headers: plain RIFF while the sizes fit 32 bits, RF64
// with a ds64 chunk once the data passes 4 GiB, the same length either way
// so that the header can be rewritten in place; and the writer's files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pcm_writer.h"

namespace {

uint32_t rd32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint64_t rd64(const std::vector<uint8_t> &b, size_t at)
{
    return uint64_t(rd32(b, at)) | uint64_t(rd32(b, at + 4)) << 32;
}

std::string tag(const std::vector<uint8_t> &b, size_t at)
{
    return std::string(reinterpret_cast<const char *>(&b[at]), 4);
}

PcmFormat stereo()
{
    PcmFormat f;
    f.sample_rate = 44100;
    f.channels = 2;
    return f;
}

TEST(WavHeader, SizesAroundTheFourGigabyteLimit)
{
    // Header with the ds64 reservation: 12 + 36 + 24 + 8 = 80 bytes, so the
    // RIFF size (file size - 8) reaches 0xFFFFFFFF at 0xFFFFFFFF - 72 bytes
    // of data.
    const uint64_t last_fit = 0xFFFFFFFFull - 72;
    struct Case {
        uint64_t data;
        bool rf64;
    } cases[] = {{0, false}, {4096, false}, {last_fit, false}, {last_fit + 4, true}, {5ull << 30, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        std::vector<uint8_t> h = wav_header(stereo(), c.data, true);
        ASSERT_EQ(h.size(), 80u);
        EXPECT_EQ(tag(h, 8), "WAVE");
        EXPECT_EQ(tag(h, 48), "fmt ");
        EXPECT_EQ(tag(h, 72), "data");
        EXPECT_EQ(rd32(h, 16), 28u); // JUNK or ds64, same size
        if (!c.rf64) {
            EXPECT_EQ(tag(h, 0), "RIFF");
            EXPECT_EQ(tag(h, 12), "JUNK");
            EXPECT_EQ(rd32(h, 4), c.data + 72);
            EXPECT_EQ(rd32(h, 76), c.data);
        } else {
            EXPECT_EQ(tag(h, 0), "RF64");
            EXPECT_EQ(tag(h, 12), "ds64");
            EXPECT_EQ(rd32(h, 4), 0xFFFFFFFFu);
            EXPECT_EQ(rd32(h, 76), 0xFFFFFFFFu);
            EXPECT_EQ(rd64(h, 20), c.data + 72); // RIFF size
            EXPECT_EQ(rd64(h, 28), c.data);      // data size
            EXPECT_EQ(rd64(h, 36), c.data / 4);  // sample frames
            EXPECT_EQ(rd32(h, 44), 0u);          // no table of further sizes
        }
    }
}

TEST(WavHeader, WithoutReservationOrWithUnknownLength)
{
    std::vector<uint8_t> h = wav_header(stereo(), 1000, false);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(tag(h, 0), "RIFF");
    EXPECT_EQ(rd32(h, 4), 1036u);
    EXPECT_EQ(rd32(h, 40), 1000u);
    // A pipe: sizes unknown, never RF64 (the header cannot be rewritten).
    h = wav_header(stereo(), UINT64_MAX, false);
    EXPECT_EQ(tag(h, 0), "RIFF");
    EXPECT_EQ(rd32(h, 4), 0xFFFFFFFFu);
    EXPECT_EQ(rd32(h, 40), 0xFFFFFFFFu);
    // Without the reservation a too large size saturates instead.
    h = wav_header(stereo(), 5ull << 30, false);
    EXPECT_EQ(tag(h, 0), "RIFF");
    EXPECT_EQ(rd32(h, 40), 0xFFFFFFFFu);
}

std::vector<uint8_t> slurp(const std::string &p)
{
    std::vector<uint8_t> b;
    FILE *f = fopen(p.c_str(), "rb");
    if (f == nullptr)
        return b;
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return b;
}

struct TempDir {
    std::string path;
    TempDir()
    {
        char t[] = "/tmp/aacdec_writer_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir()
    {
        std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0)
            perror("rm");
    }
};

TEST(PcmWriter, FileHeaderStatesWhatWasWritten)
{
    TempDir d;
    const std::string p = d.path + "/out.wav";
    PcmWriter w;
    bool same = false;
    std::string err, opened;
    ASSERT_TRUE(pcm_writer_init(&w, p, OutputKind::Wav, FileIdentity{}, &same, &err)) << err;
    struct stat st;
    EXPECT_EQ(stat(p.c_str(), &st), 0) << "the output exists before any PCM";
    ASSERT_TRUE(pcm_writer_set_format(&w, stereo(), &err));
    const int16_t pcm[6] = {1, -1, 2, -2, 32767, -32768};
    ASSERT_TRUE(pcm_writer_write(&w, pcm, 6, &opened, &err)) << err;
    ASSERT_TRUE(pcm_writer_finish(&w, &err)) << err;
    std::vector<uint8_t> b = slurp(p);
    ASSERT_EQ(b.size(), 80u + 12u);
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(rd32(b, 4), b.size() - 8);
    EXPECT_EQ(rd32(b, 76), 12u);
    EXPECT_EQ(memcmp(&b[80], pcm, 12), 0);
}

TEST(PcmWriter, RefusesTheInputAndRemovesAnUnusedOutput)
{
    TempDir d;
    const std::string in = d.path + "/in.aac";
    FILE *f = fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep me", f);
    fclose(f);
    struct stat st;
    ASSERT_EQ(stat(in.c_str(), &st), 0);
    FileIdentity id;
    id.known = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    ASSERT_EQ(link(in.c_str(), (d.path + "/alias.wav").c_str()), 0);
    for (const std::string &p : {in, d.path + "/./in.aac", d.path + "/alias.wav"}) {
        SCOPED_TRACE(p);
        PcmWriter w;
        bool same = false;
        std::string err;
        EXPECT_FALSE(pcm_writer_init(&w, p, OutputKind::Wav, id, &same, &err));
        EXPECT_TRUE(same);
        pcm_writer_finish(&w, &err);
        EXPECT_EQ(slurp(in).size(), 7u) << "the input is untouched";
    }
    // An output that never received a format is not left behind.
    PcmWriter w;
    bool same = false;
    std::string err;
    const std::string p = d.path + "/unused.wav";
    ASSERT_TRUE(pcm_writer_init(&w, p, OutputKind::Wav, id, &same, &err));
    ASSERT_TRUE(pcm_writer_finish(&w, &err));
    EXPECT_NE(stat(p.c_str(), &st), 0);
}

} // namespace
