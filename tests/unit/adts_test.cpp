// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stream_builder.h"
#include "dec/adts.h"
#include "dec/bit_reader.h"
#include "aacd_core.h"
#include "buf/staging_buffer.h"

namespace {

// The header most cases start from: a 371-byte frame, with a CRC word for
// the cases that switch protection on.
struct AdtsFields : build::Adts {
    // The expected tables below rest on the fields left at the builder's defaults: channel
    // configuration 2, sampling index 4, fullness 0x7FF, protection_absent 1. A change of those
    // defaults in build::Adts breaks the tables, not the parser.
    AdtsFields()
    {
        frame_length = 371;
        crc = 0xBEEF;
    }
};

// Takes a plain function pointer, so the lambdas passed in must capture nothing. ProfileFlagLife,
// whose profile value is a parameter, edits its own AdtsFields instead.
AdtsFields with(void (*edit)(AdtsFields &))
{
    AdtsFields f;
    edit(f);
    return f;
}

std::vector<uint8_t> adts(const AdtsFields &f) { return build::adts_header(f); }

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The records the ADTS parsers work on, with a staging buffer that is an
// exact-size heap copy of the bytes (so that a load past them shows under
// ASan), staged from read_offset.
struct Staged {
    // Build a Staged in place and do not move it: params.pce_list holds the address of params
    // itself and would go on pointing at the old record.
    StagingBuffer staging{};
    BitReader reader{};
    int32_t bits_read = 0;
    BlockParams params{};
    uint32_t profile_unsupported = 0;
    uint32_t consumed_bytes = 0;
    std::unique_ptr<uint8_t[]> mem;

    explicit Staged(const std::vector<uint8_t> &bytes, uint32_t read_offset = 0)
    {
        // Empty input still gets one byte, while capacity and data_length stay 0. A load of that
        // single byte would not show under ASan.
        mem.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), mem.get());
        staging.buffer = mem.get();
        staging.capacity = static_cast<uint32_t>(bytes.size());
        staging.threshold = 4608;
        staging.read_offset = read_offset;
        // Unsigned subtraction: read_offset must not exceed bytes.size(), or the length wraps to a
        // huge value.
        staging.data_length = static_cast<uint32_t>(bytes.size()) - read_offset;
        // Sentinels that show any field written when none should be.
        BlockParams &p = params;
        p.pce_count = 7;
        // The record's own address is both the sentinel and the value expect_params wants, so the
        // check holds as long as the parser leaves pce_list alone.
        p.pce_list = reinterpret_cast<PceRecord *>(&p);
        p.channel_config = -1;
        p.sample_rate_index = -1;
        p.stream_flag = 5;
        p.bitrate = 123;
        p.buffer_fullness = 9;
        p.protection_absent = 4;
        p.crc = 3;
        p.payload_length = 2;
    }
    // Swaps the staged bytes but keeps params and profile_unsupported, so a test can watch what
    // one parse call hands on to the next.
    void restage(const std::vector<uint8_t> &bytes)
    {
        mem.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), mem.get());
        staging.buffer = mem.get();
        staging.read_offset = 0;
        staging.data_length = static_cast<uint32_t>(bytes.size());
    }
    // What the driver does before each header: reader on the staged bytes,
    // counter zeroed.
    int32_t parse()
    {
        // bits_read has to restart with the reader. The expected counts are measured from the
        // first staged byte, and header positions are worked out from bits_read / 8.
        bits_read = 0;
        bs_readinit(&reader, staging_data(&staging), static_cast<int32_t>(staging.data_length));
        return get_adts_header(&reader, &bits_read, staging.data_length, &profile_unsupported, &params);
    }
};

// Filled by position in the case tables, so the order of the members matters. {2, 4, 1, 65504, 1,
// 0, 364} means channel configuration 2, sampling index 4, variable rate flag 1, fullness 65504,
// no CRC, CRC value 0 and 364 payload bytes.
struct Expected {
    int32_t channel_config, sample_rate_index, stream_flag, buffer_fullness;
    int32_t protection_absent, crc, payload_length;
};

