// SPDX-License-Identifier: GPL-2.0-or-later
// What the core does with input it cannot decode: error codes, consumption,
// the output limit, allocation failure inside FAAD2, and threads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

#include "bit_writer.h"
#include "core_harness.h"
#include "core_state.h"

using namespace harness;

namespace {

constexpr int32_t kSentinel = 0x5A5A5A5A;

// The first frame's payload of the stereo fixture, and the length of that
// payload, as an ADTS header hands them over.
struct FirstFrame {
    std::vector<uint8_t> file = read_file(fixture("stereo_44100.aac"));
    uint32_t payload = 0;
    FirstFrame()
    {
        uint32_t frame_length = ((file[3] & 3u) << 11) | (file[4] << 3) | (file[5] >> 5);
        payload = frame_length - 7;
    }
    const uint8_t *data() const { return file.data() + 7; }
};

TEST(CoreErrors, UndecodableParametersFailWithCodeAndProgress)
{
    FirstFrame first;
    struct Case { const char *what; int32_t sf, cc; bool adts; int32_t code; };
    const Case cases[] = {
        {"sampling index 13 (raw)", 13, 2, false, AACPD_ERROR_INVALID_PARAMETERS},
        {"sampling index 13 (ADTS)", 13, 2, true, AACPD_ERROR_INVALID_PARAMETERS},
        {"sampling index 15", 15, 2, true, AACPD_ERROR_INVALID_PARAMETERS},
        {"undetermined parameters", -1, -1, false, AACPD_ERROR_INVALID_PARAMETERS},
        {"channel configuration 0 without a PCE", 4, 0, true, AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG},
        {"channel configuration 8", 4, 8, true, AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG},
    };
    for (const Case &c : cases) {
        Instance inst;
        ASSERT_EQ(inst.open(), 0);
        inst.params.sample_rate_index = c.sf;
        inst.params.channel_config = c.cc;
        if (c.adts) {  // as an ADTS header without CRC leaves them
            inst.config.adts_header_flag = 1;
            inst.params.stream_flag = 1;
            inst.params.buffer_fullness = 0x7FF * 32;
            inst.params.protection_absent = 1;
            inst.params.payload_length = static_cast<int32_t>(first.payload);
        } else {
            inst.params.protection_absent = 1;
        }
        std::vector<int32_t> out(24576 / 4, kSentinel);
        uint32_t length = static_cast<uint32_t>(first.file.size() - 7);
        int32_t r = aacd_decode_frame(&inst.config, &inst.config.decode_info, out.data(), first.data(), length);
        EXPECT_EQ(r, c.code) << c.what;
        uint32_t used = inst.config.decode_info.bits_consumed / 8;
        EXPECT_EQ(used, c.adts ? first.payload : 1u) << c.what;
        EXPECT_EQ(inst.config.decode_info.frame_samples, 0u) << c.what;
        EXPECT_EQ(out[0], kSentinel) << c.what;
    }
}

TEST(CoreErrors, CallsOutsideAnInitialisedInstanceFailCleanly)
{
    FirstFrame first;
    std::vector<int32_t> out(24576 / 4);
    CoreConfig blank{};
    EXPECT_EQ(aacd_decode_frame(&blank, &blank.decode_info, out.data(), first.data(), 100), AACD_ERROR_INIT);
    EXPECT_EQ(blank.decode_info.bits_consumed, 8u);
    EXPECT_EQ(aacd_decode_frame(nullptr, &blank.decode_info, out.data(), first.data(), 100), AACD_ERROR_INIT);
    EXPECT_EQ(aacd_query_dec_mem(nullptr), AACPD_ERROR_INVALID_PARAMETERS);
    EXPECT_EQ(aacd_decoder_init(nullptr), AACPD_ERROR_INVALID_PARAMETERS);

    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    inst.params.sample_rate_index = 4;
    inst.params.channel_config = 2;
    EXPECT_NE(aacd_decode_frame(&inst.config, &inst.config.decode_info, out.data(), first.data(), 0), 0);
    EXPECT_EQ(inst.config.decode_info.bits_consumed, 0u);
    // Blocks missing or too small: init refuses.
    Instance small;
    ASSERT_EQ(aacd_query_dec_mem(&small.config), 0);
    EXPECT_EQ(small.config.mem_request_count, aacd_core::kMemRequests);
    EXPECT_EQ(aacd_decoder_init(&small.config), AACPD_ERROR_MEMALLOC);
}

TEST(CoreErrors, FramesAboveTheOutputLimitAreRefusedWithoutWriting)
{
    // 7.1: 8 channels x 1024 samples x 4 bytes = 32768 > 24576.
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adts(inst, read_file(fixture("ch8_48000.aac")));
    ASSERT_GT(d.frames.size(), 3u);
    // FAAD2 is refused its sample buffer from the first frame on.
    for (size_t i = 0; i < d.frames.size(); ++i) {
        EXPECT_EQ(d.frames[i].result, AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT) << "frame " << i;
        EXPECT_EQ(d.frames[i].info.frame_samples, 0u);
    }
    EXPECT_TRUE(d.samples_in_range);  // includes: nothing written past 24576 bytes
    EXPECT_TRUE(d.consumption_ok);
    EXPECT_TRUE(d.pcm.empty());
}

TEST(CoreErrors, DamagedStreamsKeepConsumptionBoundedAndProgressing)
{
    for (const char *file : {"corrupt_payload.aac", "corrupt_any.aac", "truncated.aac"}) {
        Instance inst;
        ASSERT_EQ(inst.open(), 0);
        Decoded d = decode_adts(inst, read_file(fixture(file)));
        EXPECT_TRUE(d.consumption_ok) << file;
        EXPECT_TRUE(d.samples_in_range) << file;
        EXPECT_GT(d.pcm.size(), 0u) << file;  // the intact frames still decode
        if (std::string(file) != "truncated.aac") {
            EXPECT_GT(d.failures, 0u) << file;
        }
        for (const Frame &f : d.frames)
            if (f.result != 0) {
                EXPECT_GE(f.result, 31) << file;
                EXPECT_LE(f.result, 54) << file;
            }
        // FAAD2 sees each frame's payload only, as when it reads the ADTS
        // file itself: without failures the output is the same. (After a
        // failure the core sets FAAD2 up afresh and screens frames FAAD2
        // would take, so damaged streams differ; tests/e2e/damage.sh counts
        // what they recover.)
        if (d.failures == 0) {
            Reference ref = run_reference(fixture(file));
            EXPECT_TRUE(d.pcm == ref.pcm) << file << ": " << ref.summary;
        }
    }
}

TEST(CoreErrors, RandomBytesUnderEveryConfigurationNeverBreakTheContract)
{
    std::mt19937 rng(1234);
    for (int32_t cc = 1; cc <= 7; ++cc) {
        Instance inst;
        ASSERT_EQ(inst.open(), 0);
        std::vector<uint8_t> noise(3000);
        for (uint8_t &b : noise)
            b = static_cast<uint8_t>(rng());
        Decoded d = decode_raw(inst, noise, std::vector<uint32_t>(30, 100), 3, cc);
        EXPECT_TRUE(d.consumption_ok) << "cc " << cc;
        EXPECT_TRUE(d.samples_in_range) << "cc " << cc;
    }
}

TEST(CoreMemory, ExhaustedArenaFailsTheFrameAndTheNextDecoderWorks)
{
    std::vector<uint8_t> data = read_file(fixture("ch6_48000.aac"));
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    // Squeeze the arena so FAAD2 runs out while setting up 5.1.
    aacd_core::CoreState *s = aacd_core::core_state(&inst.config);
    ASSERT_NE(s, nullptr);
    const size_t full = s->arena_size;
    s->arena_size = 48 * 1024;
    s->arena = aacd_core::arena_format(s->arena_base, s->arena_size);
    Decoded starved = decode_adts(inst, data);
    ASSERT_FALSE(starved.frames.empty());
    EXPECT_EQ(starved.frames[0].result, AACPD_ERROR_MEMALLOC);
    EXPECT_TRUE(starved.consumption_ok);
    EXPECT_EQ(s->decoder, nullptr);

    s->arena_size = full;
    s->arena = aacd_core::arena_format(s->arena_base, s->arena_size);
    Decoded fed = decode_adts(inst, data);
    EXPECT_EQ(fed.failures, 0u);
    Instance fresh;
    ASSERT_EQ(fresh.open(), 0);
    EXPECT_TRUE(fed.pcm == decode_adts(fresh, data).pcm);
}

// A damaged ADIF stream in which SBR data turns up after the first decoded
// frame: FAAD2 then writes twice the samples it sized its buffer for. It
// used to overrun into the next arena block and leave the allocator walking
// a zero-sized block for ever.
TEST(CoreMemory, SbrTurningUpLateStaysInsideTheSampleBuffer)
{
    std::vector<uint8_t> data = read_file(AACD_CORE_TEST_DATA "/sbr_onset_overflow.adif");
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded d = decode_adif(inst, data);
    ASSERT_FALSE(d.frames.empty());
    aacd_core::CoreState *s = aacd_core::core_state(&inst.config);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(aacd_core::arena_intact(s->arena));
    // The frame that brings SBR decodes (with the overrun it failed and
    // took the decoder with it), and at the stream's format: after frames
    // without SBR the core runs SBR at the core's rate.
    uint32_t decoded = 0;
    for (const Frame &f : d.frames)
        if (f.result == 0 && f.info.frame_samples != 0) {
            decoded++;
            EXPECT_EQ(f.info.frame_samples, 1024u);
            EXPECT_EQ(f.info.sample_rate, 22050u);
            EXPECT_EQ(f.info.channels, 1u);
        }
    EXPECT_GE(decoded, 2u);
    EXPECT_TRUE(d.consumption_ok);
    EXPECT_TRUE(d.samples_in_range);
}

// Bookkeeping that was overwritten between calls (as a stray write would)
// fails that call and leaves a working decoder for the next stream.
TEST(CoreMemory, DamagedArenaFailsTheFrameAndTheNextDecoderWorks)
{
    std::vector<uint8_t> data = read_file(fixture("stereo_44100.aac"));
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    Decoded before = decode_adts(inst, data);
    ASSERT_EQ(before.failures, 0u);
    aacd_core::CoreState *s = aacd_core::core_state(&inst.config);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->decoder, nullptr);
    // Zero the header of the block behind FAAD2's sample buffer.
    std::memset(reinterpret_cast<uint8_t *>(s->pcm) + 24576, 0, 16);
    Decoded after = decode_adts(inst, data);
    ASSERT_FALSE(after.frames.empty());
    EXPECT_EQ(after.frames[0].result, AACPD_ERROR_MEMALLOC);
    EXPECT_TRUE(after.consumption_ok);
    EXPECT_TRUE(aacd_core::arena_intact(s->arena));
    Instance fresh;
    ASSERT_EQ(fresh.open(), 0);
    Decoded reference = decode_adts(fresh, data);
    // One frame's samples are lost: the fresh decoder's first frame gives
    // none, as the reference decoder's first does.
    EXPECT_EQ(after.failures, 1u);
    EXPECT_EQ(after.pcm.size() + 2 * 1024, reference.pcm.size());
}

