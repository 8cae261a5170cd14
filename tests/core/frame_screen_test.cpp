// SPDX-License-Identifier: GPL-2.0-or-later
// The screen in front of FAAD2: it must pass every real frame and refuse
// input that cannot start one, with the error FAAD2 itself would give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_harness.h"
#include "frame_screen.h"

using namespace aacd_core;

namespace {

// These tests write AAC frames bit by bit, pass them to screen_frame and compare the code it
// returns: 0 to let a frame through, otherwise the FAAD2 error number. BitWriter packs values most
// significant bit first and opens a zeroed byte when the last is full, so unfinished bytes end in
// zero bits. Small builders put silent elements together from it, and each case pairs the bytes
// with the layout the stream declares. The last test walks real ADTS files instead, taking the
// layout from each frame's header.
struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    BitWriter &put(uint32_t value, uint32_t n)
    {
        for (uint32_t i = n; i-- > 0; ++bits) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= ((value >> i) & 1u) << (7 - bits % 8);
        }
        return *this;
    }
};

// The 3-bit ids that open each element of a raw frame. Id 3, the LFE element, is left out because
// no case here writes one.
enum : uint32_t { kSce = 0, kCpe = 1, kCce = 2, kDse = 4, kPce = 5, kFil = 6, kEnd = 7 };

// ics_info of a long window without predictor data.
BitWriter &long_ics(BitWriter &w, uint32_t max_sfb) { return w.put(0, 1).put(0, 2).put(0, 1).put(max_sfb, 6).put(0, 1); }
// A single channel element with no bands and no tools.
BitWriter &silent_sce(BitWriter &w) { return long_ics(w.put(kSce, 3).put(0, 4).put(100, 8), 0).put(0, 3); }
// A channel pair sharing one silent ics_info.
BitWriter &silent_cpe(BitWriter &w)
{
    // The pair's common_window bit is 1, so one ics_info and a 2-bit M/S mask come before both
    // channels. Each channel then has only its gain and three cleared tool flags: 43 bits in all.
    long_ics(w.put(kCpe, 3).put(0, 4).put(1, 1), 0).put(0, 2);
    return w.put(100, 8).put(0, 3).put(100, 8).put(0, 3);
}

// The fields are sampling index (4 is 44.1 kHz), channel configuration and channel count.
constexpr FrameLayout kMono{4, 1, 1};
constexpr FrameLayout kStereo{4, 2, 2};
constexpr FrameLayout kSurround{4, 6, 6};
constexpr FrameLayout kPceStereo{4, 0, 2};

TEST(FrameScreen, RefusesWhatCannotStartAFrameWithFaadsOwnError)
{
    // Zero bits read as silent single channel elements of 29 bits each, so 64 bytes hold more than
    // one. Under kMono the first fits the layout and the second is one too many.
    const std::vector<uint8_t> zeros(64, 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> frame;
        FrameLayout layout;
        uint8_t faad_error;
    };
    BitWriter reserved, wide_long, wide_short, cb12, short_sum, intensity, ms3, long_dse, cce, pce_late, empty;
    reserved.put(kCpe, 3).put(0, 4).put(1, 1).put(1, 1);

    long_ics(wide_long.put(kSce, 3).put(0, 4).put(100, 8), 50);
    // Window sequence 2 means eight short windows: max_sfb shrinks to 4 bits, and 7 grouping bits
    // replace the prediction flag.
    wide_short.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(2, 2).put(0, 1).put(15, 4).put(0x7F, 7);
    // The section's length of 10 matches max_sfb, so the codebook alone is at fault. The next case
    // turns this round: a valid codebook 1 whose 12 bands overrun the 10.
    long_ics(cb12.put(kSce, 3).put(0, 4).put(100, 8), 10).put(12, 4).put(10, 5);
    long_ics(short_sum.put(kSce, 3).put(0, 4).put(100, 8), 10).put(1, 4).put(12, 5);
    long_ics(intensity.put(kSce, 3).put(0, 4).put(100, 8), 10).put(15, 4).put(10, 5).put(0, 32);
    long_ics(ms3.put(kCpe, 3).put(0, 4).put(1, 1), 0).put(3, 2);
    // It announces 200 bytes of data and brings two.
    long_dse.put(kDse, 3).put(0, 4).put(0, 1).put(200, 8).put(0, 16);
    cce.put(kCce, 3).put(0, 32);
    // An empty fill element, count 0, is enough to make the PCE no longer first.
    pce_late.put(kFil, 3).put(0, 4).put(kPce, 3).put(0, 32);
    empty.put(kEnd, 3);
    const Case cases[] = {
        {"zeros where a pair comes first", zeros, kStereo, 21},
        {"zeros: silent mono elements one after another", zeros, kMono, 12},
        {"zeros in 5.1: more elements than the layout", zeros, kSurround, 12},
        {"zeros with a PCE layout of two channels", zeros, kPceStereo, 12},
        {"no channel element at all", empty.bytes, kStereo, 12},
        {"reserved bit in ics_info", reserved.bytes, kStereo, 32},
        {"50 long-window bands at 44.1 kHz", wide_long.bytes, kMono, 16},
        {"15 short-window bands at 44.1 kHz", wide_short.bytes, kMono, 16},
        {"reserved codebook 12", cb12.bytes, kMono, 32},
        {"sections not adding up to max_sfb", short_sum.bytes, kMono, 32},
        {"intensity stereo in a single channel", intensity.bytes, kMono, 32},
        {"M/S mask 3", ms3.bytes, kStereo, 32},
        {"data element longer than the input", long_dse.bytes, kStereo, 14},
        {"coupling element", cce.bytes, kStereo, 6},
        {"PCE after another element", pce_late.bytes, kStereo, 31},
    };
    for (const Case &c : cases)
        EXPECT_EQ(screen_frame(c.frame.data(), static_cast<uint32_t>(c.frame.size()), c.layout), c.faad_error)
            << c.what;
}

