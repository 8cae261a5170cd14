#include "decode_loop.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channel_order.h"
#include "host_memory.h"

namespace {

// Consecutive calls without visible progress before the loop gives up.
// While feeding, a call that drops a byte lets the next call take one, so a
// few suffice; while draining, up to a staging buffer's worth of single
// dropped bytes can pass unseen.
constexpr uint32_t kFeedPatience = 64;
constexpr uint32_t kDrainPatience = 5000;

void describe_position(const DecodeSession *s, uint64_t consumed_before, char *buf, size_t n)
{
    if (s->where.is_packet) {
        if (s->where.byte >= 0)
            snprintf(buf, n, "packet %" PRIu64 " (byte %" PRId64 ")", s->where.packet, s->where.byte);
        else
            snprintf(buf, n, "packet %" PRIu64, s->where.packet);
    } else {
        snprintf(buf, n, "byte %" PRIu64, consumed_before);
    }
}

// Failure lines shown before the rest are only counted (all with -v): a
// stream of garbage fails at nearly every byte.
constexpr uint64_t kShownFailures = 20;

bool show_failure(const DecodeSession *s)
{
    if (s->opts->verbose || s->stats.failures <= kShownFailures)
        return true;
    if (s->stats.failures == kShownFailures + 1)
        fprintf(stderr, "aacdec: further failed frames are counted, not shown (-v shows them all)\n");
    return false;
}

void report_failure(DecodeSession *s, StatusCode st, uint64_t consumed_before, bool progressed)
{
    // One report per failed frame: the same status again with nothing
    // consumed in between is the same frame being retried.
    if (st == s->last_fail && !s->fail_pending_progress && !progressed)
        return;
    s->last_fail = st;
    s->fail_pending_progress = false;
    ++s->stats.failures;
    char pos[96];
    describe_position(s, consumed_before, pos, sizeof pos);
    uint64_t frame = s->stats.frames + s->stats.empty_frames + s->stats.failures;
    const char *core = nullptr;
    if (st == STATUS_STREAM_ERROR || st == STATUS_INIT_ERROR || st == STATUS_SETUP_ERROR)
        core = s->lib->last_error(s->inst);
    // A stream error with no core error on record did not come from the
    // core: the library found no frame header where the format needs one.
    if (st == STATUS_STREAM_ERROR && core != nullptr && strcmp(core, "AACD_ERROR_NO_ERROR") == 0)
        core = "none; no frame header found";
    if (show_failure(s)) {
        if (core != nullptr)
            fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: %s (core: %s)\n", frame, pos, status_name(st), core);
        else
            fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: %s\n", frame, pos, status_name(st));
    }
    if (s->opts->strict) {
        s->stop = true;
        s->error = "stopped at the first failed frame (--strict)";
    }
}

// A decoded call that consumed input but gave no PCM. The first frame that
// a FAAD2-style decoder decodes after (re)initialisation gives none; it is
// also the frame that announces the format (STATUS_FORMAT_CHANGED). Any
// other empty frame is a lost one: in ADTS streams the library passes a core
// failure off as a success without samples, so this is the only trace of it.
void note_empty_frame(DecodeSession *s, StatusCode st, uint64_t consumed_before)
{
    ++s->stats.empty_frames;
    if (st == STATUS_FORMAT_CHANGED)
        return;
    if (s->stats.format_known) {
        uint32_t rate = 0, channels = 0;
        s->lib->get_para(s->inst, PARAM_SAMPLE_RATE, &rate);
        s->lib->get_para(s->inst, PARAM_CHANNELS, &channels);
        if (channels != 0 && (rate != s->stats.format.sample_rate || channels != s->stats.format.channels))
            return; // a new format's first frame, not (yet) announced
    }
    --s->stats.empty_frames;
    ++s->stats.hidden_failures;
    ++s->stats.failures;
    char pos[96];
    describe_position(s, consumed_before, pos, sizeof pos);
    uint64_t frame = s->stats.frames + s->stats.empty_frames + s->stats.failures;
    if (show_failure(s))
        fprintf(stderr, "aacdec: frame %" PRIu64 " at %s: no samples (a core error that the library does not report)\n",
                frame, pos);
    s->last_fail = STATUS_OK;
    if (s->opts->strict) {
        s->stop = true;
        s->error = "stopped at the first failed frame (--strict)";
    }
}

void handle_format(DecodeSession *s)
{
    OutputFormat f;
    memset(&f, 0, sizeof f);
    s->lib->get_para(s->inst, PARAM_OUTPUT_FORMAT, &f);
    const bool first = !s->stats.format_known;
    const bool shape_changed =
        first || f.sample_rate != s->stats.format.sample_rate || f.channels != s->stats.format.channels;
    s->stats.format = f;
    s->stats.format_known = true;
    ++s->stats.format_changes;

    PcmFormat pf;
    pf.sample_rate = f.sample_rate;
    pf.channels = f.channels;
    if (f.channels > 2 && s->opts->order == ChannelOrder::Wav) {
        if (f.layout_from_table == 1) {
            pf.channel_mask = wav_channel_mask(f.channels);
        } else if (shape_changed) {
            fprintf(stderr, "aacdec: %u channels could not be put into WAV order; written in the core's order "
                            "without speaker positions\n", f.channels);
        }
    }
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
            return;
        }
    }
}

