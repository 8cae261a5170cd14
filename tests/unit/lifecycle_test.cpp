// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "stream_builder.h"
#include "wrap_test.h"
#include "wrap/lifecycle.h"

namespace {

using build::Bytes;
using testcore::Kind;

bool all_zero(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

TEST(QueryInterface, MapsEveryIdAndNullsTheRest)
{
    struct Row {
        uint32_t id;
        void *op;
    } rows[] = {
        {IFACE_VERSION_INFO, reinterpret_cast<void *>(&AACDecVersionInfo)},
        {IFACE_CREATE, reinterpret_cast<void *>(&AACDecCreate)},
        {IFACE_DELETE, reinterpret_cast<void *>(&AACDecDelete)},
        {IFACE_RESET, reinterpret_cast<void *>(&AACDecReset)},
        {IFACE_SET_PARAMETER, reinterpret_cast<void *>(&AACDecSetPara)},
        {IFACE_GET_PARAMETER, reinterpret_cast<void *>(&AACDecGetPara)},
        {IFACE_DECODE_FRAME, reinterpret_cast<void *>(&AACDecFrameDecode)},
        {IFACE_LAST_ERROR, reinterpret_cast<void *>(&AACDecLastErr)},
        {4, nullptr},
        {18, nullptr},
        {0xFFFFFFFFu, nullptr},
    };
    for (const Row &r : rows) {
        void *slot = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(UniACodecQueryInterface(r.id, &slot), STATUS_OK) << r.id;
        EXPECT_EQ(slot, r.op) << r.id;
    }
    EXPECT_EQ(UniACodecQueryInterface(0, nullptr), STATUS_BAD_PARAMETER);
}

TEST(QueryInterface, VersionTextIsFixed)
{
    const char *v = AACDecVersionInfo();
    EXPECT_STREQ(v, "AAC decoder Wrapper  build on Jul 25 2022 15:45:05");
    EXPECT_EQ(std::strlen(v), 50u);
    EXPECT_EQ(AACDecVersionInfo(), v);
}

using Lifecycle = WrapTest;

// Creates an instance with standard output pointed at `fd` and returns what
// arrived at `reader` (the other end of fd).
std::string create_with_stdout(DecoderInstance **inst, int fd, int reader)
{
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    EXPECT_GE(saved, 0);
    EXPECT_EQ(dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
    *inst = AACDecCreate(hostmem::ops());
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string got;
    char buf[256];
    pollfd p{reader, POLLIN, 0};
    while (poll(&p, 1, 100) == 1 && (p.revents & POLLIN) != 0) {
        const ssize_t n = read(reader, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// The creation line is for a person at a terminal; on a pipe standard
// output carries the host's data and receives nothing.
TEST_F(Lifecycle, CreationLineGoesToATerminalOnly)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    DecoderInstance *on_pipe = nullptr;
    EXPECT_EQ(create_with_stdout(&on_pipe, pipe_fds[1], pipe_fds[0]), "");
    ASSERT_NE(on_pipe, nullptr);
    EXPECT_EQ(AACDecDelete(on_pipe), STATUS_OK);
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw); // no line-feed translation: the bytes arrive as written
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    testcore::reset();
    DecoderInstance *on_tty = nullptr;
    EXPECT_EQ(create_with_stdout(&on_tty, terminal, master),
              "\x1b[1;33mCODEC: Test AAC core 1.0.\n\x1b[0m");
    ASSERT_NE(on_tty, nullptr);
    EXPECT_EQ(testcore::calls_of(Kind::Version).size(), 1u);
    EXPECT_EQ(AACDecDelete(on_tty), STATUS_OK);
    close(terminal);
    close(master);
}

// What a host finds on an instance it has set nothing on, and what the
// first frame of an ADTS stream then brings: the defaults at work.
TEST_F(Lifecycle, FreshInstanceDecodesWithTheDefaults)
{
    // The callbacks are copied at creation: the host's record may go.
    MemoryOps ops = *hostmem::ops();
    inst_ = AACDecCreate(&ops);
    std::memset(&ops, 0, sizeof ops);
    DecoderInstance *inst = inst_;
    ASSERT_NE(inst, nullptr);

    // Exactly two blocks: the record, then the staging buffer.
    auto m = hostmem::mallocs();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].size, sizeof(DecoderInstance));
    EXPECT_EQ(m[0].block, inst);
    EXPECT_EQ(m[1].size, 18432u);
    EXPECT_EQ(testcore::calls_of(Kind::Version).size(), 1u);
    EXPECT_TRUE(testcore::calls_of(Kind::Query).empty());
    EXPECT_TRUE(all_zero(inst->staging.buffer, 18432)) << "no host sees it; zeroed all the same";

    EXPECT_EQ(hostview::sample_rate(inst), 44100u);
    EXPECT_EQ(hostview::channels(inst), 2u);
    EXPECT_EQ(hostview::output_depth(inst), 16u);
    EXPECT_EQ(hostview::bitrate(inst), 0u);
    EXPECT_EQ(hostview::consumed(inst), 0u);
    EXPECT_EQ(hostview::u32(inst, PARAM_OUTPUT_BUFFER_SIZE), 24576u);
    EXPECT_EQ(hostview::codec_name(inst), "AAC decoder");
    EXPECT_EQ(hostview::last_error(inst), "AACD_ERROR_NO_ERROR");
    const OutputFormat none = hostview::output_format(inst);
    EXPECT_TRUE(all_zero(&none, sizeof none)) << "nothing announced before a frame";

    // Automatic detection and unframed input: whole buffers are taken, and
    // nothing is decoded until 4608 bytes are staged; each frame is then
    // decoded in turn, the first announcing 16-bit interleaved PCM at the
    // frame's own format.
    Bytes stream;
    for (int i = 0; i < 72; ++i) {
        build::Adts h;
        h.frame_length = 64;
        build::append(stream, build::adts_header(h));
        build::append(stream, Bytes(57, 0x42));
    }
    ASSERT_EQ(stream.size(), 4608u);
    testcore::script().default_frame.bits_consumed = 57 * 8;  // the payload
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t offset = 0, pcm_bytes = 0;
    EXPECT_EQ(AACDecFrameDecode(inst, stream.data(), 4607, &offset, &out, &pcm_bytes),
              STATUS_NEED_MORE_DATA);
    EXPECT_EQ(offset, 4607u);
    EXPECT_EQ(pcm_bytes, 0u);
    EXPECT_TRUE(testcore::calls_of(Kind::Decode).empty());
    offset = 0;
    ASSERT_EQ(AACDecFrameDecode(inst, stream.data() + 4607, 1, &offset, &out, &pcm_bytes),
              STATUS_FORMAT_CHANGED);
    EXPECT_EQ(offset, 1u);
    EXPECT_EQ(hostview::consumed(inst), 64u) << "one frame decoded";
    EXPECT_EQ(pcm_bytes, 1024u * 2 * 2);
    const OutputFormat f = hostview::output_format(inst);
    EXPECT_EQ(f.sample_rate, 44100u);
    EXPECT_EQ(f.width, 16u);
    EXPECT_EQ(f.depth, 16u);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.interleave, 1u);
    EXPECT_EQ(f.layout_from_table, 0u);
    EXPECT_EQ(AACDecFrameDecode(inst, nullptr, 0, &offset, &out, &pcm_bytes), STATUS_OK)
        << "the second frame keeps the format";
    EXPECT_EQ(pcm_bytes, 1024u * 2 * 2);

    // The core found its region zeroed at its first call, was initialised
    // for 16-bit samples, and saw the stream parameters undetermined until
    // the ADTS header stated them.
    const auto queries = testcore::calls_of(Kind::Query);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(all_zero(queries[0].config_bytes.data(), queries[0].config_bytes.size()));
    const auto inits = testcore::calls_of(Kind::Init);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].output_bits, 16);
    ASSERT_TRUE(inits[0].has_params);
    BlockParams rest = inits[0].params;
    EXPECT_EQ(rest.channel_config, -1);
    EXPECT_EQ(rest.sample_rate_index, -1);
    rest.channel_config = rest.sample_rate_index = 0;
    EXPECT_TRUE(all_zero(&rest, sizeof rest));
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[0].params.channel_config, 2);
    EXPECT_EQ(decodes[0].params.sample_rate_index, 4);
    EXPECT_EQ(hostmem::mallocs().size(), 4u) << "the core's two blocks, nothing more";

    // What no host can see: the stored-only setting, and the record's
    // buffers zeroed at creation.
    EXPECT_EQ(inst->aux_setting, 1u);
    EXPECT_EQ(inst->mem_ops_ptr, &inst->mem_ops);
    EXPECT_TRUE(all_zero(inst->name_text + 12, sizeof inst->name_text - 12));
}

