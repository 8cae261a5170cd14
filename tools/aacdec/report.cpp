// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "channel_order.h"

namespace {

// These five variables carry the progress line's state between progress_start, progress_update and
// progress_end. Until progress_start turns this flag on, progress_update returns at once.
bool g_progress_enabled = false;
bool g_progress_shown = false;
double g_progress_after = 1.0;
// Both times are now_seconds() readings. The start stays fixed for the delay and the time-left
// estimate, while the last one moves on with each line drawn.
double g_progress_started = 0;
double g_progress_last = 0;

} // namespace

// The monotonic clock has an arbitrary zero, so only differences between two readings mean
// anything; in return, setting the system's time does not disturb them.
double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void progress_start(bool enabled, double after_seconds)
{
    // A redirected standard error gets no progress line, which would fill a log with control
    // sequences.
    g_progress_enabled = enabled && isatty(STDERR_FILENO);
    g_progress_after = after_seconds;
    g_progress_shown = false;
    g_progress_started = now_seconds();
    g_progress_last = g_progress_started;
}

void progress_update(const DecodeSession &s)
{
    // The clock is read only when the call count is a multiple of 64 (0, 64, 128, ...), which
    // keeps the cost per decode call small.
    if (!g_progress_enabled || (s.stats.calls & 63) != 0)
        return;
    double t = now_seconds();
    // The first line waits for the delay (a short decode shows none); later
    // ones come at most four times a second.
    if (!g_progress_shown ? t - g_progress_started < g_progress_after : t - g_progress_last < 0.25)
        return;
    g_progress_last = t;
    g_progress_shown = true;
    // How far through the input: bytes the library took, or for a
    // container the position of the packet being decoded.
    const uint64_t done = s.where.is_packet ? (s.where.byte > 0 ? static_cast<uint64_t>(s.where.byte) : 0) : s.stats.fed;
    char where[64] = "";
    // With an unknown size, no progress yet or a position past the stated size, the percentage is
    // left out. The test also keeps f above 0 and at most 1, so the division by f below never
    // meets zero.
    if (s.input_size > 0 && done > 0 && done <= s.input_size) {
        const double f = double(done) / double(s.input_size);
        // Assumes the rest goes at the pace so far: 30 s spent on 25% of the input gives 30 * 0.75
        // / 0.25 = 90 s, shown as 1:30.
        const double left = (t - g_progress_started) * (1 - f) / f;
        // Early in a huge input the estimate can pass any int: saturated.
        const uint64_t secs = left < 1e15 ? static_cast<uint64_t>(left) : uint64_t(1e15);
        snprintf(where, sizeof where, " %3.0f%%, %" PRIu64 ":%02u left,", f * 100, secs / 60,
                 static_cast<unsigned>(secs % 60));
    }
    // The carriage return and the erase sequence redraw the line in place, so a shorter text
    // leaves no tail of the longer one before it.
    fprintf(stderr, "\r\033[Kaacdec:%s %.1f s of audio, %" PRIu64 " frames, %" PRIu64 " KiB read, %" PRIu64 " failed",
            where, s.stats.seconds, s.stats.frames, s.stats.fed / 1024, s.stats.failures);
    fflush(stderr);
}

// Must run before anything else is printed on standard error, or that text lands on the end of the
// progress line. Clearing the flag makes a second call print nothing.
void progress_end()
{
    if (g_progress_shown)
        fprintf(stderr, "\r\033[K");
    g_progress_shown = false;
}