void deliver(DecodeSession *s, const uint8_t *buf, uint32_t bytes)
{
    if (!s->stats.format_known)
        handle_format(s); // PCM without an announcement: take the record as it stands
    if (s->stop)
        return;
    const uint32_t ch = s->stats.format.channels;
    if (ch == 0 || bytes % (2 * ch) != 0 || bytes > AACD_OUTPUT_BUFFER_SIZE) {
        s->stop = true;
        s->error = "the library delivered " + std::to_string(bytes) + " PCM bytes for " + std::to_string(ch) +
                   " channels";
        return;
    }
    ++s->stats.frames;
    int64_t frames = bytes / (2 * ch);
    int64_t first = 0, last = frames; // the part of this frame that is kept
    if (s->trim.active) {
        int64_t pos = s->trim.next_pos;
        if (pos < s->trim.start)
            first = s->trim.start - pos < frames ? s->trim.start - pos : frames;
        if (pos + frames > s->trim.end)
            last = s->trim.end - pos > first ? s->trim.end - pos : first;
        s->trim.next_pos += frames;
        s->stats.trimmed += static_cast<uint64_t>(frames - (last - first));
    }
    if (last <= first)
        return;
    const int16_t *samples = reinterpret_cast<const int16_t *>(buf) + first * ch;
    std::string opened, err;
    if (!pcm_writer_write(s->out, samples, static_cast<size_t>((last - first) * ch), &opened, &err)) {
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

// One decode call. Returns its status; *progressed tells whether anything
// moved (input taken, bytes consumed, PCM delivered).
StatusCode call(DecodeSession *s, const uint8_t *input, uint32_t size, uint32_t *offset, bool *progressed)
{
    uint8_t *buf = s->pcm;
    uint32_t bytes = 0;
    const uint32_t before = *offset;
    const uint64_t consumed_before = s->stats.consumed;
    StatusCode st = s->lib->decode(s->inst, input, size, offset, &buf, &bytes);
    ++s->stats.calls;
    uint32_t consumed = 0;
    s->lib->get_para(s->inst, PARAM_CONSUMED_BYTES, &consumed);
    s->stats.consumed += consumed;
    s->last_consumed = consumed;
    if (*offset < before || *offset > size) {
        s->stop = true;
        s->error = "the library moved the input offset from " + std::to_string(before) + " to " +
                   std::to_string(*offset) + " in a buffer of " + std::to_string(size);
        return st;
    }
    s->stats.fed += *offset - before;
    *progressed = *offset != before || consumed > 0 || bytes > 0;
    if (*progressed)
        s->fail_pending_progress = true;

    if (s->pcm != nullptr && buf != s->pcm) {
        s->stop = true;
        s->error = "the library replaced the output buffer it was given";
        return st;
    }
    switch (st) {
    case STATUS_OK:
    case STATUS_FORMAT_CHANGED:
        if (st == STATUS_FORMAT_CHANGED)
            handle_format(s);
        if (bytes > 0 && buf == nullptr) {
            s->stop = true;
            s->error = "the library reported PCM without a buffer";
        } else if (bytes > 0 && !s->stop) {
            deliver(s, buf, bytes);
        } else if (bytes == 0 && consumed > 0) {
            note_empty_frame(s, st, consumed_before);
        }
        break;
    case STATUS_NEED_MORE_DATA:
    case STATUS_END_OF_STREAM:
        break;
    default:
        report_failure(s, st, consumed_before, *progressed);
        break;
    }
    // A buffer the library obtained is ours now.
    if (s->pcm == nullptr && buf != nullptr)
        host_free(buf);
    if (s->on_progress != nullptr)
        s->on_progress(*s);
    return st;
}

} // namespace

const char *status_name(StatusCode st)
{
    switch (st) {
    case STATUS_OK: return "ok";
    case STATUS_STREAM_ERROR: return "stream error";
    case STATUS_BAD_PARAMETER: return "bad parameter (frame length out of range or unreadable header)";
    case STATUS_NO_MEMORY: return "out of memory";
    case STATUS_SETUP_ERROR: return "core setup failed";
    case STATUS_UNSUPPORTED_PROFILE: return "unsupported profile (only AAC LC is decoded)";
    case STATUS_INIT_ERROR: return "core initialisation failed";
    case STATUS_NEED_MORE_DATA: return "needs more data";
    case STATUS_FORMAT_CHANGED: return "format changed";
    case STATUS_END_OF_STREAM: return "end of stream";
    default: return "unknown status";
    }
}

bool session_open(DecodeSession *s, const Library *lib, const Options *opts, PcmWriter *out, const uint8_t *asc,
                  uint32_t asc_size, uint32_t stream_format, bool framed, uint32_t rate, uint32_t channels,
                  std::string *err)
{
    s->lib = lib;
    s->opts = opts;
    s->out = out;
    MemoryOps ops = host_memory_ops();
    s->inst = lib->create(&ops);
    if (s->inst == nullptr) {
        *err = "the library could not create a decoder";
        return false;
    }
    uint32_t v = stream_format;
    lib->set_para(s->inst, PARAM_STREAM_FORMAT, &v);
    if (framed) {
        v = 1;
        lib->set_para(s->inst, PARAM_FRAMED_INPUT, &v);
    }
    if (asc != nullptr && asc_size > 0) {
        CodecData cd;
        memset(&cd, 0, sizeof cd);
        cd.size = asc_size;
        cd.data = asc;
        lib->set_para(s->inst, PARAM_CODEC_DATA, &cd);
    }
    if (rate != 0) {
        v = rate;
        lib->set_para(s->inst, PARAM_SAMPLE_RATE, &v);
    }
    if (channels != 0) {
        v = channels;
        if (lib->set_para(s->inst, PARAM_CHANNELS, &v) != STATUS_OK) {
            *err = "the library refuses " + std::to_string(channels) + " channels";
            return false;
        }
    }
    if (opts->order == ChannelOrder::Wav) {
        ChannelTables t = wav_channel_tables();
        lib->set_para(s->inst, PARAM_CHANNEL_TABLES, &t);
    }
    if (!opts->library_buffers) {
        uint32_t need = 0;
        lib->get_para(s->inst, PARAM_OUTPUT_BUFFER_SIZE, &need);
        if (need < AACD_OUTPUT_BUFFER_SIZE)
            need = AACD_OUTPUT_BUFFER_SIZE;
        s->pcm = static_cast<uint8_t *>(malloc(need));
        if (s->pcm == nullptr) {
            *err = "no memory for the output buffer";
            return false;
        }
    }
    return true;
}

void session_feed(DecodeSession *s, const uint8_t *data, uint32_t size)
{
    uint32_t offset = 0;
    uint32_t idle = 0;
    while (offset < size && !s->stop) {
        bool progressed = false;
        StatusCode st = call(s, data, size, &offset, &progressed);
        idle = progressed ? 0 : idle + 1;
        if (idle >= kFeedPatience && !s->stop) {
            s->stats.stuck = true;
            s->stop = true;
            s->error = std::string("the decoder makes no progress (") + status_name(st) + " at byte " +
                       std::to_string(s->stats.consumed) + "); giving up";
        }
    }
}

void session_drain(DecodeSession *s)
{
    uint32_t idle = 0;
    while (!s->stop) {
        uint32_t offset = 0;
        bool progressed = false;
        const uint64_t consumed_before = s->stats.consumed;
        StatusCode st = call(s, nullptr, 0, &offset, &progressed);
        // Nothing more can arrive: staged bytes that the library drops at
        // the end (or keeps waiting on) are an incomplete last frame.
        const bool dropped = st == STATUS_END_OF_STREAM && s->last_consumed > 0;
        if (st == STATUS_END_OF_STREAM && !dropped)
            return;
        if (dropped || (st == STATUS_NEED_MORE_DATA && !progressed)) {
            s->stats.truncated_end = true;
            ++s->stats.failures;
            fprintf(stderr, "aacdec: the input ends inside a frame (at byte %" PRIu64 "); its bytes are not decoded\n",
                    consumed_before);
            if (s->opts->strict) {
                s->stop = true;
                s->error = "stopped at the first failed frame (--strict)";
            }
            return;
        }
        idle = progressed ? 0 : idle + 1;
        if (idle >= kDrainPatience) {
            s->stats.stuck = true;
            s->stop = true;
            s->error = std::string("draining makes no progress (") + status_name(st) + "); giving up";
        }
    }
}

void session_close(DecodeSession *s)
{
    if (s->inst != nullptr)
        s->lib->destroy(s->inst);
    s->inst = nullptr;
    free(s->pcm);
    s->pcm = nullptr;
}