TEST_F(Lifecycle, CreateFailsCleanlyWhenMemoryRunsOut)
{
    struct Case {
        int fail_at;
        size_t mallocs;
        size_t frees;
    } cases[] = {{1, 1, 0}, {2, 2, 1}};
    for (const Case &c : cases) {
        hostmem::reset(c.fail_at);
        testcore::reset();
        EXPECT_EQ(AACDecCreate(hostmem::ops()), nullptr);
        auto m = hostmem::mallocs();
        ASSERT_EQ(m.size(), c.mallocs);
        EXPECT_EQ(m[0].size, sizeof(DecoderInstance));
        if (c.mallocs == 2) {
            EXPECT_EQ(m[1].size, 18432u);
        }
        auto f = hostmem::frees();
        ASSERT_EQ(f.size(), c.frees);
        if (c.frees == 1) {
            EXPECT_EQ(f[0].block, m[0].block) << "the record is returned";
        }
    }
    EXPECT_EQ(AACDecCreate(nullptr), nullptr);
    MemoryOps no_malloc = *hostmem::ops();
    no_malloc.Malloc = nullptr;
    MemoryOps no_free = *hostmem::ops();
    no_free.Free = nullptr;
    for (const MemoryOps *ops : {&no_malloc, &no_free}) {
        const size_t before = hostmem::mallocs().size();
        EXPECT_EQ(AACDecCreate(ops), nullptr);
        EXPECT_EQ(hostmem::mallocs().size(), before) << "nothing is obtained";
    }
}