void print_summary(const Summary &s)
{
    // The stats pointer is used unchecked and must be set; s.out may be null.
    const DecodeStats &st = *s.stats;
    fprintf(stderr, "aacdec: %s: %s", s.input.c_str(), s.kind.c_str());
    if (st.format_known)
        fprintf(stderr, ", %u Hz, %u channel%s (%s)", st.format.sample_rate, st.format.channels,
                st.format.channels == 1 ? "" : "s", layout_text(st.format.layout, st.format.channels).c_str());
    if (st.downmixed)
        fprintf(stderr, ", downmixed to stereo");
    fprintf(stderr, "\n");
    // Seconds of audio per second of wall time: 60 s decoded in 1.5 s prints as 40.0x.
    double speed = s.wall_seconds > 0 ? st.seconds / s.wall_seconds : 0;
    fprintf(stderr, "  frames: %" PRIu64 " decoded, %" PRIu64 " failed; %" PRIu64 " samples per channel, %.3f s",
            st.frames, st.failures, st.samples, st.seconds);
    if (st.trimmed > 0)
        fprintf(stderr, " (%" PRIu64 " trimmed)", st.trimmed);
    if (st.hidden_failures > 0)
        fprintf(stderr, "; %" PRIu64 " of the failed frames gave no samples", st.hidden_failures);
    if (st.truncated_end)
        fprintf(stderr, "; the input ends inside a frame");
    fprintf(stderr, "; %.3f s, %.1fx real time\n", s.wall_seconds, speed);
    // One less than the counter is reported, so a count of 1 prints nothing and a count of 3
    // prints 2.
    if (st.format_changes > 1)
        fprintf(stderr, "  format changes: %" PRIu64 "\n", st.format_changes - 1);
    if (!s.tags.empty())
        fprintf(stderr, "  %s\n", s.tags.c_str());
    if (s.out != nullptr && !s.out->written.empty()) {
        fprintf(stderr, s.output_failed ? "  not written to the end (see the error below):" : "  written:");
        for (const std::string &f : s.out->written)
            fprintf(stderr, " %s", f.c_str());
        fprintf(stderr, "\n");
    } else if (s.out != nullptr && s.out->to_stdout) {
        fprintf(stderr, "  written: standard output\n");
    }
    if (s.verbose) {
        fprintf(stderr, "  decode calls: %" PRIu64 ", bytes taken: %" PRIu64 ", consumed: %" PRIu64
                        ", frames without PCM: %" PRIu64 "\n",
                st.calls, st.fed, st.consumed, st.empty_frames);
        fprintf(stderr, "  memory: %" PRIu64 " blocks obtained, %" PRIu64 " returned, peak %" PRIu64
                        " bytes, outstanding %" PRIu64 " bytes in %" PRIu64 " blocks\n",
                s.memory.allocations, s.memory.frees, s.memory.peak_bytes, s.memory.live_bytes,
                s.memory.live_blocks);
    }
}

