// SPDX-License-Identifier: GPL-2.0-or-later
// aacdec: decodes AAC files through libaacd_wrap.so, loaded at run time the
// way a media framework loads it. See print_usage() for the options.
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>

#include "decode_loop.h"
#include "demux.h"
#include "feed.h"
#include "host_memory.h"
#include "input.h"
#include "interrupt.h"
#include "library.h"
#include "options.h"
#include "pcm_writer.h"
#include "report.h"
#include "sniff.h"
#include "stream_info.h"
#include "stream_setup.h"
#include "tag_skip.h"

namespace {

// Everything one run of aacdec holds, from the options to the figures it
// reports; the steps below each fill or read a part of it.
struct Run {
    Options o;
    Library lib;
    InputFile in;
    Container c;
    StreamSetup st;
    AdtsScan scan;
    PcmWriter out;
    DecodeSession s;
    TagSkip tags;
    bool read_ok = true;
    std::string read_err;
    double wall_seconds = 0;
    bool out_ok = true;
    std::string out_err;
    MemoryTally mem{};
    std::string profile;       // the profile named in the summary and --info
    std::string rate_note;     // why the rate is half the stream's, when it is
};

// A step's answer when the run goes on.
constexpr int kGoOn = -1;

int fail(int code, const std::string &msg)
{
    fprintf(stderr, "aacdec: %s\n", msg.c_str());
    return code;
}

// Options, the library, and the runs that end there (--help, --version).
int start_up(int argc, char **argv, Run *r)
{
    std::string err;
    if (!parse_options(argc, argv, &r->o, &err)) {
        fprintf(stderr, "aacdec: %s\n(try aacdec --help)\n", err.c_str());
        return kUsage;
    }
    if (r->o.help) {
        print_usage("aacdec");
        return kOk;
    }
    if (!load_library(r->o.library, &r->lib, &err))
        return fail(kNoLibrary, err);
    if (r->o.version) {
        const AacdHostLibrary &h = r->lib.host;
        printf("aacdec %s\n", AACDEC_VERSION);
        printf("library: %s (%s)\n", h.ops.version(), h.path);
        printf("core: %s\n", h.core_version ? h.core_version() : "(version not reachable)");
        printf("containers: %s\n", container_backend().c_str());
        return kOk;
    }
    return kGoOn;
}

// The input, what kind of stream it holds, and the output.
int open_files(Run *r)
{
    std::string err;
    interrupt_install();
    if (!input_open(&r->in, r->o.input, &err))
        return fail(kIo, err);
    if (int code = stream_setup(&r->in, r->o, &r->c, &r->st, &err))
        return err.empty() ? code : fail(code, err);
    if (r->o.output == "-" && isatty(STDOUT_FILENO))
        return fail(kUsage, "not writing PCM to a terminal (redirect standard output, or use -o FILE)");
    FileIdentity input_id;
    input_id.known = r->in.identity_known;
    input_id.dev = r->in.dev;
    input_id.ino = r->in.ino;
    bool same_as_input = false;
    if (!pcm_writer_init(&r->out, r->o.output, r->o.output_kind, input_id, &same_as_input, &err))
        return fail(same_as_input ? kUsage : kIo, err);
    return kGoOn;
}

// The decoder, set up for the stream found.
int open_session(Run *r)
{
    const Options &o = r->o;
    const StreamSetup &st = r->st;
    DecodeSession &s = r->s;
    if (!o.quiet && !o.info)
        s.on_progress = progress_update;
    s.describing = o.info;
    // ADIF and raw frames state no length: --info decodes them to the end
    // (writing nothing) to tell it.
    s.info_only = o.info && (st.use_container || st.adts);
    s.base = &r->st.base;
    s.input_size = r->in.regular ? r->in.size : 0;
    // An ID3v2 tag longer than the sniffed bytes hides the stream: its
    // frames are counted, and the first one described, as they pass.
    if (!st.use_container && (st.adts || st.sniffed == SniffResult::Id3))
        s.scan = &r->scan;
    s.adif = st.stream_format == STREAM_FORMAT_ADIF || st.sniffed == SniffResult::Adif;
    s.refusal_cause = refusal_cause(st.base, s.adif);
    std::string err;
    if (!session_open(&s, &r->lib, &o, &r->out, st.asc, st.asc_size, st.stream_format, st.framed, st.rate,
                      st.channels, &err)) {
        session_close(&s);
        std::string ignored;
        pcm_writer_finish(&r->out, &ignored);
        return fail(kFailed, err);
    }
    if (o.gapless)
        s.loop.skip_samples = st.faac_delay;
    return kGoOn;
}

// Feeds the whole input through the decoder and closes everything.
void decode_all(Run *r)
{
    const Options &o = r->o;
    const StreamSetup &st = r->st;
    DecodeSession &s = r->s;
    progress_start(o.progress && !o.quiet, o.progress_after);
    const double t0 = now_seconds();
    // Tags are no audio: ID3v2 in front, and in ADTS also tags where a
    // frame ends, and those that end a regular file.
    r->tags.adts = st.adts || st.sniffed == SniffResult::Id3;
    if (!st.use_container && r->in.regular)
        tag_skip_tail(&r->tags, r->in.fd, r->in.size);
    s.tags = &r->tags;
    r->read_ok = st.use_container ? feed_container(&s, &r->c, o, &r->read_err)
                                  : feed_bare(&s, &r->in, &r->tags, o, st.framed_adts, &r->read_err);
    if (!s.stop && interrupt_signal() == 0)
        session_drain(&s);
    if (o.info && r->read_ok && s.scan != nullptr && interrupt_signal() == 0)
        r->read_ok = scan_rest(&r->scan, &r->in, &r->tags, &r->read_err);
    r->wall_seconds = now_seconds() - t0;
    progress_end();
    session_close(&s);
    if (st.use_container)
        container_close(&r->c);
    input_close(&r->in);
    r->out_ok = pcm_writer_finish(&r->out, &r->out_err) && !s.output_error;
    r->mem = host_memory_tally();
}

// The profile and rate note, from the stream's headers, the output format
// and the bit stream's SBR.
void name_stream(Run *r)
{
    StreamBase &base = r->st.base;
    const DecodeStats &stats = r->s.stats;
    if (!base.known && r->scan.frames > 0)
        base_from_adts(r->scan.first_header, sizeof r->scan.first_header, &base);
    const uint32_t out_rate = stats.format_known ? stats.format.sample_rate : 0;
    const uint32_t out_channels = stats.format_known ? stats.format.channels : 0;
    const bool sbr_seen = sbr_probe_found(r->scan.sbr) || sbr_probe_found(r->s.sbr);
    r->profile = profile_name(base, out_rate, out_channels, sbr_seen);
    r->rate_note = sbr_rate_note(base, out_rate, out_channels, sbr_seen);
}

void warn_cut_tag(const Run &r)
{
    const TagSkip &t = r.tags;
    if (t.ended_in_tag && !r.o.quiet)
        fprintf(stderr, "aacdec: warning: the input ends inside an %s tag (the tag at byte %" PRIu64 " claims %" PRIu64
                        " bytes, %" PRIu64 " were there)\n",
                t.last_kind.c_str(), t.last_start, t.last_size, t.pos - t.last_start);
}

// --info: the description, and its exit status.
int describe(const Run &r)
{
    const DecodeSession &s = r.s;
    StreamFacts facts;
    facts.input = r.o.input;
    facts.kind = r.st.kind;
    facts.profile = r.profile;
    facts.rate_note = r.rate_note;
    facts.base = r.st.base;
    facts.stats = &s.stats;
    facts.stats_complete = !s.info_only && !s.stop;
    facts.input_size = r.in.regular ? r.in.size : 0;
    if (s.scan != nullptr) {
        facts.frames = r.scan.frames;
        facts.payload_bytes = r.scan.frame_bytes;
    }
    if (r.st.use_container) {
        facts.duration_samples = r.c.duration;
        facts.duration_rate = r.c.sample_rate;
        facts.bit_rate = r.c.bit_rate;
    }
    print_info(facts);
    if (!r.read_ok)
        return fail(kIo, r.o.input + ": " + r.read_err);
    if (s.stats.frames == 0)
        return fail(kFailed, r.o.input + ": the library decodes no audio from it" +
                                 (!s.error.empty() ? " (" + s.error + ")"
                                  : !s.refusal_cause.empty() ? " (" + s.refusal_cause + ")" : std::string()));
    return kOk;
}

void summarise(const Run &r)
{
    Summary sum;
    sum.input = r.o.input;
    sum.kind = r.profile.empty() ? r.st.kind : r.st.kind + ", " + r.profile;
    if (!r.rate_note.empty())
        sum.kind += " (" + r.rate_note + ")";
    sum.wall_seconds = r.wall_seconds;
    sum.stats = &r.s.stats;
    sum.out = &r.out;
    sum.memory = r.mem;
    sum.verbose = r.o.verbose;
    sum.output_failed = !r.out_ok;
    sum.tags = tag_skip_summary(r.tags);
    print_summary(sum);
}

// The exit status of a decode, with a line for each reason it is not 0.
int finish(const Run &r)
{
    const DecodeSession &s = r.s;
    const int sig = interrupt_signal();
    // A read cut short by the signal is no read error.
    const bool read_ok = r.read_ok || sig != 0;
    int code = kOk;
    if (!read_ok) {
        fprintf(stderr, "aacdec: %s: %s\n", r.o.input.c_str(), r.read_err.c_str());
        code = r.st.use_container ? kFailed : kIo;
    }
    if (!s.error.empty())
        fprintf(stderr, "aacdec: %s\n", s.error.c_str());
    if (!r.out_ok) {
        if (!r.out_err.empty())
            fprintf(stderr, "aacdec: %s\n", r.out_err.c_str());
        code = kIo;
    }
    const MemoryTally &mem = r.mem;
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
        code = 128 + sig; // a write the signal cut short is part of the interruption
    } else if (s.stats.frames == 0 && read_ok && r.out_ok) {
        fprintf(stderr, "aacdec: %s: no audio was decoded%s\n", r.o.input.c_str(),
                s.refusal_cause.empty() ? "" : (" (" + s.refusal_cause + ")").c_str());
        if (code == kOk)
            code = kFailed;
    }
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    Run r;
    int code = start_up(argc, argv, &r);
    if (code == kGoOn)
        code = open_files(&r);
    if (code == kGoOn)
        code = open_session(&r);
    if (code != kGoOn)
        return code;
    decode_all(&r);
    name_stream(&r);
    warn_cut_tag(r);
    if (r.o.info)
        return describe(r);
    if (!r.o.quiet)
        summarise(r);
    code = finish(r);
    fflush(stdout);
    // The library stays loaded until the process ends: unloading it at exit
    // gains nothing, and a core with thread-local state would leave a stale
    // TLS slot behind for LeakSanitizer's exit scan to trip over.
    return code;
}