// One decode call as a host makes it, into a buffer of the host's; a null
// `in` drains.
StatusCode decode(DecoderInstance *inst, const Bytes *in, uint32_t *offset, uint32_t *pcm_bytes = nullptr)
{
    static thread_local std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE);
    uint8_t *out = pcm.data();
    uint32_t n = 0, unused = 0;
    return AACDecFrameDecode(inst, in != nullptr ? in->data() : nullptr,
                             in != nullptr ? static_cast<uint32_t>(in->size()) : 0,
                             offset != nullptr ? offset : &unused, &out, pcm_bytes != nullptr ? pcm_bytes : &n);
}

// The first host block of `size` bytes obtained, or null.
void *block_of(uint64_t size)
{
    for (const hostmem::Event &e : hostmem::mallocs())
        if (e.size == size)
            return e.block;
    return nullptr;
}

TEST_F(Lifecycle, DeleteOfAnUnusedInstanceReturnsTwoBlocksInOrder)
{
    DecoderInstance *inst = create();
    ASSERT_NE(inst, nullptr);
    void *staging = hostmem::mallocs()[1].block;
    destroy();
    auto f = hostmem::frees();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].block, staging);
    EXPECT_EQ(f[1].block, inst);
    EXPECT_EQ(AACDecDelete(nullptr), STATUS_BAD_PARAMETER);
}