namespace {

void print_rate(const StreamFacts &f)
{
    const DecodeStats &st = *f.stats;
    // The decoder's rate wins over the one from the headers. Where they differ, as with 48000 Hz
    // decoded from a 24000 Hz core, both are printed unless a rate note takes their place.
    const uint32_t rate = st.format_known ? st.format.sample_rate : f.base.rate;
    if (rate == 0)
        printf("sample rate: unknown\n");
    else if (!f.rate_note.empty())
        printf("sample rate: %u Hz (%s)\n", rate, f.rate_note.c_str());
    else if (f.base.known && f.base.rate != 0 && f.base.rate != rate)
        printf("sample rate: %u Hz (core %u Hz)\n", rate, f.base.rate);
    else
        printf("sample rate: %u Hz\n", rate);
}

void print_channels(const StreamFacts &f)
{
    const DecodeStats &st = *f.stats;
    // Falls from the decoded layout to the one the configuration names, then to a bare channel
    // count; the last two are marked as not decoded.
    if (st.format_known)
        printf("channels: %u (%s)\n", st.format.channels, layout_text(st.format.layout, st.format.channels).c_str());
    else if (f.base.known && f.base.channels > 0 && !config_layout_name(f.base.config).empty())
        printf("channels: %u (%s by configuration %u; coded, not decoded)\n", f.base.channels,
               config_layout_name(f.base.config).c_str(), f.base.config);
    else if (f.base.known && f.base.channels > 0)
        printf("channels: %u (coded; not decoded)\n", f.base.channels);
    else
        printf("channels: unknown\n");
}

struct Length {
    double seconds = 0;
    double bits = 0;           // per second
    bool decoded_all = false;  // the duration is what was decoded
};

// Duration: counted ADTS frames of 1024 core samples, or what the
// container states, or for a constant-rate ADIF stream its size.
Length stream_length(const StreamFacts &f)
{
    Length l;
    // The frames hold 1024 samples at the core rate, so the decoded rate must not be used here:
    // 1500 frames at 48000 Hz last 32 s.
    if (f.frames > 0 && f.base.rate > 0)
        l.seconds = double(f.frames) * 1024 / f.base.rate;
    else if (f.duration_samples > 0 && f.duration_rate > 0)
        l.seconds = double(f.duration_samples) / f.duration_rate;
    // Bytes counted over the frames come first, then the stated rates. The whole input's size is
    // the last choice, since it also counts whatever is not audio.
    if (f.frames > 0 && l.seconds > 0)
        l.bits = double(f.payload_bytes) * 8 / l.seconds;
    else if (f.bit_rate > 0)
        l.bits = double(f.bit_rate);
    else if (f.base.bitrate > 0)
        l.bits = f.base.bitrate;
    else if (l.seconds > 0 && f.input_size > 0)
        l.bits = double(f.input_size) * 8 / l.seconds;
    // Decoded time stands in only when nothing above gave a duration, and only after a full
    // decode; otherwise the stats cover just the first frames and the length would come out short.
    l.decoded_all = l.seconds == 0 && f.stats->seconds > 0 && f.stats_complete;
    if (l.decoded_all) {
        l.seconds = f.stats->seconds;
        // The size-based rate above needed a duration, which has only now become known.
        if (l.bits == 0 && f.input_size > 0)
            l.bits = double(f.input_size) * 8 / l.seconds;
    }
    // The reverse case, a rate without a duration: 480000 bytes at 128000 bit/s give 30 s. If this
    // fails too, seconds stays 0 and prints as unknown.
    if (l.seconds == 0 && l.bits > 0 && f.input_size > 0)
        l.seconds = double(f.input_size) * 8 / l.bits;
    return l;
}

void print_duration(const StreamFacts &f, const Length &l)
{
    const double seconds = l.seconds;
    // The negated form also catches NaN, which a test for seconds <= 0 would let through.
    if (!(seconds > 0)) {
        printf("duration: unknown\n");
        return;
    }
    // A container may state any duration: whole seconds in 64 bits,
    // saturated, so that a claim of millennia prints as what it says.
    const uint64_t total = seconds < 1.8e19 ? static_cast<uint64_t>(seconds) : UINT64_MAX;
    // Puts the fraction back on the whole seconds: 3725.5 gives 5 + 0.5 and prints as 1:02:05.500.
    // From 1e15 up the fraction is dropped, because a saturated total would leave a huge
    // difference here.
    const double in_minute = double(total % 60) + (seconds < 1e15 ? seconds - double(total) : 0.0);
    printf("duration: %" PRIu64 ":%02u:%06.3f (%.3f s", total / 3600, static_cast<unsigned>(total / 60 % 60),
           in_minute, seconds);
    if (f.frames > 0)
        printf(", %" PRIu64 " frames", f.frames);
    else if (l.decoded_all)
        printf(", as decoded");
    printf(")\n");
}

} // namespace

void print_info(const StreamFacts &f)
{
    printf("input: %s\n", f.input.c_str());
    printf("kind: %s\n", f.kind.c_str());
    printf("profile: %s\n", f.profile.empty() ? "unknown" : f.profile.c_str());
    print_rate(f);
    print_channels(f);
    // Worked out once for both lines below, since duration and bit rate may each be derived from
    // the other.
    const Length l = stream_length(f);
    print_duration(f, l);
    if (l.bits > 0)
        printf("bitrate: %.1f kbit/s\n", l.bits / 1000);
    else
        printf("bitrate: unknown\n");
}
