// SPDX-License-Identifier: GPL-2.0-or-later
#include "feed.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "adts_framer.h"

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
        long got = tag_skip_read(tags, in, buf.data(), n, plan.mode != ChunkMode::Reads, err);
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

// Feeds a container's AAC packets, one per buffer, keeping the timeline
// that --gapless trims against.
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
        sbr_probe_packet(&s->sbr, p.data, p.size);
        if (p.size > 0)
            session_feed(s, p.data, p.size);
    }
    // --info stops decoding at the first PCM; the SBR probe looks at a few
    // more packets (reading them only).
    while (s->info_only && s->stats.frames > 0 && s->sbr.blocks < kSbrProbeBlocks) {
        int r = container_next(c, &p, err);
        if (r < 0)
            return false;
        if (r == 0)
            break;
        sbr_probe_packet(&s->sbr, p.data, p.size);
    }
    if (o.gapless && !stated && !o.quiet)
        fprintf(stderr, "aacdec: --gapless: the container states no encoder delay or length; nothing is trimmed\n");
    return true;
}