// Frame 14 of the raw fixture ends in a byte holding only its END element:
// without that byte its last element ends where the input does, and FAAD2
// reads on past it. That frame must fail, and leave the decoder as FAAD2
// leaves it when it reads zero bits there (as it does past the end of its
// own buffer): a run of silent elements, then a failure that clears the
// filterbank state.
TEST(CoreErrors, AFrameThatRunsPastItsInputFailsAndLeavesNoTrace)
{
    const std::vector<uint8_t> file = read_file(fixture("stereo_44100.raw"));
    const std::vector<uint32_t> sizes = testfiles::sizes(fixture("stereo_44100.raw.sizes"));
    ASSERT_GT(sizes.size(), 20u);
    size_t at14 = 0;
    for (int i = 0; i < 14; ++i)
        at14 += sizes[i];
    ASSERT_EQ(file[at14 + sizes[14] - 1], 0xE0);  // END, then zero padding

    auto with_frame14 = [&](const std::vector<uint8_t> &replacement) {
        std::vector<uint8_t> f(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at14));
        f.insert(f.end(), replacement.begin(), replacement.end());
        f.insert(f.end(), file.begin() + static_cast<std::ptrdiff_t>(at14 + sizes[14]), file.end());
        std::vector<uint32_t> sz = sizes;
        sz[14] = static_cast<uint32_t>(replacement.size());
        Instance inst;
        EXPECT_EQ(inst.open(), 0);
        return decode_raw(inst, f, sz, 4, 2);
    };
    const std::vector<uint8_t> cut(file.begin() + static_cast<std::ptrdiff_t>(at14),
                                   file.begin() + static_cast<std::ptrdiff_t>(at14 + sizes[14] - 1));
    std::vector<uint8_t> zeros_behind = cut;
    zeros_behind.resize(cut.size() + 400, 0);
    Decoded past_end = with_frame14(cut);
    Decoded on_zeros = with_frame14(zeros_behind);
    ASSERT_GT(past_end.frames.size(), 15u);
    EXPECT_NE(past_end.frames[14].result, 0);
    EXPECT_EQ(past_end.frames[14].info.frame_samples, 0u);
    EXPECT_NE(on_zeros.frames[14].result, 0);
    EXPECT_TRUE(past_end.consumption_ok);
    EXPECT_EQ(past_end.pcm.size(), on_zeros.pcm.size());
    EXPECT_TRUE(past_end.pcm == on_zeros.pcm);
}