void expect_params(const BlockParams &p, const Expected &e, const char *what)
{
    // pce_count and bitrate are not in Expected because an accepted header sets both to 0 whatever
    // it holds. The sentinels 7 and 123 show that they were really written.
    EXPECT_EQ(p.pce_count, 0) << what;
    EXPECT_EQ(p.channel_config, e.channel_config) << what;
    EXPECT_EQ(p.sample_rate_index, e.sample_rate_index) << what;
    EXPECT_EQ(p.stream_flag, e.stream_flag) << what;
    EXPECT_EQ(p.bitrate, 0) << what;
    EXPECT_EQ(p.buffer_fullness, e.buffer_fullness) << what;
    EXPECT_EQ(p.protection_absent, e.protection_absent) << what;
    EXPECT_EQ(p.crc, e.crc) << what;
    EXPECT_EQ(p.payload_length, e.payload_length) << what;
    EXPECT_EQ(p.pce_list, reinterpret_cast<const PceRecord *>(&p)) << what << ": pce_list is not ours";
}

TEST(AdtsHeader, AcceptsAndFillsBlockParams)
{
    const AdtsFields base;
    // Protection on puts a 16-bit CRC after the 56 fixed bits, so this header takes 72 bits and
    // leaves 371 - 9 = 362 payload bytes instead of 364.
    const AdtsFields crc = with([](AdtsFields &f) { f.protection_absent = 0; });
    // 4608 is the largest frame_length accepted; bad_length below is one more.
    const AdtsFields longest = with([](AdtsFields &f) { f.frame_length = 4608; });
    const AdtsFields constant_rate = with([](AdtsFields &f) {
        // Any fullness other than 0x7FF gives stream_flag 0. The field is stored times 32, so the
        // default 0x7FF comes out as 2047 * 32 = 65504.
        f.fullness = 0x123;
        f.sample_rate_index = 11;
        f.channel_config = 7;
        f.id = 1;
        // These bits and raw_blocks are read past and not reported, so setting them must leave the
        // result as it is for a plain header.
        f.private_bit = f.original_copy = f.home = f.copyright_bit = f.copyright_start = 1;
        f.raw_blocks = 3;
    });
    // The parser checks no lower bound on frame_length: 3 - 7 is reported as a payload_length of
    // -4, which a caller has to be ready for.
    const AdtsFields too_short = with([](AdtsFields &f) { f.frame_length = 3; });
    const AdtsFields bad_sampling = with([](AdtsFields &f) { f.sample_rate_index = 12; f.fullness = 0; });
    const AdtsFields bad_layer = with([](AdtsFields &f) { f.layer = 1; f.fullness = 0; });
    const AdtsFields bad_length = with([](AdtsFields &f) { f.frame_length = 4609; f.fullness = 0; });

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        // Counts everything from the first staged byte, including skipped bytes and rejected
        // candidates: three bytes ahead give 24 + 56 = 80, a rejected 56-bit header ahead of one
        // with a CRC gives 56 + 72 = 128.
        int32_t bits_read;
        Expected want;
    } cases[] = {
        {"371-byte frame, no CRC", adts(base), 56, {2, 4, 1, 65504, 1, 0, 364}},
        {"371-byte frame with CRC", adts(crc), 72, {2, 4, 1, 65504, 0, 0xBEEF, 362}},
        {"three bytes ahead of the header", cat({0x00, 0x11, 0x22}, adts(base)), 80,
         {2, 4, 1, 65504, 1, 0, 364}},
        {"a lone 0xFF ahead is skipped", cat({0xFF, 0x00}, adts(base)), 72, {2, 4, 1, 65504, 1, 0, 364}},
        {"frame_length 4608", adts(longest), 56, {2, 4, 1, 65504, 1, 0, 4601}},
        {"constant rate, ignored fields set", adts(constant_rate), 56, {7, 11, 0, 0x123 * 32, 1, 0, 364}},
        {"frame shorter than its header", adts(too_short), 56, {2, 4, 1, 65504, 1, 0, -4}},
        // Rejected candidates, each followed directly by a good header.
        {"after sampling index 12", cat(adts(bad_sampling), adts(base)), 112, {2, 4, 1, 65504, 1, 0, 364}},
        {"after layer 1", cat(adts(bad_layer), adts(crc)), 128, {2, 4, 1, 65504, 0, 0xBEEF, 362}},
        {"after frame_length 4609", cat(adts(bad_length), adts(base)), 112, {2, 4, 1, 65504, 1, 0, 364}},
    };
    for (const Case &c : cases) {
        Staged s(c.bytes);
        ASSERT_EQ(s.parse(), 0) << c.what;
        EXPECT_EQ(s.bits_read, c.bits_read) << c.what;
        EXPECT_EQ(s.bits_read % 8, 0) << c.what;
        // The parser works through the bit reader only; taking the header off the staging buffer
        // is left to its caller.
        EXPECT_EQ(s.staging.data_length, c.bytes.size()) << c.what << ": the staging buffer moved";
        expect_params(s.params, c.want, c.what);
    }
}

