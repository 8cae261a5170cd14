// SPDX-License-Identifier: GPL-2.0-or-later
// aacdec: decodes AAC files through libaacd_wrap.so, loaded at run time the
// way a media framework loads it. See print_usage() for the options.
#include <unistd.h>

#include <csignal>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adts_framer.h"
#include "decode_loop.h"
#include "demux.h"
#include "host_memory.h"
#include "input.h"
#include "interrupt.h"
#include "library.h"
#include "options.h"
#include "pcm_writer.h"
#include "report.h"
#include "sniff.h"
#include "stream_info.h"

namespace {

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kIo = 3, kNoLibrary = 4 };

int fail(int code, const std::string &msg)
{
    fprintf(stderr, "aacdec: %s\n", msg.c_str());
    return code;
}

std::string hex(const std::vector<uint8_t> &b)
{
    std::string s;
    char t[3];
    for (uint8_t v : b) {
        snprintf(t, sizeof t, "%02x", v);
        s += t;
    }
    return s;
}

uint32_t library_stream_format(InputFormat f)
{
    switch (f) {
    case InputFormat::Adts: return STREAM_FORMAT_ADTS;
    case InputFormat::Adif: return STREAM_FORMAT_ADIF;
    case InputFormat::Raw: return STREAM_FORMAT_RAW;
    default: return STREAM_FORMAT_AUTO;
    }
}

// Feeds a bare stream (ADTS, ADIF, raw) from the input, in the buffers that
// --chunk asks for or, with --framed ADTS, one frame per buffer.
bool feed_bare(DecodeSession *s, InputFile *in, const Options &o, bool framed_adts, std::string *err)
{
    if (framed_adts) {
        AdtsFramer fr;
        fr.in = in;
        std::vector<uint8_t> frame;
        while (!s->stop) {
            int r = adts_next_frame(&fr, &frame, err);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            if (s->scan != nullptr)
                adts_scan_feed(s->scan, frame.data(), frame.size());
            session_feed(s, frame.data(), static_cast<uint32_t>(frame.size()));
        }
        return true;
    }
    ChunkPlan plan = chunk_plan(o);
    // The seed is what reproduces a failure at some cut: shown when it was
    // not given.
    if (o.chunk_mode == ChunkMode::Random && (o.verbose || (!o.chunk_seed_given && !o.quiet)))
        fprintf(stderr, "aacdec: random buffer sizes, seed %" PRIu64 "\n", plan.seed);
    std::vector<uint8_t> buf;
    while (!s->stop) {
        size_t n = chunk_next(&plan);
        if (n > 0xFFFFFFF0u)
            n = 0xFFFFFFF0u; // the library counts offsets in 32 bits
        buf.resize(n);
        long got = plan.mode == ChunkMode::Reads ? input_read_some(in, buf.data(), n, err)
                                                 : input_read(in, buf.data(), n, err);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (s->scan != nullptr)
            adts_scan_feed(s->scan, buf.data(), static_cast<size_t>(got));
        session_feed(s, buf.data(), static_cast<uint32_t>(got));
    }
    return true;
}

// --info on ADTS: after the first frames, the rest of the input is only
// walked header by header for the frame count.
bool scan_rest(AdtsScan *scan, InputFile *in, std::string *err)
{
    std::vector<uint8_t> buf(kInputReadSize);
    for (;;) {
        long got = input_read_some(in, buf.data(), buf.size(), err);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        adts_scan_feed(scan, buf.data(), static_cast<size_t>(got));
    }
}