// A silent mono raw_data_block, optionally opened by a program
// configuration element of fifteen channel pairs front, side and back and
// three LFE channels: 93 channel positions.
std::vector<uint8_t> mono_frame(bool oversized_pce)
{
    bits::Writer w;
    if (oversized_pce) {
        w.put(5, 3);                                      // ID_PCE
        w.put(0, 4).put(1, 2).put(4, 4);                  // tag, LC, 44100 Hz
        w.put(15, 4).put(15, 4).put(15, 4).put(3, 2);     // front, side, back, LFE
        w.put(0, 3).put(0, 4).put(0, 1).put(0, 1).put(0, 1);
        for (int list = 0; list < 3; ++list)
            for (uint32_t i = 0; i < 15; ++i)
                w.put(1, 1).put(i, 4);                    // channel pairs
        for (uint32_t i = 1; i <= 3; ++i)
            w.put(i, 4);                                  // LFE tags, not the SCE's
        w.align().put(0, 8);                              // no comment
    }
    w.put(0, 3).put(0, 4).put(100, 8);                    // ID_SCE, tag 0, global gain
    w.put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1);  // long window, max_sfb 0
    w.put(0, 1).put(0, 1).put(0, 1);                      // no pulse, TNS, gain control
    w.put(7, 3).align();                                  // ID_END
    return w.bytes;
}