// A rejected candidate is not searched again from its second byte. The search goes on at the next
// byte boundary after the last field read: byte 2 after a bad layer (15 bits), byte 3 after a bad
// sampling index (22 bits), byte 6 after a bad length (43 bits).
TEST(AdtsHeader, RejectsCandidatesAndResumesPastTheirLastField)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"layer 1", adts(with([](AdtsFields &f) { f.layer = 1; }))},
        {"layer 2", adts(with([](AdtsFields &f) { f.layer = 2; }))},
        {"layer 3", adts(with([](AdtsFields &f) { f.layer = 3; }))},
        {"sampling index 12", adts(with([](AdtsFields &f) { f.sample_rate_index = 12; }))},
        {"sampling index 15", adts(with([](AdtsFields &f) { f.sample_rate_index = 15; }))},
        {"frame_length 4609", adts(with([](AdtsFields &f) { f.frame_length = 4609; }))},
        {"frame_length 8191", adts(with([](AdtsFields &f) { f.frame_length = 8191; }))},
        // The layer-3 candidate at byte 0 covers the real header's sync at
        // byte 1; the search goes on at byte 2 and never sees it.
        {"0xFF 0xFF 0xF1 hides the header at byte 1", cat({0xFF}, adts(AdtsFields()))},
        // 0xFF 0xF1 0xFF reads as sampling index 15; the search goes on at
        // byte 3 and passes over the header that starts at byte 2.
        {"0xFF 0xF1 ahead hides the header at byte 2", cat({0xFF, 0xF1}, adts(AdtsFields()))},
    };
    for (const Case &c : cases) {
        Staged s(c.bytes);
        // Taken after the sentinels are in place, so the memcmp below shows a write to any field
        // by a rejected candidate.
        const BlockParams before = s.params;
        // Starts at 1, because a flag that was already 0 could not show that the rejection clears
        // it.
        s.profile_unsupported = 1;
        EXPECT_EQ(s.parse(), -1) << c.what;
        EXPECT_EQ(std::memcmp(&before, &s.params, sizeof before), 0) << c.what;
        EXPECT_EQ(s.profile_unsupported, 0u) << c.what << ": a rejection clears the flag";
    }
}

TEST(AdtsHeader, ProfileFlagLife)
{
    auto profile = [](uint32_t p) {
        AdtsFields f;
        f.profile = p;
        return adts(f);
    };
    // Rejected on its layer, before the profile bits are reached, so clearing the flag here cannot
    // depend on the profile having been read.
    const auto rejected_lc = adts(with([](AdtsFields &f) { f.layer = 2; f.fullness = 0; }));
    // Its profile 2 marks the flag first and its length is refused afterwards, so the mark has to
    // be taken back.
    const auto rejected_after_profile_2 = adts(with([](AdtsFields &f) {
        f.profile = 2;
        f.frame_length = 5000;
        f.fullness = 0;
    }));
    struct Step {
        const char *what;
        std::vector<uint8_t> bytes;
        int32_t result;
        uint32_t flag;
    } steps[] = {
        {"profile 1 from a fresh start", profile(1), 0, 0},
        {"profile 2 is read and marked", profile(2), 0, 1},
        {"a later profile 1 clears the mark", profile(1), 0, 0},
        {"profile 2 again", profile(2), 0, 1},
        {"a rejection on the way clears it", cat(rejected_lc, profile(1)), 0, 0},
        {"profile 0", profile(0), 0, 1},
        {"profile 3", profile(3), 0, 1},
        {"a candidate rejected after its profile was read", rejected_after_profile_2, -1, 0},
        {"profile 2 then, in the next call, profile 1", profile(2), 0, 1},
        {"and a rejection clears it again", cat(rejected_after_profile_2, profile(1)), 0, 0},
    };
    // One record serves all the steps, so their order matters: each starts with the flag its
    // predecessor left.
    Staged s({});
    for (const Step &st : steps) {
        s.restage(st.bytes);
        EXPECT_EQ(s.parse(), st.result) << st.what;
        EXPECT_EQ(s.profile_unsupported, st.flag) << st.what;
    }
}

