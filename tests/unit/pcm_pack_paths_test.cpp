// SPDX-License-Identifier: GPL-2.0-or-later
// PCM packing against a plain model of it, over every channel count, many
// host layouts and frame lengths, in place and into a separate buffer. The
// packing has fast paths (vector blocks, per-count reordering, a host layout
// in the core's own order); each must write what the plain loops would.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dec/pcm_pack.h"
#include "wrap/output_format.h"
#include "wrap/packing_order.h"

namespace {

// The model: the position map by first match, then one group after another.
struct Expected {
    // Packed 16-bit samples, as many as there were 32-bit ones in the input.
    std::vector<int16_t> samples;
    // The value layout_from_table should have after the order is chosen. It can differ from the
    // one passed in.
    uint32_t flag;
};

// Input is interleaved and must hold whole groups, because the last loop steps through it by the
// channel count.
Expected model(const std::vector<int32_t> &in, uint32_t channels, const std::vector<int32_t> &layout,
               uint32_t flag)
{
    const size_t total = in.size();
    std::vector<uint32_t> map(channels);
    for (uint32_t i = 0; i < channels; ++i)
        map[i] = i;
    // Just the value 1 asks for matching. A flag of 2 skips it and keeps the identity map, so
    // samples stay in order and the flag stays 2.
    if (flag == 1) {
        const int32_t *core = channels <= 8 ? aacd_channel_layouts[channels] : nullptr;
        if (core == nullptr) {
            flag = 0;
        } else {
            for (uint32_t i = 0; i < channels; ++i) {
                bool found = false;
                // Stopping at the first match settles repeated codes: with core order {1, 2} and
                // layout {1, 1} the map is {0, 0}, and both outputs carry the first channel.
                for (uint32_t j = 0; j < channels && !found; ++j)
                    if (layout[i] == core[j]) {
                        map[i] = j;
                        found = true;
                    }
                // One unmatched code gives up the whole reordering. Entries already mapped do no
                // harm, as the map is read only while the flag is nonzero.
                if (!found)
                    flag = 0;
            }
        }
    }
    Expected e{std::vector<int16_t>(total), flag};
    // The cast keeps the low 16 bits without rounding or clamping: 65537 becomes 1. The random
    // inputs span the 32-bit range, so a packer that saturates would not match.
    for (size_t k = 0; k < total; k += channels)
        for (uint32_t j = 0; j < channels; ++j)
            e.samples[k + j] = static_cast<int16_t>(in[k + (flag != 0 ? map[j] : j)]);
    return e;
}

TEST(PcmPackPaths, EveryCountLayoutAndLengthMatchesThePlainLoops)
{
    OutputFormat format{};
    // The fixed seed repeats the same layouts and samples on each run, so a failing combination
    // can be reproduced.
    std::mt19937 rng(2024);
    for (uint32_t channels = 1; channels <= 8; ++channels) {
        const int32_t *core = aacd_channel_layouts[channels];
        std::vector<std::vector<int32_t>> layouts;
        if (core != nullptr) {
            std::vector<int32_t> order(core, core + channels);
            layouts.push_back(order);                                     // the core's own order
            layouts.emplace_back(order.rbegin(), order.rend());           // reversed
            for (int n = 0; n < 4; ++n) {                                 // shuffled
                std::shuffle(order.begin(), order.end(), rng);
                layouts.push_back(order);
            }
            // Taken from layouts[0] because order has been shuffled by now. With one channel this
            // changes nothing and repeats the core's order.
            std::vector<int32_t> twice = layouts[0];                      // a code named twice
            twice[channels - 1] = twice[0];
            layouts.push_back(twice);
            std::vector<int32_t> foreign = layouts[0];                    // a code the core lacks
            foreign[channels / 2] = 99;
            layouts.push_back(foreign);
        } else {
            layouts.push_back(std::vector<int32_t>(channels, 1));         // no core order at all
        }
        for (const std::vector<int32_t> &layout : layouts) {
            for (uint32_t flag : {0u, 1u, 2u}) {
                // Lengths just below, at and above 16 and some odd ones leave remainders of
                // various sizes, which a path working in blocks has to finish correctly.
                for (uint32_t frame_samples : {1u, 2u, 3u, 15u, 16u, 17u, 24u, 33u, 100u, 960u, 1024u}) {
                    // Input takes four bytes per sample, twice the output, so it sets the limit:
                    // 1024 samples of 8 channels need 32768 bytes.
                    if (frame_samples * channels * 4 > AACD_OUTPUT_BUFFER_SIZE)
                        continue;
                    const size_t total = static_cast<size_t>(frame_samples) * channels;
                    std::vector<int32_t> in(total);
                    for (int32_t &v : in)
                        v = static_cast<int32_t>(rng());
                    for (bool in_place : {true, false}) {
                        // Layout and flag are written again for each run, because choosing the
                        // order may clear the flag and the next run would start from the wrong
                        // value.
                        std::memcpy(format.layout, layout.data(), channels * 4);
                        format.layout_from_table = flag;
                        // Computed from the untouched input vector, since packing in place
                        // overwrites buf.
                        const Expected want = model(in, channels, layout, flag);

                        std::vector<uint8_t> buf(AACD_OUTPUT_BUFFER_SIZE + 64, 0xA5);
                        std::vector<uint8_t> dst(AACD_OUTPUT_BUFFER_SIZE + 64, 0x5A);
                        std::memcpy(buf.data(), in.data(), total * 4);
                        // In place, two-byte results land on four-byte input. With six channels
                        // the first group writes bytes 0 to 11 and reads 0 to 23, so a reordered
                        // group must be read before its results are stored.
                        uint8_t *out = in_place ? buf.data() : dst.data();
                        uint32_t map[AACD_MAX_REORDER_CHANNELS];
                        // The order has to be fetched before packing, and map must outlive the
                        // call below because the result may point into it.
                        const uint32_t *order = aacd_packing_order(&format, channels, map);
                        sample_32_to_16(reinterpret_cast<const int32_t *>(buf.data()),
                                        reinterpret_cast<int16_t *>(out), frame_samples, channels, order);

                        std::vector<int16_t> got(total);
                        std::memcpy(got.data(), out, total * 2);
                        const std::string where = std::to_string(channels) + " channels, flag " +
                                                  std::to_string(flag) + ", " + std::to_string(frame_samples) +
                                                  " samples" + (in_place ? ", in place" : "");
                        ASSERT_EQ(got, want.samples) << where;
                        ASSERT_EQ(format.layout_from_table, want.flag) << where;
                        // Nothing behind the PCM is touched.
                        const std::vector<uint8_t> &behind = in_place ? buf : dst;
                        const uint8_t *original = reinterpret_cast<const uint8_t *>(in.data());
                        // For 16 stereo samples the PCM ends at byte 64. In place, bytes 64 to 127
                        // must still hold the old input and those from 128 the filler. A separate
                        // buffer must show its own filler from 64 on.
                        for (size_t b = total * 2; b < behind.size(); ++b) {
                            const uint8_t before =
                                in_place ? (b < total * 4 ? original[b] : 0xA5) : 0x5A;
                            ASSERT_EQ(behind[b], before) << where << ", byte " << b;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
