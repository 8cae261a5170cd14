// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bit_writer.h"
#include "dec/adif.h"
#include "dec/bit_reader.h"
#include "wrap_test.h"

namespace {

// One program_config_element by its fields. A count of -1 writes the size
// of the matching list; any other value is written as the count field
// (for refused counts), followed by the entries listed.
struct Pce {
    // The defaults describe an element the parser accepts: profile 1, sampling index 4 and one
    // front channel pair. It takes 31 bits of fixed fields, three absent mixdown flags and 5 bits
    // for the front entry, 39 bits before the alignment, so tests can change one field and leave
    // the rest valid.
    uint32_t tag = 0;
    uint32_t profile = 1;
    uint32_t sampling_index = 4;
    std::vector<std::pair<uint32_t, uint32_t>> front = {{1, 0}}; // is_cpe, tag
    std::vector<std::pair<uint32_t, uint32_t>> side;
    std::vector<std::pair<uint32_t, uint32_t>> back;
    std::vector<uint32_t> lfe;
    std::vector<uint32_t> data;
    std::vector<std::pair<uint32_t, uint32_t>> cc; // is_ind_sw, tag
    // The data list has no override: its count field is 3 bits wide and the parser accepts each
    // value it can hold, 0 to 7.
    int front_count = -1, side_count = -1, back_count = -1, lfe_count = -1, cc_count = -1;
    bool mono = false, stereo = false, matrix = false;
    // Each value reaches the stream, and the expected record, only while its flag above is set.
    uint32_t mono_value = 0, stereo_value = 0, matrix_idx = 0, pseudo_surround = 0;
    std::vector<uint8_t> comment;
};

// A whole ADIF header by its fields, turned into bytes by build(). The element list must hold 1 to
// 16 entries, because its size less one goes into a 4-bit field: 16 elements are written as 15.
// The fullness paired with each element is written only for bitstream_type 0, the constant-rate
// form.
struct Adif {
    std::string id = "ADIF";
    bool copyright = false;
    std::string copyright_id = "(c)CoRite"; // 9 bytes
    uint32_t original_copy = 0, home = 0;
    uint32_t bitstream_type = 1;
    uint32_t bitrate = 0;
    std::vector<std::pair<uint32_t, Pce>> elements = {{0, Pce()}}; // fullness, element
};

// Zero is a real override, not a request for the list size; only negative values select the size.
uint32_t count_of(int override, size_t size)
{
    return override >= 0 ? static_cast<uint32_t>(override) : static_cast<uint32_t>(size);
}

// Writes one element in stream order: all counts first, then the mixdown fields, then the lists.
// The order matters because the refusal tests expect the parser to stop at a particular count,
// before any list is read.
void put_pce(bits::Writer &w, const Pce &p)
{
    w.put(p.tag, 4).put(p.profile, 2).put(p.sampling_index, 4);
    w.put(count_of(p.front_count, p.front.size()), 4);
    w.put(count_of(p.side_count, p.side.size()), 4);
    w.put(count_of(p.back_count, p.back.size()), 4);
    w.put(count_of(p.lfe_count, p.lfe.size()), 2);
    w.put(static_cast<uint32_t>(p.data.size()), 3);
    w.put(count_of(p.cc_count, p.cc.size()), 4);
    w.put(p.mono, 1);
    if (p.mono)
        w.put(p.mono_value, 4);
    w.put(p.stereo, 1);
    if (p.stereo)
        w.put(p.stereo_value, 4);
    w.put(p.matrix, 1);
    if (p.matrix)
        w.put(p.matrix_idx, 2).put(p.pseudo_surround, 1);
    for (auto &e : p.front)
        w.put(e.first, 1).put(e.second, 4);
    for (auto &e : p.side)
        w.put(e.first, 1).put(e.second, 4);
    for (auto &e : p.back)
        w.put(e.first, 1).put(e.second, 4);
    for (uint32_t t : p.lfe)
        w.put(t, 4);
    for (uint32_t t : p.data)
        w.put(t, 4);
    for (auto &e : p.cc)
        w.put(e.first, 1).put(e.second, 4);
    // The alignment counts from the start of the writer, not of the element, so the padding
    // depends on where the element begins. Alone, the default element's 39 bits are padded to 40;
    // behind a 63-bit header they end at bit 102 and are padded to 104.
    w.align();
    w.put(static_cast<uint32_t>(p.comment.size()), 8);
    for (uint8_t b : p.comment)
        w.byte(b);
}

std::vector<uint8_t> build(const Adif &h)
{
    bits::Writer w;
    w.text(h.id).put(h.copyright, 1);
    if (h.copyright)
        w.text(h.copyright_id);
    w.put(h.original_copy, 1).put(h.home, 1).put(h.bitstream_type, 1).put(h.bitrate, 23);
    w.put(static_cast<uint32_t>(h.elements.size() - 1), 4);
    for (auto &e : h.elements) {
        if (h.bitstream_type == 0)
            w.put(e.first, 20);
        put_pce(w, e.second);
    }
    // Adds nothing after an element, since each one ends with whole bytes behind its own
    // alignment.
    w.align();
    return w.bytes;
}

// The record as the core must see it, from the same description. The
// parser clears the array first, so every byte is defined.
PceRecord expected_record(const Pce &p, uint32_t fullness)
{
    PceRecord r;
    // The records are compared with memcmp, so list entries past a count and the values of absent
    // mixdowns must be zero here too. The comment text is deliberately not copied: the parser has
    // to skip it and leave the record's comment byte at zero.
    std::memset(&r, 0, sizeof r);
    r.element_instance_tag = static_cast<int32_t>(p.tag);
    r.profile = static_cast<int32_t>(p.profile);
    r.sample_rate_index = static_cast<int32_t>(p.sampling_index);
    auto pairs = [](ElementList &l, const std::vector<std::pair<uint32_t, uint32_t>> &v) {
        l.count = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            l.flag[i] = static_cast<int32_t>(v[i].first);
            l.tag[i] = static_cast<int32_t>(v[i].second);
        }
    };
    // LFE and data entries carry no flag bit in the stream, so their flag array stays zero.
    auto tags = [](ElementList &l, const std::vector<uint32_t> &v) {
        l.count = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            l.tag[i] = static_cast<int32_t>(v[i]);
    };
    pairs(r.front_elements, p.front);
    pairs(r.side_elements, p.side);
    pairs(r.back_elements, p.back);
    tags(r.lfe_elements, p.lfe);
    tags(r.data_elements, p.data);
    pairs(r.cc_elements, p.cc);
    r.mono_mixdown = {p.mono, p.mono ? static_cast<int32_t>(p.mono_value) : 0, 0};
    r.stereo_mixdown = {p.stereo, p.stereo ? static_cast<int32_t>(p.stereo_value) : 0, 0};
    r.matrix_mixdown = {p.matrix, p.matrix ? static_cast<int32_t>(p.matrix_idx) : 0,
                        p.matrix ? static_cast<int32_t>(p.pseudo_surround) : 0};
    // The caller passes 0 for a variable-rate header, which has no fullness field.
    r.buffer_fullness = static_cast<int32_t>(fullness);
    return r;
}

