// SPDX-License-Identifier: GPL-2.0-or-later
// The library over the stand-in core on the fixtures, as a host drives it:
// a refusal for the host's channel tables changes nothing of the decoded
// audio; a reset in the middle of a leading ID3v2 tag leaves the bytes
// after the seek to the stream; a tiny first buffer of framed input does
// not spoil the stream. Each decode is compared with a clean decode of the
// same input, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aacd_host.h"
#include "core_harness.h"
#include "decode_all.h"
#include "test_instance.h"

using harness::fixture;
using harness::read_file;

namespace {

// An instance over the logging host memory; once the last one is deleted
// every block must be free again.
struct Decoder : testinst::Instance {
    ~Decoder()
    {
        close();
        EXPECT_TRUE(testinst::all_returned()) << hostmem::live_blocks() << " blocks left over at delete";
    }
    void set(uint32_t id, uint32_t v) { EXPECT_EQ(Instance::set(id, v), STATUS_OK); }
};

// What a host collects: the PCM and how the calls went.
struct Decoded {
    std::vector<uint8_t> pcm;
    uint32_t frames = 0;       // calls that delivered PCM
    uint32_t failed = 0;       // calls that reported a failed frame (bytes consumed)
    uint32_t refusals = 0;     // channel-table refusals met
    uint32_t last_rate = 0;
    uint32_t last_channels = 0;
};

ChannelTables tables_of(uint32_t count)
{
    ChannelTables t{};
    t.count = count;  // no layouts: the core's order, as without tables
    return t;
}

// One host's way through the calls. With `refuse`, tables reaching one
// channel are set before every call, and tables reaching eight once that
// call is refused: a refusal and its fix at every frame of more than one
// channel.
struct Host {
    Decoder &d;
    bool refuse;
    Decoded out;
    bool retrying = false;
    explicit Host(Decoder &decoder, bool refuse_every_frame = false) : d(decoder), refuse(refuse_every_frame)
    {
        set_tables(1);
    }

    void set_tables(uint32_t count)
    {
        if (!refuse)
            return;
        ChannelTables t = tables_of(count);
        EXPECT_EQ(AACDecSetPara(d.inst, PARAM_CHANNEL_TABLES, &t), STATUS_OK);
    }

    // What the host makes of one call. A refusal for the tables consumes
    // nothing of the frame and delivers nothing; the call may have taken
    // input, and the one that starts the stream counts what it set up with
    // (a tag, bytes before the first sync, an ADIF header). The host fixes
    // its tables and calls again; after that call the short tables are set
    // for the next one.
    decodeall::Then seen(const decodeall::Call &c)
    {
        if (c.status == STATUS_STREAM_ERROR && c.pcm_bytes == 0 && refuse && !retrying) {
            out.refusals += c.consumed == 0 ? 1 : 0;
            set_tables(8);
            retrying = true;
            return decodeall::Then::call_again;
        }
        retrying = false;
        set_tables(1);
        if (c.pcm_bytes != 0) {
            out.pcm.insert(out.pcm.end(), c.pcm, c.pcm + c.pcm_bytes);
            ++out.frames;
            AACDecGetPara(d.inst, PARAM_SAMPLE_RATE, &out.last_rate);
            AACDecGetPara(d.inst, PARAM_CHANNELS, &out.last_channels);
        }
        if ((c.status == STATUS_STREAM_ERROR || c.status == STATUS_BAD_PARAMETER ||
             c.status == STATUS_UNSUPPORTED_PROFILE) &&
            c.consumed != 0)
            ++out.failed;
        return decodeall::Then::go_on;
    }

    // One call as the host makes it, with its retry after a refusal.
    StatusCode call(const uint8_t *in, uint32_t length, uint32_t *offset)
    {
        std::vector<uint8_t> buffer(AACD_OUTPUT_BUFFER_SIZE);
        StatusCode st = STATUS_OK;
        auto on_call = [&](const decodeall::Call &c) {
            st = c.status;
            return seen(c);
        };
        while (decodeall::call(d.inst, in, length, offset, buffer, on_call) == decodeall::Then::call_again) {
        }
        return st;
    }

    // Unframed: buffers of `chunk` bytes, each called until taken, then the drain.
    void unframed(const std::vector<uint8_t> &stream, uint32_t chunk)
    {
        decodeall::run(d.inst, decodeall::cut(stream, chunk), [&](const decodeall::Call &c) { return seen(c); });
    }

