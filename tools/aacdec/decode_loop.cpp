// SPDX-License-Identifier: GPL-2.0-or-later
#include "decode_loop.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channel_order.h"
#include "host_memory.h"
#include "interrupt.h"

namespace {

void describe_position(const DecodeSession *s, uint64_t consumed_before, char *buf, size_t n)
{
    if (s->where.is_packet) {
        if (s->where.byte >= 0)
            snprintf(buf, n, "packet %" PRIu64 " (byte %" PRId64 ")", s->where.packet, s->where.byte);
        else
            snprintf(buf, n, "packet %" PRIu64, s->where.packet);
    } else {
        // Bytes the library consumed; tags taken out of the input count too.
        const uint64_t at = s->tags != nullptr ? tag_skip_input_offset(*s->tags, consumed_before) : consumed_before;
        snprintf(buf, n, "byte %" PRIu64, at);
    }
}

// Failure lines shown before the rest are only counted (all with -v): a
// stream of garbage fails at nearly every byte.
constexpr uint64_t kShownFailures = 20;

// --info gives up on a stream whose first frames all fail.
constexpr uint64_t kInfoFailures = 32;

bool show_failure(DecodeSession *s)
{
    if (s->describing && s->stats.failures >= kInfoFailures && s->stats.frames == 0) {
        s->stop = true;
        s->error = std::to_string(s->stats.failures) + " frames failed, none decoded";
    }
    if (s->describing && !s->opts->verbose)
        return false; // --info describes; -v shows what failed
    if (s->opts->verbose || s->stats.failures <= kShownFailures)
        return true;
    if (s->stats.failures == kShownFailures + 1)
        fprintf(stderr, "aacdec: further failed frames are counted, not shown (-v shows them all)\n");
    return false;
}

// A frame cut short by the end of the input is a warning, not a failed
// frame: everything whole before it was decoded (as FFmpeg sees it too).
uint64_t failures(const DecodeSession *s)
{
    return s->loop.failed_frames + s->stats.hidden_failures - (s->stats.truncated_end ? 1 : 0);
}

void strict_stop(DecodeSession *s)
{
    if (s->opts->strict) {
        s->stop = true;
        s->error = "stopped at the first failed frame (--strict)";
    }
}

// The shared loop reports each failed frame once.
int on_failure(void *user, const AacdHostFailure *f)
{
    DecodeSession *s = static_cast<DecodeSession *>(user);
    if (s->stop)
        return 1;
    if (f->truncated_end) {
        s->stats.truncated_end = true;
        s->stats.failures = failures(s);
        if (!s->opts->quiet || s->opts->strict) {
            char pos[96];
            describe_position(s, f->stream_byte, pos, sizeof pos);
            fprintf(stderr, "aacdec: warning: the input ends inside a frame (at %s); its bytes are not decoded\n", pos);
        }
        if (s->opts->strict) {
            s->stop = true;
            s->error = "the input ends inside a frame (--strict)";
        }
        return s->stop ? 1 : 0;
    }
    s->stats.failures = failures(s);
    // A refused header or profile: what in the header is the cause.
    std::string why;
    if (!s->refusal_cause.empty() &&
        (f->status == STATUS_UNSUPPORTED_PROFILE || (f->status == STATUS_BAD_PARAMETER && s->adif))) {
        why = (f->status == STATUS_BAD_PARAMETER ? "the ADIF header was refused: " : "unsupported profile: ") +
              s->refusal_cause;
    }
    if (show_failure(s)) {
        char pos[96];
        describe_position(s, f->stream_byte, pos, sizeof pos);
        const uint64_t frame = s->stats.frames + s->stats.empty_frames + s->stats.failures;
        const char *core = f->core_error;
        // A stream error with no core error on record did not come from
        // the core: the library found no frame header where one belongs.
        if (f->status == STATUS_STREAM_ERROR && core == nullptr)
            core = "none; no frame header found";
        const char *text = why.empty() ? aacd_host_status_text(f->status) : why.c_str();
        if (core != nullptr)
            fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: %s (core: %s)\n", frame, pos, text, core);
        else
            fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: %s\n", frame, pos, text);
    }
    strict_stop(s);
    return s->stop ? 1 : 0;
}

// A decoded call that consumed input but gave no PCM. The first frame that
// a FAAD2-style decoder decodes after (re)initialisation gives none; it is
// also the frame that announces the format (STATUS_FORMAT_CHANGED). Any
// other empty frame is a lost one: in ADTS streams the library passes a core
// failure off as a success without samples, so this is the only trace of it.
void note_empty_frame(DecodeSession *s, StatusCode st, uint64_t consumed_before)
{
    if (s->stop)
        return; // the rest of the buffer runs out unseen (the loop stops at its next callback)
    ++s->stats.empty_frames;
    if (st == STATUS_FORMAT_CHANGED)
        return;
    if (s->stats.format_known) {
        uint32_t rate = 0, channels = 0;
        s->lib->host.ops.get_para(s->inst, PARAM_SAMPLE_RATE, &rate);
        s->lib->host.ops.get_para(s->inst, PARAM_CHANNELS, &channels);
        if (channels != 0 && (rate != s->stats.format.sample_rate || channels != s->stats.format.channels))
            return; // a new format's first frame, not (yet) announced
    }
    --s->stats.empty_frames;
    ++s->stats.hidden_failures;
    s->stats.failures = failures(s);
    char pos[96];
    describe_position(s, consumed_before, pos, sizeof pos);
    uint64_t frame = s->stats.frames + s->stats.empty_frames + s->stats.failures;
    if (show_failure(s))
        fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: no samples (a core error that the library does not report)\n",
                frame, pos);
    strict_stop(s);
}