// FAAD2 2.10 writes a channel position for every channel of a program
// configuration met inside a frame, 93 here against room for 64, when the
// stream's configuration came with a PCE (ADIF, codec data with one). The
// frame fails, nothing past the record is hit, and the frames after it
// decode on the stream's own configuration.
TEST(CoreErrors, InFramePceWithMoreThan64ChannelsFailsItsFrame)
{
    Instance inst;
    ASSERT_EQ(inst.open(), 0);
    PceRecord pce{};
    pce.profile = 1;
    pce.sample_rate_index = 4;
    pce.front_elements.count = 1;  // one single channel element, tag 0
    inst.pces.assign(1, pce);
    inst.params.pce_count = 1;
    inst.params.pce_list = inst.pces.data();
    inst.params.protection_absent = 1;

    std::vector<int32_t> out(24576 / 4, kSentinel);
    DecodeInfo &info = inst.config.decode_info;
    const std::vector<uint8_t> good = mono_frame(false), bad = mono_frame(true);
    struct Step { const std::vector<uint8_t> *frame; int32_t result; } steps[] = {
        {&good, AACD_ERROR_NO_ERROR}, {&bad, AACD_ERROR_PROG_CONFIG}, {&good, AACD_ERROR_NO_ERROR},
        {&good, AACD_ERROR_NO_ERROR}, {&bad, AACD_ERROR_PROG_CONFIG}, {&good, AACD_ERROR_NO_ERROR},
    };
    for (const Step &st : steps) {
        const uint32_t length = static_cast<uint32_t>(st.frame->size());
        const int32_t r = aacd_decode_frame(&inst.config, &info, out.data(), st.frame->data(), length);
        EXPECT_EQ(r, st.result);
        EXPECT_GE(info.bits_consumed, 8u);
        EXPECT_LE(info.bits_consumed, 8u * length);
        if (r == AACD_ERROR_NO_ERROR) {
            EXPECT_EQ(info.channels, 1u);
        }
    }
}

TEST(CoreThreads, InstancesOnDifferentThreadsDecodeIndependently)
{
    const char *files[] = {"stereo_44100.aac", "ch6_48000.aac", "mono_22050.aac", "stereo_96000.aac"};
    std::vector<std::vector<int16_t>> expected;
    for (const char *f : files) {
        Instance inst;
        EXPECT_EQ(inst.open(), 0);
        expected.push_back(decode_adts(inst, read_file(fixture(f))).pcm);
    }
    std::vector<int> matches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<uint8_t> data = read_file(fixture(files[t]));
            for (int round = 0; round < 5; ++round) {
                Instance inst;
                if (inst.open() == 0 && decode_adts(inst, data).pcm == expected[t])
                    matches[t]++;
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(matches[t], 5) << files[t];
}

}  // namespace
