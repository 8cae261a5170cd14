// SPDX-License-Identifier: GPL-2.0-or-later
#include "stream_setup.h"

#include <cstdio>

#include "aacd_host.h"
#include "aacd_host_loop.h"
#include "dec/id3v2.h"
#include "interrupt.h"

namespace {

std::string hex(const uint8_t *p, size_t n)
{
    std::string s;
    // Two hex digits and the terminating null, which is all that %02x of one byte needs: bytes
    // 0x12 0x10 come out as "1210".
    char t[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(t, sizeof t, "%02x", p[i]);
        s += t;
    }
    return s;
}

// Auto and Container both fall to STREAM_FORMAT_AUTO. For a container that is a placeholder, which
// container_setup replaces with raw or ADTS.
uint32_t library_stream_format(InputFormat f)
{
    switch (f) {
    case InputFormat::Adts: return STREAM_FORMAT_ADTS;
    case InputFormat::Adif: return STREAM_FORMAT_ADIF;
    case InputFormat::Raw: return STREAM_FORMAT_RAW;
    default: return STREAM_FORMAT_AUTO;
    }
}

// Sets the message and hands the exit status back, so that a caller can refuse in a single return
// statement.
int failed(int code, std::string *err, const std::string &msg)
{
    *err = msg;
    return code;
}

// Reads on from a pipe only while the bytes so far cannot tell.
int sniff(InputFile *in, const Options &o, StreamSetup *st, std::string *err)
{
    bool at_end = false;
    do {
        if (!input_peek(in, kInputReadSize, &st->head, &at_end, err)) {
            // A signal that cut the read short is not an I/O error: the status is 128 plus its
            // number (SIGINT, 2, gives 130), and the cleared message leaves nothing to print.
            if (interrupt_signal() != 0) {
                err->clear();
                return 128 + interrupt_signal();
            }
            return kIo;
        }
        // The last argument turns true at the end of the input or once kSniffLimit bytes are
        // gathered; the loop counts on getting an answer other than NeedMore from then on.
        st->sniffed = sniff_input(st->head.data(), st->head.size(), at_end || st->head.size() >= kSniffLimit);
    } while (st->sniffed == SniffResult::NeedMore);
    if (st->head.empty())
        return failed(kFailed, err, o.input + ": the input is empty");
    if (st->sniffed == SniffResult::NotAac)
        return failed(kFailed, err,
                      o.input + ": not an AAC stream (no ADTS, ADIF or ID3v2 header, no container); "
                                "--format forces a stream kind");
    return kOk;
}

// The MPEG-4 audio object types the library decodes: AAC LC, alone or
// under SBR and PS (whose core base_from_asc reports).
const char *undecodable_object(uint32_t aot)
{
    // Null means decodable. Types 5 and 29 have no case because base_from_asc has already put the
    // core's type in their place: explicit HE-AAC over an LC core arrives here as 2.
    switch (aot) {
    case 2: return nullptr;
    case 1: return "AAC Main";
    case 3: return "AAC SSR";
    case 4: return "AAC LTP";
    case 6: return "AAC scalable";
    case 17: return "ER AAC LC";
    case 19: return "ER AAC LTP";
    case 23: return "AAC LD";
    case 39: return "AAC ELD";
    case 42: return "USAC";
    default: return "an audio object type that is not AAC LC";
    }
}

// A container refused after it was opened is closed again.
int refuse_container(Container *c, std::string *err, const std::string &msg)
{
    container_close(c);
    return failed(kFailed, err, msg);
}

// Completes st from the opened track. What the options gave stays; the container fills only what
// is still null or zero.
int container_setup(InputFile *in, const Options &o, Container *c, StreamSetup *st, std::string *err)
{
    if (!container_open(in, o.track, !o.gapless, c, err))
        return kFailed;
    st->kind = "container (" + c->format_name + "), track " + std::to_string(c->stream_index);
    st->framed = true;
    // The pointer goes into c->asc, so that vector must stay unchanged for as long as st is used.
    if (st->asc == nullptr && !c->asc.empty()) {
        st->asc = c->asc.data();
        st->asc_size = static_cast<uint32_t>(c->asc.size());
    }
    if (st->rate == 0)
        st->rate = c->sample_rate;
    // Counts of 1 to 6 and 8 are taken, the same ones config_channels gives for configurations 1
    // to 7. Any other count leaves 0, which refuses the track below if it is raw and has no codec
    // data.
    if (st->channels == 0 && c->channels >= 1 && c->channels <= 8 && c->channels != 7)
        st->channels = c->channels;
    // Codec data is tested before c->adts, so a track with both is set up as raw frames.
    if (st->asc != nullptr) {
        st->stream_format = STREAM_FORMAT_RAW;
        st->kind += ", raw frames, codec data " + hex(st->asc, st->asc_size);
    } else if (c->adts) {
        st->stream_format = STREAM_FORMAT_ADTS;
        st->kind += ", ADTS frames";
    } else {
        // Raw frames without codec data (an MP4 sample entry without its
        // esds): the container's rate and channel count describe them, and
        // the library's first frame tells the rest.
        if (st->rate == 0 || st->channels == 0)
            return refuse_container(c, err,
                          o.input + ": track " + std::to_string(c->stream_index) +
                              " has raw AAC frames without codec data, sample rate or channel count; "
                              "--asc HEX gives its AudioSpecificConfig");
        st->stream_format = STREAM_FORMAT_RAW;
        st->kind += ", raw frames without codec data (" + std::to_string(st->rate) + " Hz, " +
                    std::to_string(st->channels) + " channels stated by the container)";
        // LC is assumed for the core. profile_name can still tell HE-AAC from the output: 24000 Hz
        // stated here and 48000 Hz decoded is twice the rate.
        st->base.known = true;
        st->base.object_type = 2;
        st->base.rate = st->rate;
        st->base.channels = st->channels;
    }
    st->adts = st->stream_format == STREAM_FORMAT_ADTS;
    if (o.chunk_mode != ChunkMode::Reads && !o.quiet)
        fprintf(stderr, "aacdec: container packets are fed whole; --chunk is ignored\n");
    if (st->asc != nullptr) {
        base_from_asc(st->asc, st->asc_size, &st->base);
        // Codec data that does not parse (cut short, or with a rate of 0) leaves known false and
        // is not refused here; only a type that was read and is not LC is.
        const char *what = st->base.known ? undecodable_object(st->base.object_type) : nullptr;
        if (what != nullptr)
            return refuse_container(c, err,
                          o.input + ": track " + std::to_string(c->stream_index) + " is " + what +
                              " (object type " + std::to_string(st->base.object_type) +
                              " in its codec data); the library decodes AAC LC and HE-AAC (v1, v2) only");
    }
    return kOk;
}

int bare_setup(const Options &o, StreamSetup *st, std::string *err)
{
    // With a forced format no sniffing took place and sniffed keeps its initial NotAac, so the
    // second test counts only for auto.
    const bool adif = o.format == InputFormat::Adif || st->sniffed == SniffResult::Adif;
    st->adts = o.format == InputFormat::Adts || (o.format == InputFormat::Auto && st->sniffed == SniffResult::Adts);
    switch (o.format) {
    case InputFormat::Adts: st->kind = "ADTS"; break;
    case InputFormat::Adif: st->kind = "ADIF"; break;
    case InputFormat::Raw:
        st->kind = st->asc ? "raw frames, codec data " + hex(st->asc, st->asc_size) : "raw frames";
        break;
    default: st->kind = sniff_name(st->sniffed);
    }
    if (o.gapless_given && !o.quiet)
        fprintf(stderr, "aacdec: --gapless: a bare stream states no encoder delay (only FAAC's signature "
                        "is recognised); nothing else is trimmed\n");
    if (st->framed) {
        if (st->adts) {
            st->framed_adts = true;
            if (o.chunk_mode != ChunkMode::Reads && !o.quiet)
                fprintf(stderr, "aacdec: --framed hands whole frames; --chunk is ignored\n");
        } else if (adif) {
            st->framed = false; // the library reads ADIF unframed whatever is set
            if (!o.quiet)
                fprintf(stderr, "aacdec: ADIF is read unframed; --framed is ignored\n");
        } else {
            // Raw frames carry no mark of where one ends, so whole frames cannot be cut from a
            // bare raw stream.
            return failed(kUsage, err, "--framed needs frame boundaries: ADTS input or a container");
        }
    }
    // FAAC's signature in the first frame, after a leading ID3v2 tag.
    if (st->adts || o.format == InputFormat::Raw) {
        size_t at = 0;
        if (st->head.size() >= AACD_ID3_HEADER_SIZE && id3_tag_starts(st->head.data(), st->head.size()))
            at = id3_tag_length(st->head.data());
        // A tag that reaches past the bytes in head leaves no first frame to look at, and
        // faac_delay stays 0.
        if (at < st->head.size())
            st->faac_delay = aacd_host_faac_delay(st->head.data() + at, st->head.size() - at, st->adts ? 1 : 0);
    }
    // What the stream says of itself, for the profile.
    if (st->asc != nullptr) {
        // Codec data comes first, even for ADTS input. When no branch applies, base stays unknown
        // and profile_name returns an empty string.
        base_from_asc(st->asc, st->asc_size, &st->base);
    } else if (st->adts) {
        base_from_adts(st->head.data(), st->head.size(), &st->base);
    } else if (adif) {
        base_from_adif(st->head.data(), st->head.size(), &st->base);
    } else if (o.format == InputFormat::Raw) {
        st->base.known = true;
        st->base.object_type = 2;
        st->base.rate = st->rate;
        st->base.channels = st->channels;
    }
    return kOk;
}

} // namespace