TEST(FrameScreen, LeavesToFaadWhatItCannotJudge)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> frame;
        FrameLayout layout;
    };
    BitWriter mono, stereo, pce_first, spectral, cut, fill_first, predictor;
    silent_sce(mono).put(kEnd, 3);
    silent_cpe(stereo).put(kEnd, 3);
    // PCE (one front CPE, no comment), then the pair it describes.
    pce_first.put(kPce, 3).put(0, 4).put(1, 2).put(4, 4).put(1, 4).put(0, 4).put(0, 4).put(0, 2).put(0, 3).put(0, 4);
    pce_first.put(0, 3).put(1, 1).put(0, 4);
    // The comment length of a PCE starts on a byte boundary. The fields so far take 42 bits, so
    // six zeros bring them to 48.
    while (pce_first.bits % 8)
        pce_first.put(0, 1);
    silent_cpe(pce_first.put(0, 8)).put(kEnd, 3);
    // The section data is valid and covers all 10 bands; the 16 bits after it are arbitrary, and
    // the screen must not reject them.
    long_ics(spectral.put(kSce, 3).put(0, 4).put(100, 8), 10).put(1, 4).put(10, 5).put(0xABCD, 16);
    // Nine bits are written and padded to 16, so the input ends inside max_sfb.
    cut.put(kCpe, 3).put(0, 4).put(1, 1).put(0, 1);
    fill_first.put(kFil, 3).put(2, 4).put(0xA5A5, 16);
    silent_cpe(fill_first).put(kEnd, 3);
    // FAAD2 reads LTP data here even for LC, and decodes the frame.
    predictor.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(1, 1).put(0, 32);
    // The last case is zeros under a stereo layout, which give 21 at index 4; index 12 must give 0
    // instead.
    const Case cases[] = {
        {"silent mono frame", mono.bytes, kMono},
        {"silent stereo frame", stereo.bytes, kStereo},
        {"PCE first, then its pair", pce_first.bytes, kPceStereo},
        {"first element with spectral data", spectral.bytes, kMono},
        {"frame cut inside its first element", cut.bytes, kStereo},
        {"fill element before the pair", fill_first.bytes, kStereo},
        {"prediction flag in a silent element", predictor.bytes, kMono},
        {"sampling index FAAD2 has no bands for", std::vector<uint8_t>(8, 0), FrameLayout{12, 2, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(screen_frame(c.frame.data(), static_cast<uint32_t>(c.frame.size()), c.layout), 0) << c.what;
}

// Every frame of every ADTS fixture, LC and HE-AAC, passes the screen.
TEST(FrameScreen, PassesEveryFrameOfTheFixtures)
{
    const char *files[] = {"stereo_44100.aac", "stereo_44100_crc.aac", "mono_8000.aac", "mono_22050.aac",
                           "mono_48000.aac", "stereo_16000.aac", "stereo_96000.aac", "ch6_48000.aac",
                           "ch6side_48000.aac", "ch8_48000.aac", "stereo_44100_pns.aac", "rate_change.aac",
                           "channel_change.aac", "he1_mono_44100.aac", "he1_stereo_48000.aac", "he2_44100.aac",
                           "he51_48000.aac"};
    static const uint32_t kConfigChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    for (const char *name : files) {
        const std::vector<uint8_t> f = harness::read_file(harness::fixture(name));
        size_t at = 0;
        uint32_t frames = 0;
        while (at + 9 <= f.size() && f[at] == 0xFF && (f[at + 1] & 0xF0) == 0xF0) {
            // A set protection_absent bit means no CRC, hence 7 header bytes rather than 9.
            const uint32_t header = (f[at + 1] & 1) ? 7 : 9;
            // The 13-bit length spans three bytes and includes the header. For 371 they supply 0,
            // 46 and 3: 46 * 8 + 3.
            const uint32_t length = ((f[at + 3] & 3u) << 11) | (f[at + 4] << 3) | (f[at + 5] >> 5);
            const int32_t sf = (f[at + 2] >> 2) & 0xF;
            const int32_t cc = ((f[at + 2] & 1) << 2) | (f[at + 3] >> 6);
            ASSERT_LE(at + length, f.size()) << name;
            // Configuration 0 leaves the channel count to a PCE, so the header gives none and six
            // is used.
            const FrameLayout layout{sf, cc, cc == 0 ? 6u : kConfigChannels[cc]};
            EXPECT_EQ(screen_frame(f.data() + at + header, length - header, layout), 0)
                << name << " frame " << frames;
            at += length;
            ++frames;
        }
        // Without this, a file whose first bytes are no sync word would pass with nothing
        // screened.
        EXPECT_GT(frames, 3u) << name;
    }
}

}  // namespace