// An instance that has come to own every kind of block: codec data it
// captured, the program config records of an ADIF header, and the core's
// blocks with a zero-size entry between them.
TEST_F(Lifecycle, DeleteReturnsEveryOwnedBlockInTheFixedOrder)
{
    testcore::script().mem_request_count = 4;
    const int32_t sizes[4] = {16, 0, 32, 8};
    std::copy(sizes, sizes + 4, testcore::script().sizes);
    DecoderInstance *inst = create();
    ASSERT_NE(inst, nullptr);
    CodecData announced{2, {}, nullptr};
    ASSERT_EQ(AACDecSetPara(inst, PARAM_CODEC_DATA, &announced), STATUS_OK);
    const Bytes asc = {0x12, 0x10};
    uint32_t off = 0;
    ASSERT_EQ(decode(inst, &asc, &off), STATUS_OK);
    ASSERT_EQ(off, 2u) << "the codec data is captured";
    Bytes adif = build::adif_header(128000);
    build::append(adif, Bytes(30, 0x21));
    off = 0;
    EXPECT_EQ(decode(inst, &adif, &off), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(decode(inst, nullptr, nullptr), STATUS_FORMAT_CHANGED);
    ASSERT_EQ(testcore::calls_of(Kind::Decode).size(), 1u);
    ASSERT_EQ(testcore::calls_of(Kind::Decode)[0].pces.size(), 1u) << "the ADIF header's record";

    void *staging = hostmem::mallocs()[1].block;
    void *captured = block_of(2);
    void *pce = block_of(sizeof(PceRecord));
    void *b0 = block_of(16), *b2 = block_of(32), *b3 = block_of(8);
    for (void *b : {captured, pce, b0, b2, b3})
        ASSERT_NE(b, nullptr);
    EXPECT_EQ(hostmem::live_blocks(), 7u);
    const size_t before = hostmem::frees().size();
    const size_t calls = testcore::calls().size();
    destroy();
    auto f = hostmem::frees();
    ASSERT_EQ(f.size() - before, 7u);
    void *expected[] = {staging, pce, captured, b0, b2, b3, inst};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(f[before + i].block, expected[i]) << i;
    EXPECT_EQ(testcore::calls().size(), calls) << "delete does not call the core";
}

TEST_F(Lifecycle, DeleteNeverReturnsTheHostsCodecData)
{
    DecoderInstance *inst = create();
    static const uint8_t asc[2] = {0x12, 0x10};
    CodecData cd{2, {}, asc};
    ASSERT_EQ(AACDecSetPara(inst, PARAM_CODEC_DATA, &cd), STATUS_OK);
    destroy();
    EXPECT_EQ(hostmem::frees().size(), 2u);
}

// Before the core is set up a reset drops what is staged and keeps the
// host's settings: the stream after it starts afresh.
TEST_F(Lifecycle, ResetBeforeInitialisationOnlyEmptiesTheStagingBuffer)
{
    DecoderInstance *inst = create();
    uint32_t rate = 22050;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_SAMPLE_RATE, &rate), STATUS_OK);
    uint32_t raw = STREAM_FORMAT_RAW;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &raw), STATUS_OK);
    const Bytes old(20, 0x55);
    uint32_t off = 0;
    ASSERT_EQ(decode(inst, &old, &off), STATUS_NEED_MORE_DATA);
    ASSERT_EQ(off, 20u);
    ASSERT_EQ(testcore::calls().size(), 1u) << "only the version call of create";
    EXPECT_EQ(AACDecReset(inst), STATUS_OK);
    EXPECT_EQ(testcore::calls().size(), 1u) << "a reset before set-up calls no core";
    EXPECT_EQ(hostview::sample_rate(inst), 22050u);
    EXPECT_EQ(decode(inst, nullptr, nullptr), STATUS_END_OF_STREAM) << "nothing left staged";

    const Bytes fresh(30, 0x66);
    off = 0;
    ASSERT_EQ(decode(inst, &fresh, &off), STATUS_NEED_MORE_DATA);
    EXPECT_EQ(decode(inst, nullptr, nullptr), STATUS_FORMAT_CHANGED);
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0].bytes, fresh) << "no byte from before the reset";
    EXPECT_EQ(decodes[0].params.sample_rate_index, 7) << "22050 Hz, the host's rate";
}