// Feeds a container's AAC packets, one per buffer, keeping the timeline
// that --gapless trims against.
bool feed_container(DecodeSession *s, Container *c, const Options &o, std::string *err)
{
    if (o.gapless) {
        s->trim.active = true;
        s->trim.start = c->start;
        s->trim.end = c->end;
        s->trim.next_pos = c->start;
    }
    Packet p;
    bool stated = c->end != INT64_MAX; // does the container state any delay or length?
    while (!s->stop) {
        int r = container_next(c, &p, err);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        s->where.is_packet = true;
        s->where.packet = c->packets - 1;
        s->where.byte = p.byte;
        if (p.skip > 0 || p.discard || (p.pos_known && p.pos < c->start))
            stated = true;
        if (s->trim.active) {
            s->trim.next_pos = p.pos;
            if (p.skip > 0 && p.pos + p.skip > s->trim.start)
                s->trim.start = p.pos + p.skip;
            if (p.discard && p.duration > 0 && p.pos + p.duration > s->trim.start)
                s->trim.start = p.pos + p.duration;
        }
        if (s->base != nullptr && !s->base->known && p.size > 0)
            base_from_adts(p.data, p.size, s->base);
        if (p.size > 0)
            session_feed(s, p.data, p.size);
    }
    if (o.gapless && !stated && !o.quiet)
        fprintf(stderr, "aacdec: --gapless: the container states no encoder delay or length; nothing is trimmed\n");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::string err;
    if (!parse_options(argc, argv, &o, &err)) {
        fprintf(stderr, "aacdec: %s\n(try aacdec --help)\n", err.c_str());
        return kUsage;
    }
    if (o.help) {
        print_usage("aacdec");
        return kOk;
    }

    Library lib;
    if (!load_library(o.library, &lib, &err))
        return fail(kNoLibrary, err);
    if (o.version) {
        printf("aacdec %s\n", AACDEC_VERSION);
        printf("library: %s (%s)\n", lib.host.ops.version(), lib.host.path);
        printf("core: %s\n", lib.host.core_version ? lib.host.core_version() : "(version not reachable)");
        printf("containers: %s\n", container_backend().c_str());
        return kOk;
    }

    interrupt_install();
    // What kind of input is it?
    InputFile in;
    if (!input_open(&in, o.input, &err))
        return fail(kIo, err);
    bool use_container = o.format == InputFormat::Container;
    SniffResult sniffed = SniffResult::NotAac;
    std::vector<uint8_t> head; // the first bytes, kept for the stream's own description
    if (o.format == InputFormat::Auto) {
        // A pipe gives what it has: read on only while the bytes so far
        // cannot tell.
        bool at_end = false;
        do {
            if (!input_peek(&in, kInputReadSize, &head, &at_end, &err)) {
                if (interrupt_signal() != 0)
                    return 128 + interrupt_signal();
                return fail(kIo, err);
            }
            sniffed = sniff_input(head.data(), head.size(), at_end || head.size() >= kSniffLimit);
        } while (sniffed == SniffResult::NeedMore);
        if (head.empty())
            return fail(kFailed, o.input + ": the input is empty");
        if (sniffed == SniffResult::NotAac)
            return fail(kFailed, o.input + ": not an AAC stream (no ADTS, ADIF or ID3v2 header, no container); "
                                           "--format forces a stream kind");
        use_container = sniffed == SniffResult::Container;
    }
    if (!use_container && o.track >= 0)
        return fail(kUsage, "--track applies to containers only");
    if (head.empty() && !use_container) {
        bool at_end = false;
        if (!input_peek(&in, kInputReadSize, &head, &at_end, &err))
            return fail(kIo, err);
    }

    Container c;
    std::string kind;
    uint32_t stream_format = library_stream_format(o.format);
    bool framed = o.framed;
    bool framed_adts = false;
    const uint8_t *asc = o.asc.empty() ? nullptr : o.asc.data();
    uint32_t asc_size = static_cast<uint32_t>(o.asc.size());
    uint32_t rate = o.rate, channels = o.channels;
    if (use_container) {
        if (!container_open(&in, o.track, &c, &err))
            return fail(kFailed, err);
        kind = "container (" + c.format_name + "), track " + std::to_string(c.stream_index);
        framed = true;
        if (asc == nullptr && !c.asc.empty()) {
            asc = c.asc.data();
            asc_size = static_cast<uint32_t>(c.asc.size());
        }
        if (asc != nullptr) {
            stream_format = STREAM_FORMAT_RAW;
            kind += ", raw frames, codec data " + hex(std::vector<uint8_t>(asc, asc + asc_size));
        } else {
            stream_format = STREAM_FORMAT_ADTS;
            kind += ", ADTS frames";
        }
        if (rate == 0)
            rate = c.sample_rate;
        if (channels == 0 && c.channels >= 1 && c.channels <= 8 && c.channels != 7)
            channels = c.channels;
        if (o.chunk_mode != ChunkMode::Reads && !o.quiet)
            fprintf(stderr, "aacdec: container packets are fed whole; --chunk is ignored\n");
    } else {
        switch (o.format) {
        case InputFormat::Adts: kind = "ADTS"; break;
        case InputFormat::Adif: kind = "ADIF"; break;
        case InputFormat::Raw: kind = asc ? "raw frames, codec data " + hex(o.asc) : "raw frames"; break;
        default: kind = sniff_name(sniffed);
        }
        if (o.gapless && !o.quiet)
            fprintf(stderr, "aacdec: --gapless: a bare stream states no encoder delay; nothing is trimmed\n");
        if (framed) {
            const bool adts = o.format == InputFormat::Adts ||
                              (o.format == InputFormat::Auto && sniffed == SniffResult::Adts);
            if (adts) {
                framed_adts = true;
                if (o.chunk_mode != ChunkMode::Reads && !o.quiet)
                    fprintf(stderr, "aacdec: --framed hands whole frames; --chunk is ignored\n");
            } else if (o.format == InputFormat::Adif || sniffed == SniffResult::Adif) {
                framed = false; // the library reads ADIF unframed whatever is set
                if (!o.quiet)
                    fprintf(stderr, "aacdec: ADIF is read unframed; --framed is ignored\n");
            } else {
                return fail(kUsage, "--framed needs frame boundaries: ADTS input or a container");
            }
        }
    }

    // What the stream says of itself, for the profile.
    StreamBase base;
    const bool adts = use_container ? asc == nullptr
                                    : o.format == InputFormat::Adts || (o.format == InputFormat::Auto && sniffed == SniffResult::Adts);
    if (asc != nullptr)
        base_from_asc(asc, asc_size, &base);
    else if (!use_container && adts)
        base_from_adts(head.data(), head.size(), &base);
    else if (!use_container && (o.format == InputFormat::Adif || sniffed == SniffResult::Adif))
        base_from_adif(head.data(), head.size(), &base);
    else if (!use_container && o.format == InputFormat::Raw) {
        base.known = true;
        base.object_type = 2;
        base.rate = rate;
        base.channels = channels;
    }
    AdtsScan scan;

    if (o.output == "-" && isatty(STDOUT_FILENO))
        return fail(kUsage, "not writing PCM to a terminal (redirect standard output, or use -o FILE)");
    PcmWriter out;
    FileIdentity input_id;
    input_id.known = in.identity_known;
    input_id.dev = in.dev;
    input_id.ino = in.ino;
    bool same_as_input = false;
    if (!pcm_writer_init(&out, o.output, o.output_kind, input_id, &same_as_input, &err))
        return fail(same_as_input ? kUsage : kIo, err);

    DecodeSession s;
    if (!o.quiet && !o.info)
        s.on_progress = progress_update;
    s.info_only = o.info;
    s.base = &base;
    s.input_size = in.regular ? in.size : 0;
    if (adts && !use_container)
        s.scan = &scan;
    if (!session_open(&s, &lib, &o, &out, asc, asc_size, stream_format, framed, rate, channels, &err)) {
        session_close(&s);
        std::string ignored;
        pcm_writer_finish(&out, &ignored);
        return fail(kFailed, err);
    }

    progress_start(o.progress && !o.quiet);
    const double t0 = now_seconds();
    std::string read_err;
    bool read_ok = use_container ? feed_container(&s, &c, o, &read_err) : feed_bare(&s, &in, o, framed_adts, &read_err);
    if (!s.stop && interrupt_signal() == 0)
        session_drain(&s);
    if (o.info && read_ok && s.scan != nullptr && interrupt_signal() == 0)
        read_ok = scan_rest(&scan, &in, &read_err);
    const double t1 = now_seconds();
    progress_end();
    session_close(&s);
    if (use_container)
        container_close(&c);
    input_close(&in);

    std::string out_err;
    bool out_ok = pcm_writer_finish(&out, &out_err) && !s.output_error;
    MemoryTally mem = host_memory_tally();

    const std::string profile =
        profile_name(base, s.stats.format_known ? s.stats.format.sample_rate : 0, s.stats.format_known ? s.stats.format.channels : 0);
    if (o.info) {
        StreamFacts facts;
        facts.input = o.input;
        facts.kind = kind;
        facts.profile = profile;
        facts.base = base;
        facts.stats = &s.stats;
        facts.input_size = in.regular ? in.size : 0;
        if (s.scan != nullptr) {
            facts.frames = scan.frames;
            facts.payload_bytes = scan.frame_bytes;
        }
        if (use_container) {
            facts.duration_samples = c.duration;
            facts.duration_rate = c.sample_rate;
            facts.bit_rate = c.bit_rate;
        }
        print_info(facts);
        if (!read_ok)
            return fail(kIo, o.input + ": " + read_err);
        if (s.stats.frames == 0)
            return fail(kFailed, o.input + ": the library decodes no audio from it" +
                                     (s.error.empty() ? std::string() : " (" + s.error + ")"));
        return kOk;
    } else if (!o.quiet) {
        Summary sum;
        sum.input = o.input;
        sum.kind = profile.empty() ? kind : kind + ", " + profile;
        sum.wall_seconds = t1 - t0;
        sum.stats = &s.stats;
        sum.out = &out;
        sum.memory = mem;
        sum.verbose = o.verbose;
        sum.output_failed = !out_ok;
        print_summary(sum);
    }

    const int sig = interrupt_signal();
    if (sig != 0)
        read_ok = true; // a read cut short by the signal is no read error
    int code = kOk;
    if (!read_ok) {
        fprintf(stderr, "aacdec: %s: %s\n", o.input.c_str(), read_err.c_str());
        code = use_container ? kFailed : kIo;
    }
    if (!s.error.empty())
        fprintf(stderr, "aacdec: %s\n", s.error.c_str());
    if (!out_ok) {
        if (!out_err.empty())
            fprintf(stderr, "aacdec: %s\n", out_err.c_str());
        code = kIo;
    }
    if (mem.live_blocks != 0 || mem.bad_frees != 0) {
        fprintf(stderr, "aacdec: memory error: %" PRIu64 " bytes in %" PRIu64 " blocks not returned, %" PRIu64
                        " bad frees\n",
                mem.live_bytes, mem.live_blocks, mem.bad_frees);
        if (code == kOk)
            code = kFailed;
    }
    if (code == kOk && (s.stats.failures > 0 || s.stats.stuck || !s.error.empty()))
        code = kFailed;
    if (sig != 0) {
        fprintf(stderr, "aacdec: interrupted by %s; the output holds what was decoded until then\n",
                sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal");
        if (out_ok)
            code = 128 + sig;
    } else if (s.stats.frames == 0 && read_ok && out_ok) {
        fprintf(stderr, "aacdec: %s: no audio was decoded\n", o.input.c_str());
        if (code == kOk)
            code = kFailed;
    }
    fflush(stdout);
    // The library stays loaded until the process ends: unloading it at exit
    // gains nothing, and a core with thread-local state would leave a stale
    // TLS slot behind for LeakSanitizer's exit scan to trip over.
    return code;
}