// The parser works on the records it is given, not on an instance: the
// fixture holds a reader, its counter, the stream parameters (as a fresh
// instance has them) and the host's memory callbacks. An instance is
// created all the same, so that the block counts include its two.
class AdifTest : public WrapTest {
protected:
    void SetUp() override
    {
        WrapTest::SetUp();
        ASSERT_NE(create(), nullptr);
        params_.channel_config = -1;
        params_.sample_rate_index = -1;
    }
    void TearDown() override
    {
        // The array belongs to the test once a header is accepted. It goes back before the base
        // class tears down, while the host memory bookkeeping is still in place.
        if (params_.pce_list != nullptr)
            ops_.Free(params_.pce_list);
        WrapTest::TearDown();
    }
    // Reader on an exact-size heap copy (a load past it shows under ASan),
    // counter zeroed, as stream set-up does.
    void start(const std::vector<uint8_t> &bytes)
    {
        // Replacing the copy frees the previous one, which leaves the reader pointing at released
        // memory until bs_readinit below. An empty input still gets a one-byte block, but the
        // reader is told its size is 0.
        range_.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), range_.get());
        bits_read_ = 0;
        bs_readinit(&reader_, range_.get(), static_cast<int32_t>(bytes.size()));
    }
    // Each call starts a new reader and counter but keeps params_, so a second accepted header in
    // the same test meets the array of the first.
    int32_t parse(const std::vector<uint8_t> &bytes)
    {
        start(bytes);
        return get_adif_header(&reader_, &bits_read_, &ops_, &params_);
    }
    std::unique_ptr<uint8_t[]> range_;
    BitReader reader_{};
    int32_t bits_read_ = 0;
    BlockParams params_{};
    MemoryOps ops_ = *hostmem::ops();
};