// WAV order for a format of more than two channels: the library has put
// the channels into the tables' WAV order, or announced the order it
// delivers them in; either way the layout says where each channel goes.
void choose_wav_order(DecodeSession *s, const OutputFormat &f, bool shape_changed, PcmFormat *pf)
{
    uint8_t perm[12];
    uint32_t mask = 0;
    if (s->ordered != nullptr && wav_order(f.layout, f.channels, perm, &mask)) {
        pf->channel_mask = mask;
        bool identity = true;
        for (uint32_t i = 0; i < f.channels; ++i) {
            identity = identity && perm[i] == i;
            s->wav_perm[i] = perm[i];
            s->stats.format.layout[i] = f.layout[perm[i]];  // the order written
        }
        s->reordering = !identity;
    } else if (shape_changed && !s->opts->quiet) {
        fprintf(stderr, "aacdec: the stream states no speaker positions for its %u channels; written in the "
                        "order it lists them, without a channel mask\n", f.channels);
    }
}

int on_format(void *user, const OutputFormat *format)
{
    DecodeSession *s = static_cast<DecodeSession *>(user);
    const OutputFormat f = *format;
    const bool first = !s->stats.format_known;
    const bool shape_changed =
        first || f.sample_rate != s->stats.format.sample_rate || f.channels != s->stats.format.channels;
    s->stats.format = f;
    s->stats.format_known = true;
    ++s->stats.format_changes;

    PcmFormat pf;
    pf.sample_rate = f.sample_rate;
    pf.channels = f.channels;
    s->downmixing = s->opts->downmix_stereo && downmix_gains(f.layout, f.channels, s->gains);
    if (s->opts->downmix_stereo && !s->downmixing && f.channels > 2 && shape_changed && !s->opts->quiet)
        fprintf(stderr, "aacdec: --downmix stereo folds 3 to 6 channels; %u channels are written as they are\n",
                f.channels);
    if (s->downmixing) {
        pf.channels = 2;
        s->stats.downmixed = true;
    }
    s->reordering = false;
    if (!s->downmixing && f.channels > 2 && s->opts->order == ChannelOrder::Wav)
        choose_wav_order(s, f, shape_changed, &pf);
    if (s->opts->verbose)
        fprintf(stderr, "aacdec: format: %u Hz, %u channel%s (%s)%s\n", f.sample_rate, f.channels,
                f.channels == 1 ? "" : "s", layout_text(f.layout, f.channels).c_str(),
                f.layout_from_table == 1 ? ", reordered" : "");
    if (!first && shape_changed && !s->opts->quiet)
        fprintf(stderr, "aacdec: the stream changes to %u Hz, %u channels after %" PRIu64 " frames\n", f.sample_rate,
                f.channels, s->stats.frames);
    std::string err;
    if (!s->out->started || shape_changed || pf.channel_mask != s->out->format.channel_mask) {
        if (!pcm_writer_set_format(s->out, pf, &err)) {
            s->stop = true;
            s->output_error = true;
            s->error = err;
        }
    }
    return s->stop ? 1 : 0;
}