    // Framed: one buffer per piece, called until what it brought is
    // consumed (a refused call's count aside), then the drain.
    void framed(const std::vector<std::vector<uint8_t>> &pieces)
    {
        uint32_t sum = 0, before = 0;
        const uint8_t *piece = nullptr;
        decodeall::run(d.inst, pieces, [&](const decodeall::Call &c) {
            if (c.draining)
                return seen(c);
            if (c.input != piece) {
                piece = c.input;
                sum = 0;
            }
            if (!retrying)
                before = c.offset_before;
            const decodeall::Then then = seen(c);
            if (then == decodeall::Then::call_again)
                return then;
            sum += c.consumed;
            if (c.offset == before && c.consumed == 0 && c.status != STATUS_OK && c.status != STATUS_FORMAT_CHANGED)
                return decodeall::Then::leave;
            return c.offset < c.length || sum < c.length ? decodeall::Then::call_again : decodeall::Then::go_on;
        });
    }

    void drain() { decodeall::run(d.inst, {}, [&](const decodeall::Call &c) { return seen(c); }); }
};

// Names of the fixtures ending in suffix.
std::vector<std::string> fixtures_ending(const char *suffix)
{
    std::vector<std::string> names;
    for (const std::string &path : testfiles::in_dir(testfiles::fixture_dir(), suffix))
        names.push_back(path.substr(path.rfind('/') + 1));
    return names;
}

// The ADTS frames of a file, whole, one per piece.
std::vector<std::vector<uint8_t>> adts_frames(const std::vector<uint8_t> &file)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i + 7 <= file.size();) {
        const size_t len = ((file[i + 3] & 3u) << 11) | (file[i + 4] << 3) | (file[i + 5] >> 5);
        if (len < 7 || i + len > file.size())
            break;
        frames.emplace_back(file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(i + len));
        i += len;
    }
    return frames;
}

// Every fixture the library takes by itself (ADTS, ADIF, raw frames with
// their codec data), decoded cleanly and with a channel-table refusal and
// its fix at every frame: the same PCM, byte for byte, and no frame lost.
TEST(WrapOverCore, ChannelTableRefusalAtEveryFrameChangesNoSample)
{
    uint32_t refused_streams = 0, streams = 0;
    auto compare = [&](const std::string &what, const std::function<void(Host &)> &decode) {
        Decoder clean_d, hostile_d;
        ChannelTables full = tables_of(8);
        ASSERT_EQ(AACDecSetPara(clean_d.inst, PARAM_CHANNEL_TABLES, &full), STATUS_OK);
        Host clean(clean_d), hostile(hostile_d, true);
        decode(clean);
        decode(hostile);
        EXPECT_EQ(hostile.out.frames, clean.out.frames) << what;
        EXPECT_TRUE(hostile.out.pcm == clean.out.pcm) << what << ": the PCM differs";
        streams += clean.out.frames != 0 ? 1 : 0;
        if (clean.out.last_channels > 1) {
            // A stream of two or more channels meets a refusal on every frame
            // (the first one of an ADIF stream comes with its header's bytes).
            EXPECT_GE(hostile.out.refusals + 1, clean.out.frames) << what;
            ++refused_streams;
        }
    };
    for (const std::string &name : fixtures_ending(".aac")) {
        const std::vector<uint8_t> file = read_file(fixture(name));
        compare(name, [&](Host &h) { h.unframed(file, 1000); });
        const auto frames = adts_frames(file);
        if (frames.empty())
            continue;  // a tag in front: unframed only
        compare(name + " (framed)", [&](Host &h) {
            h.d.set(PARAM_FRAMED_INPUT, 1);
            h.framed(frames);
        });
    }
    for (const std::string &name : fixtures_ending(".adif")) {
        const std::vector<uint8_t> file = read_file(fixture(name));
        compare(name, [&](Host &h) { h.unframed(file, 1000); });
    }
    // Raw frames with their AudioSpecificConfig (HE-AAC, explicit SBR).
    const testfiles::RawFrames raw = testfiles::raw_frames("stereo_44100.raw");
    const std::vector<uint8_t> &asc = raw.asc;
    const std::vector<std::vector<uint8_t>> &raw_frames = raw.frames;
    ASSERT_FALSE(raw_frames.empty());
    compare("stereo_44100.raw", [&](Host &h) {
        CodecData cd{static_cast<uint32_t>(asc.size()), {}, asc.data()};
        ASSERT_EQ(AACDecSetPara(h.d.inst, PARAM_CODEC_DATA, &cd), STATUS_OK);
        h.d.set(PARAM_FRAMED_INPUT, 1);
        h.framed(raw_frames);
    });
    // Main profile and 7.1 (whose frames do not fit the output) decode nothing.
    EXPECT_GE(streams, 60u);
    EXPECT_GE(refused_streams, 45u) << "most fixtures have two or more channels";
}