TEST(AdtsHeader, GivesUpAtTheSearchLimits)
{
    // Zeros never hold a sync word: the search stops at the first 8-bit
    // read that takes the count past 8 x data_length or 36864 bits.
    struct Case {
        // The search reads 4 bits and then 8 at a time, so the count runs 12, 20, 28 and so on.
        // With 2 bytes staged the limit is 16: 12 passes and 20 stops it. With 4608 or more the
        // 36864-bit limit rules, and 36868 is the first count past it.
        size_t staged;
        int32_t bits_read;
    } cases[] = {
        {0, 12}, {1, 12}, {2, 20}, {7, 60}, {100, 804}, {4608, 36868}, {6000, 36868},
    };
    for (const Case &c : cases) {
        Staged s(std::vector<uint8_t>(c.staged, 0));
        const BlockParams before = s.params;
        EXPECT_EQ(s.parse(), -1) << c.staged;
        EXPECT_EQ(s.bits_read, c.bits_read) << c.staged;
        EXPECT_EQ(std::memcmp(&before, &s.params, sizeof before), 0) << c.staged;
    }

    // 0xFF only: a layer-3 candidate at every second byte, each rejected
    // after 15 bits and one alignment bit. The limits count every bit.
    struct Flood {
        size_t staged;
        // 2304 candidates of 16 bits bring the count to exactly 36864, which is not yet past the
        // limit. One more start reads 4 + 8 bits and stops at 36876.
        int32_t bits_read;
    } floods[] = {{4608, 36876}, {6000, 36876}};
    for (const Flood &c : floods) {
        Staged s(std::vector<uint8_t>(c.staged, 0xFF));
        s.profile_unsupported = 1;
        EXPECT_EQ(s.parse(), -1) << c.staged;
        EXPECT_EQ(s.bits_read, c.bits_read) << c.staged;
        EXPECT_EQ(s.profile_unsupported, 0u) << c.staged;
    }

    // A candidate found inside the limit and rejected past it ends the
    // search before another byte is read.
    Staged across(cat(std::vector<uint8_t>(4606, 0),
                      cat(adts(with([](AdtsFields &f) { f.frame_length = 5000; })), adts(AdtsFields()))));
    EXPECT_EQ(across.parse(), -1);
    // The sync word ends at 4606 * 8 + 12 = 36860, inside the limit, and the length is refused 43
    // bits into the header, at 36891. Aligning first would have given 36896.
    EXPECT_EQ(across.bits_read, 4606 * 8 + 43) << "tested before the alignment";

    // A header wholly beyond the first 4608 bytes is not searched for.
    Staged far(cat(std::vector<uint8_t>(4610, 0), adts(AdtsFields())));
    // Its sync word would end at 4610 * 8 + 12 = 36892 bits, past the limit of 36864.
    EXPECT_EQ(far.parse(), -1);

    // A header cut short by the end of the staged bytes is read on through
    // zero bits (the caller sees bits_read / 8 beyond data_length).
    auto cut = adts(AdtsFields());
    // Five bytes keep the first 10 of the 13 frame_length bits. The lost low three read as 0, so
    // 371 becomes 368 and the payload 361.
    cut.resize(5);
    Staged s(cut);
    EXPECT_EQ(s.parse(), 0);
    EXPECT_EQ(s.bits_read, 56);
    EXPECT_EQ(s.params.payload_length, (371 & ~0x7) - 7) << "low frame_length bits read as 0";
}