// A header whose single element is changed by edit. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
Adif one(void (*edit)(Pce &))
{
    Adif h;
    edit(h.elements[0].second);
    return h;
}

// Parses a table of valid headers and checks the bit count, the stream parameters, the single
// allocation and each record byte for byte. The cases share params_, so from the second on each
// one also replaces the array before it.
TEST_F(AdifTest, ReadsHeadersIntoOneRecordArray)
{
    Adif cbr;
    cbr.bitstream_type = 0;
    // Five different hex digits fill the 20-bit fullness, so a shifted or shortened read shows.
    cbr.elements[0].first = 0xABCDE;

    Adif copyright;
    copyright.copyright = true;
    copyright.bitrate = 0x7FFFFF;
    copyright.original_copy = copyright.home = 1;

    Adif sixteen;
    sixteen.bitstream_type = 0;
    sixteen.bitrate = 128000;
    sixteen.elements.clear();
    // Gives each element different lists within the accepted limits. For i = 7: sampling index 7,
    // three front entries {1, 8}, one back entry {1, 7}, one LFE tag 8 and fullness 28679. The
    // sampling index wraps at 12 because 12 and above are refused.
    for (uint32_t i = 0; i < 16; ++i) {
        Pce p;
        p.tag = i;
        p.sampling_index = i % 12;
        p.front.assign(i % 4, {i % 2, (i + 1) % 16});
        p.back.assign(i % 3, {1, i});
        p.lfe.assign(i % 2, 15 - i);
        sixteen.elements.push_back({i * 4097u, p});
    }

    const Adif seven_data = one([](Pce &p) { p.data = {1, 2, 3, 4, 5, 6, 7}; });
    const Adif comment = one([](Pce &p) { p.comment = {'a', 'b', 'c'}; });
    const Adif full = one([](Pce &p) {
        p.tag = 9;
        p.sampling_index = 11;
        p.front = {{0, 1}, {1, 2}, {0, 15}};
        p.back = {{1, 3}, {0, 4}};
        p.lfe = {6};
        p.data = {8, 9};
        p.mono = p.stereo = p.matrix = true;
        p.mono_value = 5;
        p.stereo_value = 10;
        p.matrix_idx = 3;
        p.pseudo_surround = 1;
    });

    // 5.1 with side surrounds: centre, front pair, side pair, LFE.
    const Adif side51 = one([](Pce &p) {
        p.front = {{0, 0}, {1, 0}};
        p.side = {{1, 1}};
        p.lfe = {0};
    });
    const Adif two_sides = one([](Pce &p) { p.side = {{1, 1}, {0, 2}}; });

    struct Case {
        const char *what;
        Adif header;
        // The exact count worked out by hand, or -1 where the comparison with the built length is
        // enough.
        int32_t bits_read;
    } cases[] = {
        {"14-byte variable-rate header", Adif(), 112},
        {"a side pair", side51, -1},
        {"two side elements", two_sides, -1},
        {"17-byte constant-rate header", cbr, 136},
        {"copyright id shifts the rest by 72 bits", copyright, 184},
        {"16 elements", sixteen, -1},
        {"seven data elements", seven_data, 144},
        {"three comment bytes are skipped", comment, 136},
        {"every accepted field used", full, -1},
    };
    for (const Case &c : cases) {
        const auto bytes = build(c.header);
        const size_t mallocs_before = hostmem::mallocs().size();
        // Odd values set beforehand show which fields the parser writes. protection_absent starts
        // at 1 because it must come back as 0; the others set here must survive.
        params_.channel_config = 2;
        params_.sample_rate_index = 3;
        params_.buffer_fullness = 77;
        params_.crc = 66;
        params_.payload_length = 55;
        params_.protection_absent = 1;

        ASSERT_EQ(parse(bytes), 1) << c.what;
        EXPECT_EQ(bits_read_, static_cast<int32_t>(bytes.size() * 8)) << c.what;
        if (c.bits_read >= 0) {
            EXPECT_EQ(bits_read_, c.bits_read) << c.what;
        }
        const BlockParams &bp = params_;
        const size_t n = c.header.elements.size();
        EXPECT_EQ(bp.pce_count, static_cast<int32_t>(n)) << c.what;
        EXPECT_EQ(bp.stream_flag, static_cast<int32_t>(c.header.bitstream_type)) << c.what;
        EXPECT_EQ(bp.bitrate, static_cast<int32_t>(c.header.bitrate)) << c.what;
        EXPECT_EQ(bp.protection_absent, 0) << c.what;
        EXPECT_EQ(bp.channel_config, 2) << c.what << ": left as it was";
        EXPECT_EQ(bp.sample_rate_index, 3) << c.what;
        EXPECT_EQ(bp.buffer_fullness, 77) << c.what;
        EXPECT_EQ(bp.crc, 66) << c.what;
        EXPECT_EQ(bp.payload_length, 55) << c.what;

        // One block for the whole array, recorded in pce_list.
        const auto mallocs = hostmem::mallocs();
        // The log of mallocs grows by exactly one although an earlier array may be present: the
        // new array is a fresh block, and the number of elements does not add allocations.
        ASSERT_EQ(mallocs.size(), mallocs_before + 1) << c.what;
        EXPECT_EQ(mallocs.back().size, n * sizeof(PceRecord)) << c.what;
        ASSERT_EQ(static_cast<void *>(bp.pce_list), mallocs.back().block) << c.what;
        for (size_t i = 0; i < n; ++i) {
            const auto &e = c.header.elements[i];
            const PceRecord want = expected_record(e.second, c.header.bitstream_type == 0 ? e.first : 0);
            EXPECT_EQ(std::memcmp(&want, &bp.pce_list[i], sizeof want), 0) << c.what << ", record " << i;
        }
    }
}