// An ID3v2 tag header claiming `size` bytes, then `size` bytes of it.
std::vector<uint8_t> id3_tag(uint32_t size)
{
    std::vector<uint8_t> t = {'I', 'D', '3', 4, 0, 0,
                              static_cast<uint8_t>((size >> 21) & 0x7F), static_cast<uint8_t>((size >> 14) & 0x7F),
                              static_cast<uint8_t>((size >> 7) & 0x7F), static_cast<uint8_t>(size & 0x7F)};
    t.resize(10 + size, 0x55);
    return t;
}

// A seek right after opening a file with a long tag (cover art): the host
// resets while the tag is being skipped and feeds from the first frame on.
// Everything after the seek decodes, as from a fresh decoder.
TEST(WrapOverCore, ResetDuringALeadingTagDecodesWhatFollowsTheSeek)
{
    const std::vector<uint8_t> audio = read_file(fixture("stereo_44100.aac"));
    std::vector<uint8_t> file = id3_tag(50000);
    const size_t audio_at = file.size();
    file.insert(file.end(), audio.begin(), audio.end());

    Decoder fresh_d;
    Host fresh(fresh_d);
    fresh.unframed(audio, 4096);

    for (uint32_t before_reset : {20000u, 4608u, 9u, 0u}) {
        Decoder d;
        Host h(d);
        uint32_t off = 0;
        for (int guard = 0; off < before_reset && guard < 1000; ++guard)
            h.call(file.data(), before_reset, &off);
        ASSERT_EQ(AACDecReset(d.inst), STATUS_OK);
        std::vector<uint8_t> rest(file.begin() + static_cast<long>(audio_at), file.end());
        h.unframed(rest, 4096);
        EXPECT_EQ(h.out.frames, fresh.out.frames) << before_reset;
        EXPECT_TRUE(h.out.pcm == fresh.out.pcm) << before_reset;
    }
}

// Framed input whose first buffer is four bytes or fewer. ADTS frames
// behind four zero bytes, set as ADTS or detected: every frame decodes as
// in a clean decode. Raw frames that open with a 4-byte frame of silence
// (as an encoder writes them), described by rate and channels or by codec
// data: the silent frame and every frame after it decode.
TEST(WrapOverCore, TinyFirstBufferOfFramedInput)
{
    const std::vector<std::vector<uint8_t>> frames = adts_frames(read_file(fixture("stereo_44100.aac")));
    Decoder clean_d;
    Host clean(clean_d);
    clean_d.set(PARAM_FRAMED_INPUT, 1);
    clean.framed(frames);
    ASSERT_EQ(clean.out.frames, frames.size());
    for (uint32_t format : {STREAM_FORMAT_ADTS, STREAM_FORMAT_AUTO}) {
        Decoder d;
        Host h(d);
        d.set(PARAM_FRAMED_INPUT, 1);
        d.set(PARAM_STREAM_FORMAT, format);
        std::vector<std::vector<uint8_t>> pieces = {std::vector<uint8_t>(4, 0)};
        pieces.insert(pieces.end(), frames.begin(), frames.end());
        h.framed(pieces);
        EXPECT_EQ(h.out.frames, clean.out.frames) << format;
        EXPECT_TRUE(h.out.pcm == clean.out.pcm) << format;
    }

    // A silent mono frame: one single channel element without spectral
    // data, then the end element: 32 bits.
    const std::vector<uint8_t> silent = {0x01, 0x18, 0x20, 0x07};
    std::vector<std::vector<uint8_t>> raw = {silent};
    for (const auto &f : adts_frames(read_file(fixture("mono_48000.aac"))))
        raw.emplace_back(f.begin() + 7, f.end());  // the payloads (no CRC)
    static const uint8_t asc[2] = {0x11, 0x88};  // LC, 48000 Hz, one channel
    for (int by_codec_data = 0; by_codec_data < 2; ++by_codec_data) {
        Decoder d;
        Host h(d);
        d.set(PARAM_FRAMED_INPUT, 1);
        if (by_codec_data != 0) {
            CodecData cd{2, {}, asc};
            ASSERT_EQ(AACDecSetPara(d.inst, PARAM_CODEC_DATA, &cd), STATUS_OK);
        } else {
            d.set(PARAM_STREAM_FORMAT, STREAM_FORMAT_RAW);
            d.set(PARAM_SAMPLE_RATE, 48000);
            d.set(PARAM_CHANNELS, 1);
        }
        h.framed(raw);
        EXPECT_EQ(h.out.failed, 0u) << by_codec_data;
        EXPECT_EQ(h.out.frames, raw.size()) << by_codec_data;
        EXPECT_EQ(h.out.pcm.size(), raw.size() * 1024 * 2) << by_codec_data;
        EXPECT_EQ(h.out.last_rate, 48000u) << by_codec_data;
        EXPECT_EQ(h.out.last_channels, 1u) << by_codec_data;
    }
}

}  // namespace