// Field extraction straight from bytes, for checking the parser on noise.
uint32_t field(const uint8_t *p, size_t bit, int n)
{
    uint32_t v = 0;
    for (int k = 0; k < n; ++k, ++bit)
        v = (v << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
    return v;
}

TEST(AdtsHeader, NoiseStaysInBoundsAndWithinTheLimit)
{
    // A fixed seed, so that the round number in a failure message leads back to the same bytes in
    // the same build.
    std::mt19937 rng(2024);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        // Sync-heavy noise, so that many candidates are examined.
        std::vector<uint8_t> bytes(1 + rng() % 4608);
        for (auto &b : bytes)
            b = (rng() % 3 == 0) ? 0xFF : static_cast<uint8_t>(rng() | (rng() % 2 ? 0xF0 : 0));
        Staged s(bytes);
        s.profile_unsupported = 0;
        const BlockParams before = s.params;
        const int32_t r = s.parse();
        ASSERT_TRUE(r == 0 || r == -1);
        // A sync word has to end within 36864 bits, and the longest header adds 60 more after its
        // 12. That keeps the count under this bound even when the header runs past the limit.
        ASSERT_LE(s.bits_read, 36864 + 72);
        if (r == -1) {
            EXPECT_EQ(std::memcmp(&before, &s.params, sizeof before), 0);
            continue;
        }
        ++accepted;
        const BlockParams &p = s.params;
        const size_t end = static_cast<size_t>(s.bits_read) / 8;
        // bits_read stops right behind the header, so its start is found by stepping back over its
        // size: 80 bits without a CRC end at byte 10 and start at byte 3.
        const size_t start = end - (p.protection_absent ? 7 : 9);
        // Must come before any call of field, which would load past the end of bytes for such a
        // header.
        if (end > bytes.size())
            continue; // header partly made of zero bits past the end
        const uint8_t *h = bytes.data() + start;
        ASSERT_EQ(field(h, 0, 12), 0xFFFu) << "round " << round;
        // The second argument is the field's bit position in the header: layer 13,
        // protection_absent 15, profile 16, sampling index 18, channel configuration 23,
        // frame_length 30, fullness 43, CRC 56.
        EXPECT_EQ(field(h, 13, 2), 0u);
        EXPECT_EQ(static_cast<int32_t>(field(h, 15, 1)), p.protection_absent);
        EXPECT_EQ(s.profile_unsupported, field(h, 16, 2) != 1 ? 1u : 0u);
        EXPECT_EQ(static_cast<int32_t>(field(h, 18, 4)), p.sample_rate_index);
        EXPECT_LE(p.sample_rate_index, 11);
        EXPECT_EQ(static_cast<int32_t>(field(h, 23, 3)), p.channel_config);
        EXPECT_EQ(static_cast<int32_t>(field(h, 30, 13)) - (p.protection_absent ? 7 : 9), p.payload_length);
        EXPECT_EQ(static_cast<int32_t>(field(h, 43, 11)) * 32, p.buffer_fullness);
        if (!p.protection_absent) {
            EXPECT_EQ(static_cast<int32_t>(field(h, 56, 16)), p.crc);
        }
    }
    EXPECT_GT(accepted, 0) << "the noise never produced a header; the checks above did not run";
}

// The header search read one field at a time, as the format lays it out:
// the model that the wide reads of get_adts_header must agree with, bit for
// bit, on where every search stops and what it leaves behind.
int32_t field_by_field(BitReader *r, int32_t *bits_read, uint32_t staged_length, uint32_t *flag, BlockParams *p)
{
    // A tally of its own, holding bits read and bits skipped by alignment, so the limits of the
    // model do not depend on bits_read being kept right.
    uint32_t count = 0;
    auto take = [&](int32_t n) {
        count += static_cast<uint32_t>(n);
        return bs_read_bits(r, bits_read, n);
    };
    for (;;) {
        // Tested ahead of the alignment, so a candidate rejected past the limit leaves the reader
        // and the count in the middle of a byte.
        if (count > 36864)
            return -1;
        count += static_cast<uint32_t>(bs_byte_align(r, bits_read));
        // Four bits first, then eight at a time, so that the 12-bit window starts on a byte
        // boundary at every test. For 00 FF F1 it holds 0x00F after 12 bits and 0xFFF after 20.
        uint32_t word = take(4);
        while (word != 0xFFF) {
            word = ((word << 8) | take(8)) & 0xFFFu;
            // Runs before the window is compared again, so a sync word completed by the very read
            // that crosses a limit is refused. The 64-bit factor keeps 8 * staged_length from
            // wrapping.
            if (count > 36864 || count > 8ull * staged_length)
                return -1;
        }
        take(1);
        if (take(2) != 0) {
            *flag = 0;
            // Back to the top, where the alignment skips one bit after these 15 and the next
            // window starts at the candidate's third byte.
            continue;
        }
        const uint32_t absent = take(1);
        *flag = take(2) != 1 ? 1u : 0u;
        const uint32_t sf = take(4);
        if (sf > 11) {
            *flag = 0;
            continue;
        }
        take(1);
        const uint32_t chan = take(3);
        take(4);
        const uint32_t length = take(13);
        // The flag has been set from this candidate's profile by now, so it is cleared here too; a
        // rejected header must not leave its mark.
        if (length > 4608) {
            *flag = 0;
            continue;
        }
        const uint32_t fullness = take(11);
        take(2);
        const uint32_t crc = absent == 0 ? take(16) : 0u;
        // Skips nothing for a header that began on a byte boundary, since 56 and 72 bits are both
        // whole bytes.
        count += static_cast<uint32_t>(bs_byte_align(r, bits_read));
        // params is written only from here on, once no check is left that could reject the header,
        // which is what keeps it unchanged on -1.
        p->pce_count = 0;
        p->channel_config = static_cast<int32_t>(chan);
        p->sample_rate_index = static_cast<int32_t>(sf);
        p->stream_flag = fullness == 0x7FF ? 1 : 0;
        p->bitrate = 0;
        p->buffer_fullness = static_cast<int32_t>(fullness << 5);
        p->protection_absent = static_cast<int32_t>(absent);
        p->crc = static_cast<int32_t>(crc);
        p->payload_length = static_cast<int32_t>(length) - (absent != 0 ? 7 : 9);
        return 0;
    }
}