// Checks fixed byte offsets, because expected_record() uses the same struct as the parser and
// would not notice a moved member. A list is 132 bytes: a 4-byte count, then 16 flags and 16 tags
// of 4 bytes each. Front starts at 8, so its tags start at 8 + 4 + 64 = 76 and LFE, three lists
// later, at 8 + 3 * 132 = 404.
TEST_F(AdifTest, RecordBytesAreWhereTheCoreReadsThem)
{
    Adif h = one([](Pce &p) {
        p.tag = 0xA;
        p.sampling_index = 7;
        p.front = {{1, 0}, {0, 0xC}};
        p.lfe = {0xD};
        p.matrix = true;
        p.matrix_idx = 2;
        p.pseudo_surround = 1;
    });
    h.bitstream_type = 0;
    h.elements[0].first = 0x12345;
    ASSERT_EQ(parse(build(h)), 1);
    const uint8_t *r = reinterpret_cast<const uint8_t *>(params_.pce_list);
    // memcpy reads the word without aliasing the record as another type.
    auto word = [r](size_t offset) {
        int32_t v;
        std::memcpy(&v, r + offset, 4);
        return v;
    };
    EXPECT_EQ(word(0), 1);             // profile
    EXPECT_EQ(word(4), 7);             // sampling index
    EXPECT_EQ(word(8), 2);             // front count
    EXPECT_EQ(word(8 + 4), 1);         // front flag[0]
    EXPECT_EQ(word(8 + 68 + 4), 0xC);  // front tag[1]
    EXPECT_EQ(word(404), 1);           // LFE count
    EXPECT_EQ(word(404 + 68), 0xD);    // LFE tag[0]
    EXPECT_EQ(word(824), 1);           // matrix present
    EXPECT_EQ(word(828), 2);           // matrix_mixdown_idx
    EXPECT_EQ(word(832), 1);           // pseudo_surround
    EXPECT_EQ(r[836], 0);              // comment
    EXPECT_EQ(word(840), 0x12345);     // buffer fullness
    EXPECT_EQ(word(844), 0xA);         // element_instance_tag
}