// Settles container or bare stream first, then copies the options into st, and last lets
// container_setup or bare_setup complete them.
int stream_setup(InputFile *in, const Options &o, Container *c, StreamSetup *st, std::string *err)
{
    st->use_container = o.format == InputFormat::Container;
    if (o.format == InputFormat::Auto) {
        if (int code = sniff(in, o, st, err))
            return code;
        st->use_container = st->sniffed == SniffResult::Container;
    }
    if (!st->use_container && o.track >= 0)
        return failed(kUsage, err, "--track applies to containers only");
    // A forced format skipped the sniffing that fills head, yet bare_setup reads the signature and
    // the stream's header from it.
    if (st->head.empty() && !st->use_container) {
        bool at_end = false;
        if (!input_peek(in, kInputReadSize, &st->head, &at_end, err))
            return kIo;
    }
    // These copies must come before the two setup calls, which fill the gaps, may clear framed and
    // replace the format; done later, they would undo that.
    st->stream_format = library_stream_format(o.format);
    st->framed = o.framed;
    // Points into the options, so o must outlive st. An empty vector becomes null because the
    // later tests for codec data compare with null.
    st->asc = o.asc.empty() ? nullptr : o.asc.data();
    st->asc_size = static_cast<uint32_t>(o.asc.size());
    st->rate = o.rate;
    st->channels = o.channels;
    return st->use_container ? container_setup(in, o, c, st, err) : bare_setup(o, st, err);
}