TEST(AdtsHeader, AgreesWithFieldByFieldReading)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        // Candidates close together, each field near its limits: layers,
        // sampling indexes and lengths on both sides of what is accepted.
        std::vector<uint8_t> bytes;
        // From 0 to 63 bytes, so empty and very short input is compared too.
        const size_t n = rng() % 64;
        while (bytes.size() < n) {
            if (rng() % 3 == 0) {
                bytes.push_back(0xFF);
                bytes.push_back(static_cast<uint8_t>(0xF0 | (rng() % 16)));
                // Two profile bits, a sampling index from 10 to 13, then two free bits: 10 and 11
                // are accepted, 12 and 13 refused.
                bytes.push_back(static_cast<uint8_t>((rng() % 4) << 6 | (10 + rng() % 4) << 2 | (rng() % 4)));
                bytes.push_back(static_cast<uint8_t>(rng()));
                // With 0x24 here the length is 288 to 295 plus 2048 times the low two bits of the
                // byte before. Values 0 to 2 of those bits stay below 4608, and 3 gives at least
                // 6432, which is refused.
                bytes.push_back(static_cast<uint8_t>(rng() % 2 ? 0x24 : rng()));
            } else {
                bytes.push_back(static_cast<uint8_t>(rng() % 2 ? 0xFF : rng()));
            }
        }
        // Candidates are added five bytes at a time, so the last may overshoot n by up to four.
        // Cutting it leaves headers that end in the reader's zero bits.
        bytes.resize(n);
        // Both starting values, because a search that meets no candidate leaves the flag as it
        // found it, and the two readings must agree on that as well.
        for (uint32_t flag : {0u, 1u}) {
            Staged wide(bytes), model(bytes);
            wide.profile_unsupported = model.profile_unsupported = flag;
            const int32_t got = wide.parse();
            bs_readinit(&model.reader, staging_data(&model.staging), static_cast<int32_t>(model.staging.data_length));
            const int32_t want = field_by_field(&model.reader, &model.bits_read, model.staging.data_length,
                                                &model.profile_unsupported, &model.params);
            const std::string where = "round " + std::to_string(round) + ", flag " + std::to_string(flag);
            ASSERT_EQ(got, want) << where;
            ASSERT_EQ(wide.bits_read, model.bits_read) << where;
            ASSERT_EQ(wide.profile_unsupported, model.profile_unsupported) << where;
            // Every field but pce_list, which points into each record itself.
            const BlockParams &a = wide.params, &b = model.params;
            ASSERT_EQ(a.pce_count, b.pce_count) << where;
            ASSERT_EQ(a.channel_config, b.channel_config) << where;
            ASSERT_EQ(a.sample_rate_index, b.sample_rate_index) << where;
            ASSERT_EQ(a.stream_flag, b.stream_flag) << where;
            ASSERT_EQ(a.bitrate, b.bitrate) << where;
            ASSERT_EQ(a.buffer_fullness, b.buffer_fullness) << where;
            ASSERT_EQ(a.protection_absent, b.protection_absent) << where;
            ASSERT_EQ(a.crc, b.crc) << where;
            ASSERT_EQ(a.payload_length, b.payload_length) << where;
            // The reader-free form takes exactly the headers found at the
            // front and held whole, and reads them the same.
            BlockParams front{};
            uint32_t front_flag = flag;
            const uint32_t size = aacd_adts_header_at(staging_data(&model.staging), model.staging.data_length,
                                                 &front_flag, &front);
            // After a failed search protection_absent is still the sentinel and this size means
            // nothing; at_front tests want first.
            const uint32_t want_size = b.protection_absent != 0 ? 7u : 9u;
            // A count of exactly one header means nothing was skipped ahead of it: 56 bits at byte
            // 0, but 64 with one byte in front. The length test drops headers completed by zero
            // bits, which the reader-free form must not take.
            const bool at_front = want == 0 && static_cast<uint32_t>(model.bits_read) == 8 * want_size &&
                                  want_size <= model.staging.data_length;
            ASSERT_EQ(size, at_front ? want_size : 0u) << where;
            if (size != 0) {
                ASSERT_EQ(front_flag, model.profile_unsupported) << where;
                ASSERT_EQ(front.pce_count, b.pce_count) << where;
                // Compares everything from channel_config to the end of the record, so a field
                // added there is covered as well. pce_list has to stay ahead of channel_config,
                // since it differs between the two records.
                ASSERT_EQ(std::memcmp(&front.channel_config, &b.channel_config,
                                      sizeof(BlockParams) - offsetof(BlockParams, channel_config)), 0)
                    << where;
            }
            // Both readers go on with the same bits.
            for (int k = 0; k < 4; ++k) {
                // Compares the next 96 bits, past the end of the staged bytes if need be. Equal
                // counts alone would not show a reader left with the wrong bits in hand.
                int32_t ignored = 0;
                ASSERT_EQ(bs_read_bits(&wide.reader, &ignored, 24), bs_read_bits(&model.reader, &ignored, 24))
                    << where << ", read " << k << " after the header";
            }
        }
    }
}

