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

int fail(int code, const std::string &msg)
{
    fprintf(stderr, "aacdec: %s\n", msg.c_str());
    return code;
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
    InputFile in;
    if (!input_open(&in, o.input, &err))
        return fail(kIo, err);
    Container c;
    StreamSetup st;
    if (int code = stream_setup(&in, o, &c, &st, &err))
        return err.empty() ? code : fail(code, err);
    const bool use_container = st.use_container;
    const std::string &kind = st.kind;
    StreamBase &base = st.base;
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
    s.describing = o.info;
    // ADIF and raw frames state no length: --info decodes them to the end
    // (writing nothing) to tell it.
    s.info_only = o.info && (use_container || st.adts);
    s.base = &base;
    s.input_size = in.regular ? in.size : 0;
    // An ID3v2 tag longer than the sniffed bytes hides the stream: its
    // frames are counted, and the first one described, as they pass.
    if (!use_container && (st.adts || st.sniffed == SniffResult::Id3))
        s.scan = &scan;
    s.adif = st.stream_format == STREAM_FORMAT_ADIF || st.sniffed == SniffResult::Adif;
    s.refusal_cause = refusal_cause(base, s.adif);
    if (!session_open(&s, &lib, &o, &out, st.asc, st.asc_size, st.stream_format, st.framed, st.rate, st.channels,
                      &err)) {
        session_close(&s);
        std::string ignored;
        pcm_writer_finish(&out, &ignored);
        return fail(kFailed, err);
    }

    if (o.gapless)
        s.loop.skip_samples = st.faac_delay;
    progress_start(o.progress && !o.quiet, o.progress_after);
    const double t0 = now_seconds();
    std::string read_err;
    // Tags are no audio: ID3v2 in front, and in ADTS also tags where a
    // frame ends, and those that end a regular file.
    TagSkip tags;
    tags.adts = st.adts || st.sniffed == SniffResult::Id3;
    if (!use_container && in.regular)
        tag_skip_tail(&tags, in.fd, in.size);
    s.tags = &tags;
    bool read_ok = use_container ? feed_container(&s, &c, o, &read_err)
                                 : feed_bare(&s, &in, &tags, o, st.framed_adts, &read_err);
    if (!s.stop && interrupt_signal() == 0)
        session_drain(&s);
    if (o.info && read_ok && s.scan != nullptr && interrupt_signal() == 0)
        read_ok = scan_rest(&scan, &in, &tags, &read_err);
    const double t1 = now_seconds();
    progress_end();
    session_close(&s);
    if (use_container)
        container_close(&c);
    input_close(&in);

    std::string out_err;
    bool out_ok = pcm_writer_finish(&out, &out_err) && !s.output_error;
    MemoryTally mem = host_memory_tally();

    if (!base.known && scan.frames > 0)
        base_from_adts(scan.first_header, sizeof scan.first_header, &base);
    const uint32_t out_rate = s.stats.format_known ? s.stats.format.sample_rate : 0;
    const uint32_t out_channels = s.stats.format_known ? s.stats.format.channels : 0;
    const bool sbr_seen = sbr_probe_found(scan.sbr) || sbr_probe_found(s.sbr);
    const std::string profile = profile_name(base, out_rate, out_channels, sbr_seen);
    const std::string rate_note = sbr_rate_note(base, out_rate, out_channels, sbr_seen);
    if (tags.ended_in_tag && !o.quiet)
        fprintf(stderr, "aacdec: warning: the input ends inside an %s tag (the tag at byte %" PRIu64 " claims %" PRIu64
                        " bytes, %" PRIu64 " were there)\n",
                tags.last_kind.c_str(), tags.last_start, tags.last_size, tags.pos - tags.last_start);
    if (o.info) {
        StreamFacts facts;
        facts.input = o.input;
        facts.kind = kind;
        facts.profile = profile;
        facts.rate_note = rate_note;
        facts.base = base;
        facts.stats = &s.stats;
        facts.stats_complete = !s.info_only && !s.stop;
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
                                     (!s.error.empty() ? " (" + s.error + ")"
                                      : !s.refusal_cause.empty() ? " (" + s.refusal_cause + ")" : std::string()));
        return kOk;
    } else if (!o.quiet) {
        Summary sum;
        sum.input = o.input;
        sum.kind = profile.empty() ? kind : kind + ", " + profile;
        if (!rate_note.empty())
            sum.kind += " (" + rate_note + ")";
        sum.wall_seconds = t1 - t0;
        sum.stats = &s.stats;
        sum.out = &out;
        sum.memory = mem;
        sum.verbose = o.verbose;
        sum.output_failed = !out_ok;
        sum.tags = tag_skip_summary(tags);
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
        code = 128 + sig; // a write the signal cut short is part of the interruption
    } else if (s.stats.frames == 0 && read_ok && out_ok) {
        fprintf(stderr, "aacdec: %s: no audio was decoded%s\n", o.input.c_str(),
                s.refusal_cause.empty() ? "" : (" (" + s.refusal_cause + ")").c_str());
        if (code == kOk)
            code = kFailed;
    }
    fflush(stdout);
    // The library stays loaded until the process ends: unloading it at exit
    // gains nothing, and a core with thread-local state would leave a stale
    // TLS slot behind for LeakSanitizer's exit scan to trip over.
    return code;
}