// Each case breaks one field of a valid element, then checks it alone and inside headers, where
// the array already obtained has to be given back.
TEST_F(AdifTest, RefusedElementsFailTheHeaderAndKeepNothing)
{
    // The stop bits are running sums of the field widths: tag 4 and profile 2 give 6, sampling
    // index 10, front count 14, side 18, back 22, LFE 24. The coupling count comes after the 3-bit
    // data count, so it ends at 31.
    struct Case {
        const char *what;
        Adif header;
        int32_t stop_bit; // get_prog_config stops right after this many bits
    } cases[] = {
        {"profile 0", one([](Pce &p) { p.profile = 0; }), 6},
        {"profile 2", one([](Pce &p) { p.profile = 2; }), 6},
        {"profile 3", one([](Pce &p) { p.profile = 3; }), 6},
        {"sampling index 12", one([](Pce &p) { p.sampling_index = 12; }), 10},
        {"sampling index 15", one([](Pce &p) { p.sampling_index = 15; }), 10},
        {"4 front elements", one([](Pce &p) { p.front.assign(4, {0, 1}); }), 14},
        {"3 side elements", one([](Pce &p) { p.side.assign(3, {0, 1}); }), 18},
        {"3 back elements", one([](Pce &p) { p.back.assign(3, {0, 1}); }), 22},
        {"2 LFE elements", one([](Pce &p) { p.lfe = {1, 2}; }), 24},
        {"1 coupling element", one([](Pce &p) { p.cc = {{1, 1}}; }), 31},
    };
    for (const Case &c : cases) {
        // The element alone: reading stops at the refused field.
        bits::Writer w;
        put_pce(w, c.header.elements[0].second);
        PceRecord rec;
        std::memset(&rec, 0, sizeof rec);
        start(w.bytes);
        EXPECT_EQ(get_prog_config(&reader_, &bits_read_, &rec), -1) << c.what;
        EXPECT_EQ(bits_read_, c.stop_bit) << c.what;

        // In a header, as the first and as the second element.
        Adif second = c.header;
        // With a valid element in front, the refusal comes after one record has been filled, so
        // the clean-up is tested part of the way through the array.
        second.elements.insert(second.elements.begin(), {0, Pce()});
        // The cast gives both pointers the same type, which the braced list needs for its element
        // type to be deduced.
        for (const Adif *h : {&c.header, const_cast<const Adif *>(&second)}) {
            const BlockParams before = params_;
            const size_t live = hostmem::live_blocks();
            const size_t mallocs = hostmem::mallocs().size();
            EXPECT_EQ(parse(build(*h)), -1) << c.what;
            EXPECT_EQ(std::memcmp(&before, &params_, sizeof before), 0) << c.what;
            EXPECT_EQ(hostmem::live_blocks(), live) << c.what << ": the array was not returned";
            // One malloc is logged even though the header fails: the array is obtained before the
            // elements are read, and the live count above shows that it was freed.
            EXPECT_EQ(hostmem::mallocs().size(), mallocs + 1) << c.what;
        }
    }
}

// The identifier is checked first, so a wrong or incomplete one must cost no allocation and leave
// the parameters untouched, unlike a refused element.
TEST_F(AdifTest, RefusedBeforeAnyMemoryIsObtained)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"last identifier byte differs", [] { Adif h; h.id = "ADIG"; return build(h); }()},
        {"first identifier byte differs", [] { Adif h; h.id = "BDIF"; return build(h); }()},
        {"lower case", [] { Adif h; h.id = "adif"; return build(h); }()},
        {"empty range", {}},
        {"identifier cut short", {'A', 'D', 'I'}},
    };
    for (const Case &c : cases) {
        const BlockParams before = params_;
        const size_t mallocs = hostmem::mallocs().size();
        EXPECT_EQ(parse(c.bytes), -1) << c.what;
        EXPECT_EQ(hostmem::mallocs().size(), mallocs) << c.what;
        EXPECT_EQ(std::memcmp(&before, &params_, sizeof before), 0) << c.what;
    }
}

// The first element starts at bit 63, the last bit of byte 7. Keeping 4 or 8 bytes therefore
// leaves its profile as zero bits, which is refused. With 9 bytes the profile survives, and with
// 13 only the comment count, already zero, is lost; for these two the test accepts either result
// and checks the memory.
TEST_F(AdifTest, TruncatedHeaderReadsZerosAndIsRefused)
{
    auto bytes = build(Adif());
    // Cut inside the element: its fields read on through zero bits.
    for (size_t keep : {size_t(4), size_t(8), size_t(9), size_t(13)}) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + keep);
        const size_t live = hostmem::live_blocks();
        const int32_t r = parse(cut);
        EXPECT_EQ(hostmem::live_blocks(), live + (r == 1 ? 1 : 0)) << keep;
        if (keep <= 8) {
            EXPECT_EQ(r, -1) << keep << ": an element of zero bits fails at its profile";
        }
        // Without this, a later accepted cut would replace the array instead of adding one, and
        // the live count would not grow by the one block expected above.
        if (r == 1) {
            ops_.Free(params_.pce_list);
            params_.pce_list = nullptr;
        }
    }
}