// The part [*first, *last) of a frame of *last samples that lies inside
// the trim window; the window moves on past the frame.
void trim_frame(DecodeSession *s, int64_t *first, int64_t *last)
{
    // The window counts the container's samples; PCM at another rate
    // (SBR at the core's rate, half the container's) is scaled to it.
    const int64_t frames = *last;
    const int64_t out_rate = s->stats.format.sample_rate, in_rate = s->trim.rate;
    const bool scaled = in_rate > 0 && out_rate > 0 && in_rate != out_rate;
    const int64_t span = scaled ? frames * in_rate / out_rate : frames;
    int64_t pos = s->trim.next_pos, wfirst = 0, wlast = span;
    if (pos < s->trim.start)
        wfirst = s->trim.start - pos < span ? s->trim.start - pos : span;
    if (pos + span > s->trim.end)
        wlast = s->trim.end - pos > wfirst ? s->trim.end - pos : wfirst;
    *first = scaled ? wfirst * out_rate / in_rate : wfirst;
    *last = scaled ? wlast * out_rate / in_rate : wlast;
    s->trim.next_pos += span;
    s->stats.trimmed += static_cast<uint64_t>(frames - (*last - *first));
}

void deliver(DecodeSession *s, const uint8_t *buf, uint32_t bytes)
{
    const uint32_t ch = s->stats.format.channels;
    if (ch == 0 || bytes % (2 * ch) != 0) {
        s->stop = true;
        s->error = "the library delivered " + std::to_string(bytes) + " PCM bytes for " + std::to_string(ch) +
                   " channels";
        return;
    }
    ++s->stats.frames;
    if (s->info_only) {
        s->stop = true;
        return;
    }
    int64_t first = 0, last = bytes / (2 * ch); // the part of this frame that is kept
    if (s->trim.active)
        trim_frame(s, &first, &last);
    if (last <= first)
        return;
    const int16_t *samples = reinterpret_cast<const int16_t *>(buf) + first * ch;
    uint32_t out_ch = ch;
    if (s->downmixing) {
        downmix_stereo(samples, static_cast<size_t>(last - first), ch, s->gains, s->mix);
        samples = s->mix;
        out_ch = 2;
    } else if (s->reordering) {
        int16_t *o = s->ordered;
        for (int64_t i = 0; i < last - first; ++i, samples += ch)
            for (uint32_t c = 0; c < ch; ++c)
                *o++ = samples[s->wav_perm[c]];
        samples = s->ordered;
    }
    std::string opened, err;
    if (!pcm_writer_write(s->out, samples, static_cast<size_t>((last - first) * out_ch), &opened, &err)) {
        s->stop = true;
        s->output_error = true;
        s->error = err;
        return;
    }
    if (!opened.empty() && !s->opts->quiet)
        fprintf(stderr, "aacdec: continuing in %s\n", opened.c_str());
    s->stats.samples += static_cast<uint64_t>(last - first);
    if (s->stats.format.sample_rate > 0)
        s->stats.seconds += double(last - first) / s->stats.format.sample_rate;
}

// PCM of one frame. The loop has read the format before the first PCM,
// announced or not.
int on_pcm(void *user, const uint8_t *pcm, uint32_t bytes, const OutputFormat *)
{
    DecodeSession *s = static_cast<DecodeSession *>(user);
    s->pcm_handed = true;
    if (!s->stop)
        deliver(s, pcm, bytes);
    if (interrupt_signal() != 0)
        s->stop = true;
    return s->stop ? 1 : 0;
}

// After every call: counts, the empty frames that hide a core failure, the
// progress line.
void on_call(void *user, const AacdHostCall *c)
{
    DecodeSession *s = static_cast<DecodeSession *>(user);
    s->stats.calls = s->loop.calls;
    s->stats.consumed = s->loop.consumed;
    s->stats.fed = s->loop.taken;
    if (c->verdict == AACD_HOST_DECODED && c->pcm_bytes == 0 && c->consumed > 0)
        note_empty_frame(s, c->status, s->loop.consumed - c->consumed);
    // A frame whose PCM the loop dropped whole (an encoder delay) was
    // decoded all the same.
    if (c->verdict == AACD_HOST_DECODED && c->pcm_bytes != 0 && !s->pcm_handed && !s->stop)
        ++s->stats.frames;
    s->pcm_handed = false;
    if (s->on_progress != nullptr)
        s->on_progress(*s);
}

// A feed or drain that stopped for something other than the host.
void note_result(DecodeSession *s, AacdHostResult r)
{
    if (r == AACD_HOST_OK || r == AACD_HOST_STOPPED || s->stop)
        return;
    s->stats.stuck = true;
    s->stop = true;
    s->error = std::string(r == AACD_HOST_SETUP ? "decoding stopped: " : "the library misbehaved: ") + s->loop.detail;
}

} // namespace