// After set-up a reset zeroes the core's blocks in place and initialises
// the core again; the stream's kind and parameters stay, so the next
// frame goes to the core without a new detection.
TEST_F(Lifecycle, ResetAfterInitialisationZeroesBlocksAndReinitialisesTheCore)
{
    testcore::script().mem_request_count = 3;
    const int32_t sizes[3] = {16, 0, 8};
    std::copy(sizes, sizes + 3, testcore::script().sizes);
    // The core leaves state in its blocks with every frame.
    testcore::script().decode = [](CoreConfig *config, DecodeInfo *info, int32_t *, const uint8_t *,
                                   uint32_t length) {
        for (uint32_t i = 0; i < config->mem_request_count && i < AACD_MAX_MEM_REQUESTS; ++i)
            if (config->mem_requests[i].base != nullptr)
                std::memset(config->mem_requests[i].base, 0x77, static_cast<size_t>(config->mem_requests[i].size));
        info->sample_rate = 44100;
        info->channels = 2;
        info->frame_samples = 1024;
        info->bits_consumed = length * 8;
        return 0;
    };
    DecoderInstance *inst = create();
    uint32_t v = STREAM_FORMAT_ADTS;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &v), STATUS_OK);
    v = 1;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_FRAMED_INPUT, &v), STATUS_OK);
    build::Adts h;
    h.frame_length = 40;
    Bytes frame = build::adts_header(h);
    build::append(frame, Bytes(33, 0x42));
    uint32_t off = 0;
    ASSERT_EQ(decode(inst, &frame, &off), STATUS_FORMAT_CHANGED);
    const uint8_t *block0 = static_cast<const uint8_t *>(block_of(16));
    const uint8_t *block1 = static_cast<const uint8_t *>(block_of(8));
    ASSERT_TRUE(block0 != nullptr && block1 != nullptr);
    ASSERT_EQ(block0[0], 0x77);
    const size_t events = hostmem::events().size();

    EXPECT_EQ(AACDecReset(inst), STATUS_OK);
    EXPECT_TRUE(all_zero(block0, 16));
    EXPECT_TRUE(all_zero(block1, 8));
    EXPECT_EQ(testcore::calls_of(Kind::Init).size(), 2u);
    EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u);
    EXPECT_EQ(hostmem::events().size(), events) << "no Malloc or Free";
    off = 0;
    EXPECT_EQ(decode(inst, &frame, &off), STATUS_OK) << "the format is the one announced";
    const auto decodes = testcore::calls_of(Kind::Decode);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].adts_header_flag, 1u) << "still ADTS";
    EXPECT_EQ(decodes[1].bytes, Bytes(33, 0x42)) << "the payload, after its header";
    EXPECT_EQ(decodes[1].params.channel_config, 2);
    EXPECT_EQ(decodes[1].params.sample_rate_index, 4);
    EXPECT_EQ(testcore::calls_of(Kind::Init).size(), 2u);

    // A failing re-initialisation is reported and named; the instance
    // stays set up.
    testcore::script().init_result = 51;
    EXPECT_EQ(AACDecReset(inst), STATUS_INIT_ERROR);
    EXPECT_EQ(hostview::last_error(inst), "AACD_ERROR_INIT");
    EXPECT_EQ(inst->initialized, 1u);
    EXPECT_EQ(testcore::calls_of(Kind::Query).size(), 1u);
    EXPECT_EQ(AACDecReset(nullptr), STATUS_BAD_PARAMETER);
}

// A core that writes a request count beyond its table: a reset and the
// delete stay inside the eight entries (the bytes past them are
// output_bits and the core's own).
TEST_F(Lifecycle, CoreRequestCountBeyondTheTableIsNeverFollowed)
{
    testcore::script().decode = [](CoreConfig *config, DecodeInfo *info, int32_t *, const uint8_t *,
                                   uint32_t length) {
        config->mem_request_count = 1000;
        config->output_bits = 0xFF;
        info->sample_rate = 44100;
        info->channels = 2;
        info->frame_samples = 1024;
        info->bits_consumed = length * 8;
        return 0;
    };
    DecoderInstance *inst = create();
    uint32_t v = STREAM_FORMAT_RAW;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_STREAM_FORMAT, &v), STATUS_OK);
    v = 1;
    ASSERT_EQ(AACDecSetPara(inst, PARAM_FRAMED_INPUT, &v), STATUS_OK);
    const Bytes frame(100, 0x11);
    uint32_t off = 0;
    ASSERT_EQ(decode(inst, &frame, &off), STATUS_FORMAT_CHANGED);
    EXPECT_EQ(AACDecReset(inst), STATUS_OK);
    const auto inits = testcore::calls_of(Kind::Init);
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[1].output_bits, 0xFF) << "the byte after the table is left alone";
    destroy();
    EXPECT_EQ(hostmem::live_blocks(), 0u) << "the core's two blocks are returned";
}

}  // namespace