// Headers of random fields, some beyond the limits, then cut short or with
// bits flipped, over exact-size ranges: every result is 1 or -1, nothing
// is kept on -1, and the work is bounded by the largest header (16
// elements of 20 + 92 bits of fields and lists, an alignment and 255
// comment bytes each).
TEST_F(AdifTest, DamagedHeadersAreReadSafely)
{
    // The fixed seed makes a failing round repeat in the same build; the failure messages carry
    // the round number.
    std::mt19937 rng(99);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    int accepted = 0, refused = 0;
    for (int round = 0; round < 1000; ++round) {
        Adif h;
        h.copyright = pick(4) == 0;
        h.bitstream_type = pick(2);
        h.bitrate = pick(1u << 23);
        h.elements.clear();
        const uint32_t n = 1 + pick(16);
        // Most fields stay within the limits and a few are pushed past them. About two elements in
        // three come out acceptable, so a header of n elements passes with a chance near 0.65 to
        // the power n: roughly one header in eight over 1 to 16 elements, before any damage.
        for (uint32_t i = 0; i < n; ++i) {
            Pce p;
            p.tag = pick(16);
            p.profile = pick(8) == 0 ? pick(4) : 1;
            p.sampling_index = pick(8) == 0 ? pick(16) : pick(12);
            p.front.assign(pick(10) == 0 ? 4 : pick(4), {pick(2), pick(16)});
            p.side.assign(pick(30) == 0 ? 1 : 0, {pick(2), pick(16)});
            p.back.assign(pick(10) == 0 ? 3 : pick(3), {pick(2), pick(16)});
            p.lfe.assign(pick(20) == 0 ? 2 : pick(2), pick(16));
            p.data.assign(pick(8), pick(16));
            p.cc.assign(pick(30) == 0 ? 1 : 0, {pick(2), pick(16)});
            p.mono = pick(2);
            p.stereo = pick(2);
            p.matrix = pick(2);
            p.comment.assign(pick(4) == 0 ? pick(256) : 0, 'x');
            h.elements.push_back({pick(1u << 20), p});
        }
        std::vector<uint8_t> bytes = build(h);
        // The new length may be anything from 0 to the full size, so some of these headers lose
        // everything and some lose nothing.
        if (pick(3) == 0)
            bytes.resize(pick(static_cast<uint32_t>(bytes.size()) + 1));
        if (pick(3) == 0 && !bytes.empty()) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t bit = pick(static_cast<uint32_t>(bytes.size()) * 8);
                // Bits are numbered from the most significant: bit 10 is mask 0x20 in byte 1. Two
                // of the three draws may hit the same bit and cancel out.
                bytes[bit / 8] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
            }
        }
        const size_t live = hostmem::live_blocks();
        // The array of the last accepted round is still held here. A refusal must leave it in
        // place, and an acceptance must free it.
        PceRecord *const old = params_.pce_list;
        const int32_t r = parse(bytes);
        ASSERT_TRUE(r == 1 || r == -1) << round;
        ASSERT_LE(bits_read_, 32 + 1 + 72 + 3 + 23 + 4 + 16 * (20 + 92 + 7 + 8 + 255 * 8) + 7);
        if (r == -1) {
            ++refused;
            EXPECT_EQ(hostmem::live_blocks(), live) << round;
            EXPECT_EQ(params_.pce_list, old) << round;
            continue;
        }
        ++accepted;
        // An accepted header ends with whole comment bytes behind an alignment, so the count is a
        // multiple of 8 even when the reader ran past the end of a shortened range.
        EXPECT_EQ(bits_read_ % 8, 0) << round;
        // The number of live blocks grows on the first acceptance alone; after that the new array
        // takes the place of the old.
        EXPECT_EQ(hostmem::live_blocks(), live + (old == nullptr ? 1 : 0)) << round;
        const BlockParams &bp = params_;
        ASSERT_GE(bp.pce_count, 1);
        ASSERT_LE(bp.pce_count, 16);
        // Damage can turn a field into any value, so the limits are checked on the parsed records
        // rather than against the description they came from.
        for (int32_t i = 0; i < bp.pce_count; ++i) {
            const PceRecord &rec = bp.pce_list[i];
            EXPECT_EQ(rec.profile, 1);
            EXPECT_LE(rec.sample_rate_index, 11);
            EXPECT_LE(rec.front_elements.count, 3);
            EXPECT_LE(rec.side_elements.count, 2);
            EXPECT_LE(rec.back_elements.count, 2);
            EXPECT_LE(rec.lfe_elements.count, 1);
            EXPECT_LE(rec.data_elements.count, 7);
            EXPECT_EQ(rec.cc_elements.count, 0);
        }
    }
    // Both paths must have been taken for the checks above to mean anything.
    EXPECT_GT(accepted, 50) << refused;
    // Guards against a generator so mild, or a parser so lax, that the refusal checks would hardly
    // run.
    EXPECT_GT(refused, 100) << accepted;
}