namespace {

// The stream's parameters, as far as the options or the container give them.
bool set_stream_params(const DecodeSession *s, const uint8_t *asc, uint32_t asc_size, uint32_t stream_format,
                       bool framed, uint32_t rate, uint32_t channels, std::string *err)
{
    const AacdHostOps &lo = s->lib->host.ops;
    uint32_t v = stream_format;
    lo.set_para(s->inst, PARAM_STREAM_FORMAT, &v);
    if (framed) {
        v = 1;
        lo.set_para(s->inst, PARAM_FRAMED_INPUT, &v);
    }
    if (asc != nullptr && asc_size > 0) {
        CodecData cd;
        memset(&cd, 0, sizeof cd);
        cd.size = asc_size;
        cd.data = asc;
        lo.set_para(s->inst, PARAM_CODEC_DATA, &cd);
    }
    if (rate != 0) {
        v = rate;
        lo.set_para(s->inst, PARAM_SAMPLE_RATE, &v);
    }
    if (channels != 0) {
        v = channels;
        if (lo.set_para(s->inst, PARAM_CHANNELS, &v) != STATUS_OK) {
            *err = "the library refuses " + std::to_string(channels) + " channels";
            return false;
        }
    }
    return true;
}

// The channel tables for WAV order, and the buffers the options need:
// reordering, our own output buffer, the downmix.
bool set_up_output(DecodeSession *s, std::string *err)
{
    const AacdHostOps &lo = s->lib->host.ops;
    const Options *opts = s->opts;
    if (opts->order == ChannelOrder::Wav) {
        ChannelTables t = wav_channel_tables();
        lo.set_para(s->inst, PARAM_CHANNEL_TABLES, &t);
        s->ordered = static_cast<int16_t *>(malloc(AACD_OUTPUT_BUFFER_SIZE));
        if (s->ordered == nullptr) {
            *err = "no memory for the channel order";
            return false;
        }
    }
    if (!opts->library_buffers) {
        uint32_t need = 0;
        lo.get_para(s->inst, PARAM_OUTPUT_BUFFER_SIZE, &need);
        if (need < AACD_OUTPUT_BUFFER_SIZE)
            need = AACD_OUTPUT_BUFFER_SIZE;
        s->pcm = static_cast<uint8_t *>(malloc(need));
        if (s->pcm == nullptr) {
            *err = "no memory for the output buffer";
            return false;
        }
    }
    if (opts->downmix_stereo) {
        // At most one output buffer's frames of 3 or more channels.
        s->mix = static_cast<int16_t *>(malloc(AACD_OUTPUT_BUFFER_SIZE / 3 * 2 + 16));
        if (s->mix == nullptr) {
            *err = "no memory for the downmix";
            return false;
        }
    }
    return true;
}

} // namespace

bool session_open(DecodeSession *s, const Library *lib, const Options *opts, PcmWriter *out, const uint8_t *asc,
                  uint32_t asc_size, uint32_t stream_format, bool framed, uint32_t rate, uint32_t channels,
                  std::string *err)
{
    s->lib = lib;
    s->opts = opts;
    s->out = out;
    const AacdHostOps &lo = lib->host.ops;
    MemoryOps ops = host_memory_ops();
    s->inst = lo.create(&ops);
    if (s->inst == nullptr) {
        *err = "the library could not create a decoder";
        return false;
    }
    if (!set_stream_params(s, asc, asc_size, stream_format, framed, rate, channels, err) ||
        !set_up_output(s, err))
        return false;
    aacd_host_loop_init(&s->loop, &lo, s->inst, s->pcm, host_free);
    s->loop.framed = framed ? 1 : 0;
    s->loop.callbacks.user = s;
    s->loop.callbacks.format = on_format;
    s->loop.callbacks.pcm = on_pcm;
    s->loop.callbacks.failure = on_failure;
    s->loop.callbacks.call = on_call;
    return true;
}

void session_feed(DecodeSession *s, const uint8_t *data, uint32_t size)
{
    if (s->stop)
        return;
    note_result(s, aacd_host_loop_feed(&s->loop, data, size));
    if (interrupt_signal() != 0)
        s->stop = true;
}

void session_drain(DecodeSession *s)
{
    if (s->stop)
        return;
    note_result(s, aacd_host_loop_drain(&s->loop));
    s->stats.failures = failures(s);
}

void session_close(DecodeSession *s)
{
    s->stats.trimmed += s->loop.skipped_samples;
    s->loop.skipped_samples = 0;
    if (s->inst != nullptr)
        s->lib->host.ops.destroy(s->inst);
    s->inst = nullptr;
    free(s->pcm);
    s->pcm = nullptr;
    free(s->mix);
    s->mix = nullptr;
    free(s->ordered);
    s->ordered = nullptr;
}