// seek_sync looks for 0xFF followed by a byte whose high nibble is 0xF and tests no other field,
// so 0xFF 0xFF matches here although get_adts_header rejects it as layer 3.
TEST(SeekSync, FindsThePatternAndConsumesWhatItPassed)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> buffer;
        uint32_t read_offset;
        uint32_t data_length;
        int32_t result;
        // Bytes passed over ahead of the pattern, or all the staged bytes when there is none. A
        // 0xFF in last place is consumed with the rest, not kept for more input.
        uint32_t skipped;
    } cases[] = {
        {"two bytes ahead", {0x00, 0x11, 0xFF, 0xF1, 0x50}, 0, 5, 0, 2},
        {"0xFF 0xFF 0xF1 matches at once", {0xFF, 0xFF, 0xF1}, 0, 3, 0, 0},
        {"low nibble of the second byte is free", {0x12, 0xFF, 0xF0}, 0, 3, 0, 1},
        {"0xFF then 0xE0 is no pattern", {0xFF, 0xE0, 0xFF, 0xF8}, 0, 4, 0, 2},
        {"no pattern", {0x00, 0xFF, 0x7F, 0xF0, 0xF0}, 0, 5, -1, 5},
        {"only 0xFF is the last byte", {0x00, 0x00, 0xFF}, 0, 3, -1, 3},
        {"second byte lies past the staged data", {0x00, 0xFF, 0xF1}, 0, 2, -1, 2},
        {"nothing staged", {0xFF, 0xF1}, 2, 0, -1, 0},
        {"starts at read_offset", {0xFF, 0xF1, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8}, 5, 3, 0, 1},
    };
    for (const Case &c : cases) {
        Staged s(c.buffer, c.read_offset);
        // Overrides the length set by the constructor, so a case can have bytes in memory that are
        // not staged, such as the 0xF1 just past the end.
        s.staging.data_length = c.data_length;
        // Starts at 10 to show that the skipped bytes are added to the count and do not replace
        // it.
        s.consumed_bytes = 10;
        EXPECT_EQ(seek_sync(&s.staging, &s.consumed_bytes), c.result) << c.what;
        // read_offset moves forward by as much as data_length shrinks, so the end of the staged
        // data stays where it was.
        EXPECT_EQ(s.staging.read_offset, c.read_offset + c.skipped) << c.what;
        EXPECT_EQ(s.staging.data_length, c.data_length - c.skipped) << c.what;
        EXPECT_EQ(s.consumed_bytes, 10 + c.skipped) << c.what;
    }
}

}  // namespace
