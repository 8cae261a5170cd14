// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged streams of every kind, cut at random, with a core that answers
// at random: every call stays within its buffers (run under ASan), keeps
// the progress rule, nothing leaks, the PCM count always matches what was
// packed, and a drain of n staged bytes reaches the end of the stream
// within n + 1 calls.
#include <random>
#include <vector>

#include "wrap_test.h"
#include "progress_rule.h"
#include "stream_builder.h"

namespace {

using build::Bytes;

// A mix of ADTS headers with random fields, tags, "ADIF" and noise.
Bytes damaged_stream(std::mt19937 &rng)
{
    Bytes s;
    const int pieces = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < pieces; ++i) {
        switch (rng() % 5) {
        case 0:
        case 1: {
            build::Adts h;
            h.frame_length = rng() % 5000;
            h.profile = rng() % 4;
            h.sample_rate_index = rng() % 16;
            h.channel_config = rng() % 8;
            h.protection_absent = rng() % 2;
            build::append(s, build::adts_header(h));
            s.resize(s.size() + rng() % 700, static_cast<uint8_t>(rng()));
            break;
        }
        case 2:
            build::append(s, build::id3_tag(rng() % 6000));
            break;
        case 3:
            build::append(s, {'A', 'D', 'I', 'F'});
            for (int k = 0; k < 20; ++k)
                s.push_back(static_cast<uint8_t>(rng()));
            break;
        default:
            for (uint32_t k = rng() % 300; k > 0; --k)
                s.push_back(static_cast<uint8_t>(rng()));
            break;
        }
    }
    return s;
}

class DrainRobustness : public WrapTest {};

TEST_F(DrainRobustness, EveryDamagedStreamDrainsToItsEnd)
{
    std::mt19937 rng(20261231);
    for (int round = 0; round < 300; ++round) {
        testcore::reset();
        hostmem::reset();
        std::mt19937 core_rng(rng());
        // A core that decodes, fails or reports odd frames; a decoded frame
        // always uses at least one byte.
        testcore::script().decode = [&core_rng](CoreConfig *, DecodeInfo *info, int32_t *out,
                                                const uint8_t *, uint32_t length) {
            static const int32_t results[] = {0, 0, 0, 1, 40, 51, 52};
            const int32_t r = results[core_rng() % 7];
            info->sample_rate = 44100;
            info->channels = core_rng() % 11;
            info->frame_samples = core_rng() % 2 ? 1024 : core_rng() % 4000;
            uint32_t used = length ? core_rng() % (length + 1) : 0;
            if ((r == 0 || r == 1) && used == 0 && length != 0)
                used = 1;
            info->bits_consumed = used * 8;
            const uint64_t n = static_cast<uint64_t>(info->frame_samples) * info->channels;
            for (uint64_t i = 0; i < n && i < AACD_OUTPUT_BUFFER_SIZE / 4; ++i)
                out[i] = static_cast<int32_t>(core_rng());
            return r;
        };
        DecoderInstance *inst = create();
        ASSERT_NE(inst, nullptr);
        uint32_t format = rng() % 5; // auto, ADTS, ADIF, raw, unknown
        uint32_t framed = rng() % 3;
        ASSERT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &format), STATUS_OK);
        ASSERT_EQ(AACDecSetPara(inst, PARAM_FRAMED_INPUT, &framed), STATUS_OK);
        const bool host_buffer = rng() % 2;
        std::vector<uint8_t> own(AACD_OUTPUT_BUFFER_SIZE);

        auto one_call = [&](const uint8_t *in, uint32_t len, uint32_t *off) {
            uint8_t *pcm = host_buffer ? own.data() : nullptr;
            uint32_t n = 0xFFFFFFFFu;
            const progress::Before b = progress::before(inst, in, len, *off);
            const StatusCode st = AACDecFrameDecode(inst, in, len, off, &pcm, &n);
            EXPECT_EQ(progress::check(inst, b, st, *off, n), "")
                << "round " << round << " format " << format << " framed " << framed;
            EXPECT_LE(n, AACD_OUTPUT_BUFFER_SIZE / 2);
            if (n != 0) {
                EXPECT_TRUE(st == STATUS_OK || st == STATUS_FORMAT_CHANGED) << st;
                EXPECT_NE(pcm, nullptr);
            } else if (!host_buffer) {
                EXPECT_EQ(pcm, nullptr) << "no PCM, no buffer";
            }
            if (!host_buffer && pcm != nullptr)
                hostmem::ops()->Free(pcm);
            return st;
        };

        const Bytes stream = damaged_stream(rng);
        size_t at = 0;
        while (at < stream.size()) {
            const size_t len = std::min<size_t>(1 + rng() % 6000, stream.size() - at);
            uint32_t off = 0;
            // The host moves on once its buffer is all taken and a call
            // asks for more or makes no progress, or after a few calls.
            for (int calls = 0; calls < 20; ++calls) {
                const StatusCode st = one_call(stream.data() + at, static_cast<uint32_t>(len), &off);
                ASSERT_LE(off, len);
                if (off == len && (st == STATUS_NEED_MORE_DATA || hostview::consumed(inst) == 0))
                    break;
            }
            at += len;
        }
        uint32_t off = 0;
        StatusCode st = STATUS_OK;
        const uint32_t staged = inst->staging.data_length;
        for (uint32_t calls = 0; calls <= staged && st != STATUS_END_OF_STREAM; ++calls)
            st = one_call(nullptr, 0, &off);
        EXPECT_EQ(st, STATUS_END_OF_STREAM) << "round " << round << " format " << format
                                            << " framed " << framed << ": " << staged
                                            << " staged bytes not drained in as many calls + 1";
        destroy();
        EXPECT_EQ(hostmem::live_blocks(), 0u);
        if (HasFailure())
            break;
    }
}

} // namespace
