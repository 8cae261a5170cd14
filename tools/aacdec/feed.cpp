// SPDX-License-Identifier: GPL-2.0-or-later
#include "feed.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "aacd_host_loop.h"
#include "adts_framer.h"
#include "demux_module.h"

// The ADTS scan counts frames for --info; otherwise only its first header
// is used (to name the profile), and the rest of the input is not walked.
static bool scan_wanted(const DecodeSession *s)
{
    return s->scan != nullptr && (s->describing || s->scan->frames == 0);
}

// Feeds a bare stream (ADTS, ADIF, raw) from the input, in the buffers that
// --chunk asks for or, with --framed ADTS, one frame per buffer.
bool feed_bare(DecodeSession *s, InputFile *in, TagSkip *tags, const Options &o, bool framed_adts, std::string *err)
{
    if (framed_adts) {
        AdtsFramer fr;
        fr.in = in;
        fr.tags = tags;
        std::vector<uint8_t> frame;
        while (!s->stop) {
            int r = adts_next_frame(&fr, &frame, err);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            if (scan_wanted(s))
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
        long got = tag_skip_read(tags, in, buf.data(), n, plan.mode != ChunkMode::Reads, err);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (scan_wanted(s))
            adts_scan_feed(s->scan, buf.data(), static_cast<size_t>(got));
        session_feed(s, buf.data(), static_cast<uint32_t>(got));
    }
    return true;
}

// --info on ADTS: after the first frames, the rest of the input is only
// walked header by header for the frame count.
bool scan_rest(AdtsScan *scan, InputFile *in, TagSkip *tags, std::string *err)
{
    std::vector<uint8_t> buf(kInputReadSize);
    for (;;) {
        long got = tag_skip_read(tags, in, buf.data(), buf.size(), false, err);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        adts_scan_feed(scan, buf.data(), static_cast<size_t>(got));
    }
}

namespace {

// Where a cut ADTS frame starts in p: after the whole frames at its front,
// a header whose frame runs past the end of p. n when there is none.
uint32_t cut_adts_frame(const uint8_t *p, uint32_t n)
{
    uint32_t at = 0;
    while (n - at >= 7 && aacd_host_adts_sync(p + at, n - at)) {
        const uint32_t len = aacd_host_adts_frame_length(p + at, n - at);
        if (len < 7)
            return n;
        if (len > n - at)
            return at;
        at += len;
    }
    return n;
}

// A packet's place on the timeline, and what it marks for trimming.
// Returns whether the packet states a delay or an end of its own.
bool follow_timing(DecodeSession *s, const Container *c, const Packet &p)
{
    s->where.is_packet = true;
    s->where.packet = c->packets - 1;
    s->where.byte = p.byte;
    const bool stated = p.skip > 0 || p.skip_end > 0 || p.discard || (p.pos_known && p.pos < c->start);
    if (s->trim.active) {
        s->trim.next_pos = p.pos;
        if (p.skip > 0 && p.pos + p.skip > s->trim.start)
            s->trim.start = p.pos + p.skip;
        if (p.discard && p.duration > 0 && p.pos + p.duration > s->trim.start)
            s->trim.start = p.pos + p.duration;
        // Padding marked at a packet's end ends the stream there
        // (Matroska's DiscardPadding, on the last block).
        if (p.skip_end > 0 && p.duration > p.skip_end && p.pos + p.duration - p.skip_end < s->trim.end)
            s->trim.end = p.pos + p.duration - p.skip_end;
    }
    return stated;
}

// One packet to the library. A cut ADTS frame (the parser's last piece of
// a cut MPEG-TS packet) waits in tail: at the end of the input it is only
// reported, and before any further packet it is fed as any damaged frame is.
void feed_packet(DecodeSession *s, const Container *c, const Options &o, const Packet &p,
                 std::vector<uint8_t> *tail)
{
    if (!tail->empty()) {
        session_feed(s, tail->data(), static_cast<uint32_t>(tail->size()));
        tail->clear();
    }
    // FAAC's signature, where the container states no delay of its own.
    if (c->packets == 1 && o.gapless && c->window == DEMUX_WINDOW_NONE && !p.discard && p.skip == 0)
        s->loop.skip_samples = aacd_host_faac_delay(p.data, p.size, c->adts ? 1 : 0);
    uint32_t size = p.size;
    if (c->adts) {
        size = cut_adts_frame(p.data, p.size);
        tail->assign(p.data + size, p.data + p.size);
    }
    if (s->base != nullptr && !s->base->known && c->adts && size > 0)
        base_from_adts(p.data, size, s->base);
    sbr_probe_packet(&s->sbr, p.data, p.size);
    if (size > 0)
        session_feed(s, p.data, size);
}

// --info stops decoding at the first PCM; the SBR probe looks at a few
// more packets (reading them only).
bool probe_more_packets(DecodeSession *s, Container *c, std::string *err)
{
    Packet p;
    while (s->info_only && s->stats.frames > 0 && s->sbr.blocks < kSbrProbeBlocks) {
        int r = container_next(c, &p, err);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        sbr_probe_packet(&s->sbr, p.data, p.size);
    }
    return true;
}

} // namespace

// Feeds a container's AAC packets, one per buffer, keeping the timeline
// that the presentation window is trimmed against.
bool feed_container(DecodeSession *s, Container *c, const Options &o, std::string *err)
{
    if (o.gapless) {
        s->trim.active = true;
        s->trim.start = c->start;
        s->trim.end = c->end;
        s->trim.next_pos = c->start;
        s->trim.rate = c->sample_rate;
    }
    Packet p;
    std::vector<uint8_t> tail; // a cut ADTS frame at the end of the last packet
    bool stated = c->window != 0; // does the container state any delay or length?
    while (!s->stop) {
        int r = container_next(c, &p, err);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        if (follow_timing(s, c, p))
            stated = true;
        feed_packet(s, c, o, p, &tail);
    }
    if (!tail.empty() && !s->stop && !o.quiet)
        fprintf(stderr, "aacdec: the input ends inside an ADTS frame of packet %" PRIu64 " (%zu of its bytes are "
                        "there); the frames before it are decoded\n", c->packets - 1, tail.size());
    if (!probe_more_packets(s, c, err))
        return false;
    if (o.gapless_given && !stated && !o.quiet)
        fprintf(stderr, "aacdec: --gapless: the container states no encoder delay or length; nothing is trimmed\n");
    return true;
}