TEST_F(AdifTest, FailedMallocIsReportedAsNoMemory)
{
    const auto bytes = build(Adif());
    // Makes the very next malloc fail, counting from those already logged; that is the record
    // array, as the identifier is valid.
    hostmem::fail_from(static_cast<int>(hostmem::mallocs().size()) + 1);
    const BlockParams before = params_;
    const size_t live = hostmem::live_blocks();
    EXPECT_EQ(parse(bytes), AACD_ADIF_NO_MEMORY);
    EXPECT_EQ(std::memcmp(&before, &params_, sizeof before), 0);
    EXPECT_EQ(hostmem::live_blocks(), live);

    // With memory back, the same header reads.
    hostmem::fail_from(0);
    EXPECT_EQ(parse(bytes), 1);
    EXPECT_NE(params_.pce_list, nullptr);
}

// Parses two valid headers in a row without freeing in between, to show who releases the first
// array: the parser does, when it installs the second.
TEST_F(AdifTest, ASecondHeaderReplacesTheArray)
{
    ASSERT_EQ(parse(build(Adif())), 1);
    // Kept for its address alone, to be matched with the log of frees; the block is gone after the
    // second parse.
    PceRecord *first = params_.pce_list;
    Adif two;
    two.elements.push_back({0, Pce()});
    ASSERT_EQ(parse(build(two)), 1);
    EXPECT_EQ(params_.pce_count, 2);
    const auto frees = hostmem::frees();
    ASSERT_FALSE(frees.empty());
    EXPECT_EQ(frees.back().block, static_cast<void *>(first));
    EXPECT_EQ(hostmem::live_blocks(), 3u) << "instance, staging buffer and the new array";
    // The fixture returns the array; its leak check covers it.
}

// Calls the list reader directly with counts a header could never deliver. An entry takes 5 bits
// with a flag and 4 without: 3 * 5 = 15 and 7 * 4 = 28. A count of 40 stops at the 16 entries a
// list has room for, 16 * 5 = 80, and -3 reads nothing.
TEST_F(AdifTest, ElementListNeverRunsPastItsEntries)
{
    struct Case {
        int32_t count;
        int32_t with_flag;
        int32_t bits;
    } cases[] = {{0, 1, 0}, {3, 1, 15}, {7, 0, 28}, {16, 1, 80}, {40, 1, 80}, {-3, 1, 0}};
    for (const Case &c : cases) {
        PceRecord rec;
        // A fill other than zero shows both stray writes and a flag left unset: without flag bits,
        // the flag of each entry read must be written as 0.
        std::memset(&rec, 0x5A, sizeof rec);
        const PceRecord untouched = rec;
        rec.front_elements.count = c.count;
        // 128 one bits are more than the 80 a full list can take, so each flag read is 1 and each
        // tag 0xF, and the input never runs out.
        start(std::vector<uint8_t>(16, 0xFF));
        get_ele_list(&reader_, &bits_read_, &rec.front_elements, c.with_flag);
        EXPECT_EQ(bits_read_, c.bits) << c.count;
        const int32_t n = c.bits / (c.with_flag ? 5 : 4);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(rec.front_elements.flag[i], c.with_flag ? 1 : 0) << c.count;
            EXPECT_EQ(rec.front_elements.tag[i], 0xF) << c.count;
        }
        // Compares everything from the side list to the end of the record, which is where a front
        // list written past its 16 entries would land.
        EXPECT_EQ(std::memcmp(&rec.side_elements, &untouched.side_elements,
                              sizeof rec - offsetof(PceRecord, side_elements)), 0)
            << c.count << ": wrote past the list";
    }
}

}  // namespace
