// SPDX-License-Identifier: LGPL-2.1-or-later
// The host's decode loop: one decode call with its bookkeeping, a whole
// buffer fed, the drain at the end.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "aacd_host_loop.h"

namespace {

// Calls in a row that deliver PCM but neither take nor consume a byte: a
// library that decodes the same staged bytes again and again.
const uint32_t kMaxPcmOnlyCalls = 16;

void set_detail(AacdHostLoop *loop, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void set_detail(AacdHostLoop *loop, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(loop->detail, sizeof loop->detail, fmt, ap);
    va_end(ap);
}

// The first reason to stop wins.
void stop(AacdHostLoop *loop, AacdHostResult result)
{
    if (loop->result == AACD_HOST_OK)
        loop->result = result;
}

bool core_named(StatusCode st)
{
    return st == STATUS_STREAM_ERROR || st == STATUS_SETUP_ERROR || st == STATUS_INIT_ERROR;
}

void report_failure(AacdHostLoop *loop, StatusCode st, uint64_t stream_byte, bool truncated)
{
    ++loop->failed_frames;
    loop->in_failure = 1;
    AacdHostFailure f;
    memset(&f, 0, sizeof f);
    f.status = st;
    if (core_named(st) && !truncated && loop->ops->last_error != nullptr) {
        const char *name = loop->ops->last_error(loop->inst);
        if (name != nullptr && strcmp(name, "AACD_ERROR_NO_ERROR") != 0)
            f.core_error = name;
    }
    f.frame = loop->decoded + loop->failed_frames;
    f.stream_byte = stream_byte;
    f.buffer = loop->buffers == 0 ? 0 : loop->buffers - 1;
    f.truncated_end = truncated ? 1 : 0;
    AacdHostCallbacks &cb = loop->callbacks;
    if (cb.failure != nullptr && cb.failure(cb.user, &f) != 0) {
        set_detail(loop, "stopped by the host after a failed frame");
        stop(loop, AACD_HOST_STOPPED);
    }
}

void read_format(AacdHostLoop *loop)
{
    OutputFormat f;
    memset(&f, 0, sizeof f);
    loop->ops->get_para(loop->inst, PARAM_OUTPUT_FORMAT, &f);
    loop->format = f;
    loop->format_known = 1;
    AacdHostCallbacks &cb = loop->callbacks;
    if (cb.format != nullptr && cb.format(cb.user, &loop->format) != 0) {
        set_detail(loop, "stopped by the host at a format change");
        stop(loop, AACD_HOST_STOPPED);
    }
}

// Whether the library's answer is one a host can act on at all.
bool check_call(AacdHostLoop *loop, const AacdHostCall &c, const uint8_t *input, const uint8_t *buf)
{
    const uint32_t before = c.offset_before, after = c.offset_after, length = c.length;
    if (input != nullptr ? (after < before || after > (before > length ? before : length))
                         : after != before) {
        set_detail(loop, "the library moved the input offset from %u to %u in a buffer of %u", before,
                   after, length);
        return false;
    }
    if (input != nullptr && c.status == STATUS_END_OF_STREAM) {
        set_detail(loop, "the library ended the stream on a call with input");
        return false;
    }
    if (loop->pcm_buffer != nullptr && buf != loop->pcm_buffer) {
        set_detail(loop, "the library replaced the host's output buffer");
        return false;
    }
    if (c.pcm_bytes > AACD_OUTPUT_BUFFER_SIZE) {
        set_detail(loop, "the library reported %u PCM bytes, more than its %u-byte buffer", c.pcm_bytes,
                   AACD_OUTPUT_BUFFER_SIZE);
        return false;
    }
    if (c.pcm_bytes != 0 && buf == nullptr) {
        set_detail(loop, "the library reported %u PCM bytes without a buffer", c.pcm_bytes);
        return false;
    }
    return true;
}

// Hands the call to the host's hook and to the caller.
void finish_call(AacdHostLoop *loop, const AacdHostCall *c, AacdHostCall *out)
{
    if (out != nullptr)
        *out = *c;
    AacdHostCallbacks &cb = loop->callbacks;
    if (cb.call != nullptr)
        cb.call(cb.user, c);
}

// The host's limit on the calls of one feed or drain.
bool limit_reached(AacdHostLoop *loop, uint64_t calls)
{
    if (loop->call_limit == 0 || calls < loop->call_limit)
        return false;
    set_detail(loop, "stopped after %u calls, the host's limit", loop->call_limit);
    stop(loop, AACD_HOST_STOPPED);
    return true;
}

}  // namespace

extern "C" AacdHostVerdict aacd_host_classify(StatusCode status, int progressed)
{
    switch (status) {
    case STATUS_END_OF_STREAM:
        return AACD_HOST_ENDED;
    case STATUS_OK:
    case STATUS_FORMAT_CHANGED:
        return progressed ? AACD_HOST_DECODED : AACD_HOST_STALLED;
    case STATUS_NEED_MORE_DATA:
        return progressed ? AACD_HOST_NEEDS_INPUT : AACD_HOST_STALLED;
    default:
        return progressed ? AACD_HOST_FRAME_FAILED : AACD_HOST_REFUSED;
    }
}

extern "C" int aacd_host_is_refusal_status(StatusCode status)
{
    return status == STATUS_BAD_PARAMETER || status == STATUS_STREAM_ERROR ||
           status == STATUS_NO_MEMORY;
}

extern "C" void aacd_host_loop_init(AacdHostLoop *loop, const AacdHostOps *ops, DecoderInstance *inst,
                                    uint8_t *pcm_buffer, void (*free_pcm)(void *block))
{
    memset(loop, 0, sizeof *loop);
    loop->ops = ops;
    loop->inst = inst;
    loop->pcm_buffer = pcm_buffer;
    loop->free_pcm = free_pcm;
    loop->strict = 1;
}

namespace {

// The decode call itself, as the host sees it: status, offsets, consumed
// bytes, PCM.
AacdHostCall decode_once(AacdHostLoop *loop, const uint8_t *input, uint32_t length, uint32_t *offset,
                         uint8_t **buf)
{
    AacdHostCall c;
    memset(&c, 0, sizeof c);
    c.offset_before = *offset;
    c.status = loop->ops->decode(loop->inst, input, length, offset, buf, &c.pcm_bytes);
    ++loop->calls;
    loop->ops->get_para(loop->inst, PARAM_CONSUMED_BYTES, &c.consumed);
    c.draining = input == nullptr;
    c.length = input != nullptr ? length : 0;
    c.offset_after = *offset;
    loop->last_status = c.status;
    return c;
}

// What the library now holds, as the host can know it: codec data
// announced by size is taken but not staged. Returns the bytes of the
// call that were captured so.
uint32_t account_bytes(AacdHostLoop *loop, const AacdHostCall &c)
{
    const uint32_t taken = c.draining ? 0 : c.offset_after - c.offset_before;
    uint32_t captured = 0;
    if (loop->capture_size != 0 && taken != 0) {
        captured = taken < loop->capture_size ? taken : loop->capture_size;
        loop->capture_size = 0;
    }
    loop->taken += taken;
    loop->staged += taken - captured;
    loop->staged -= c.consumed < loop->staged ? c.consumed : loop->staged;
    loop->consumed += c.consumed;
    return captured;
}

// A frame's PCM to the host, after the encoder delay it asked to drop.
void hand_pcm(AacdHostLoop *loop, const uint8_t *buf, uint32_t bytes)
{
    if (!loop->format_known)
        read_format(loop);  // PCM that was never announced: the record as it stands
    ++loop->frames;
    loop->pcm_bytes += bytes;
    const uint8_t *pcm = buf;
    uint32_t pcm_len = bytes;
    if (loop->skip_samples != 0) {
        const uint32_t frame_bytes = 2 * (loop->format.channels != 0 ? loop->format.channels : 1);
        const uint32_t whole = bytes / frame_bytes;
        const uint32_t drop = loop->skip_samples < whole ? loop->skip_samples : whole;
        pcm += drop * frame_bytes;
        pcm_len -= drop * frame_bytes;
        loop->skip_samples -= drop;
        loop->skipped_samples += drop;
    }
    AacdHostCallbacks &cb = loop->callbacks;
    if (cb.pcm != nullptr && loop->result == AACD_HOST_OK && pcm_len != 0 &&
        cb.pcm(cb.user, pcm, pcm_len, &loop->format) != 0) {
        set_detail(loop, "stopped by the host while taking PCM");
        stop(loop, AACD_HOST_STOPPED);
    }
}

void on_decoded(AacdHostLoop *loop, const AacdHostCall &c, const uint8_t *buf, uint32_t captured)
{
    // A call that only took the codec data decoded no frame.
    const uint32_t staged_now = c.offset_after - c.offset_before - captured;
    if (captured != 0 && staged_now == 0 && c.consumed == 0 && c.pcm_bytes == 0)
        return;
    ++loop->decoded;
    loop->in_failure = 0;
    if (c.status == STATUS_FORMAT_CHANGED) {
        ++loop->format_changes;
        read_format(loop);
    }
    if (c.pcm_bytes != 0)
        hand_pcm(loop, buf, c.pcm_bytes);
}

// A failure without progress: a refusal the host must answer by changing
// its setup, or (strict) a call that broke the progress rule.
void on_refused(AacdHostLoop *loop, StatusCode st)
{
    ++loop->failed_calls;
    if (loop->strict && !aacd_host_is_refusal_status(st)) {
        set_detail(loop, "%s changed nothing: no offset advanced, no byte consumed",
                   aacd_host_status_name(st));
        stop(loop, AACD_HOST_NO_PROGRESS);
    } else {
        set_detail(loop, "%s (%s) changed nothing; the setup must change before the next call",
                   aacd_host_status_name(st), aacd_host_status_text(st));
        stop(loop, AACD_HOST_SETUP);
    }
}

// What the verdict asks of the loop.
void act_on(AacdHostLoop *loop, const AacdHostCall &c, const uint8_t *buf, uint32_t captured,
            uint64_t consumed_before)
{
    switch (c.verdict) {
    case AACD_HOST_DECODED:
        on_decoded(loop, c, buf, captured);
        break;
    case AACD_HOST_FRAME_FAILED:
        ++loop->failed_calls;
        if (!loop->in_failure && c.status != STATUS_NO_MEMORY)
            report_failure(loop, c.status, consumed_before, false);
        break;
    case AACD_HOST_REFUSED:
        on_refused(loop, c.status);
        break;
    case AACD_HOST_STALLED:
        set_detail(loop, "%s without progress: no offset advanced, no byte consumed, no PCM",
                   aacd_host_status_name(c.status));
        stop(loop, AACD_HOST_NO_PROGRESS);
        break;
    case AACD_HOST_NEEDS_INPUT:
    case AACD_HOST_ENDED:
        break;
    }
}

// The drain's last call ended the stream: after a call that waited for
// the rest of a frame that never came, or one that dropped the bytes of
// a frame as the stream ended, the last frame was incomplete.
void drain_ended(AacdHostLoop *loop, const AacdHostCall &c, bool waiting, uint64_t consumed_before)
{
    if (waiting || c.consumed != 0) {
        loop->truncated_end = 1;
        report_failure(loop, STATUS_NEED_MORE_DATA, consumed_before, true);
    }
}

// A drain call that stopped the loop. Not strict, one that made no
// progress is the end: the staged bytes that no call takes any further
// are an incomplete last frame (or junk after the last one).
void drain_stalled(AacdHostLoop *loop, const AacdHostCall &c, uint64_t consumed_before)
{
    if (loop->strict || c.progressed ||
        (loop->result != AACD_HOST_SETUP && loop->result != AACD_HOST_NO_PROGRESS))
        return;
    loop->result = AACD_HOST_OK;
    loop->detail[0] = '\0';
    loop->truncated_end = 1;
    if (!loop->in_failure)
        report_failure(loop, c.status, consumed_before, true);
}

}  // namespace

extern "C" AacdHostVerdict aacd_host_loop_call(AacdHostLoop *loop, const uint8_t *input,
                                               uint32_t length, uint32_t *offset, AacdHostCall *call)
{
    loop->result = AACD_HOST_OK;
    loop->detail[0] = '\0';
    uint8_t *buf = loop->pcm_buffer;
    const uint64_t consumed_before = loop->consumed;
    AacdHostCall c = decode_once(loop, input, length, offset, &buf);
    if (!check_call(loop, c, input, buf)) {
        stop(loop, AACD_HOST_LIBRARY_FAULT);
        c.verdict = AACD_HOST_STALLED;
    } else {
        const uint32_t captured = account_bytes(loop, c);
        c.progressed = c.offset_after != c.offset_before || c.consumed != 0 || c.pcm_bytes != 0;
        c.verdict = aacd_host_classify(c.status, c.progressed);
        act_on(loop, c, buf, captured, consumed_before);
    }
    loop->last_verdict = c.verdict;
    if (loop->pcm_buffer == nullptr && buf != nullptr && loop->free_pcm != nullptr)
        loop->free_pcm(buf);  // the library handed it over; the PCM has been taken
    finish_call(loop, &c, call);
    return c.verdict;
}

extern "C" StatusCode aacd_host_loop_reset(AacdHostLoop *loop)
{
    const StatusCode st = loop->ops->reset(loop->inst);
    loop->staged = 0;
    loop->in_failure = 0;
    return st;
}

extern "C" AacdHostResult aacd_host_loop_feed(AacdHostLoop *loop, const uint8_t *data, uint32_t length)
{
    uint32_t offset = 0;
    return aacd_host_loop_feed_from(loop, data, length, &offset);
}

extern "C" AacdHostResult aacd_host_loop_feed_from(AacdHostLoop *loop, const uint8_t *data,
                                                   uint32_t length, uint32_t *offset_io)
{
    loop->result = AACD_HOST_OK;
    loop->detail[0] = '\0';
    uint32_t &offset = *offset_io;
    uint64_t calls = 0;
    if (offset == 0) {
        ++loop->buffers;
        if (loop->framed)
            loop->in_failure = 0;  // a new buffer is a new frame
    }
    if (data == nullptr || length == 0)
        return AACD_HOST_OK;
    uint32_t pcm_only = 0;
    // Unframed, the library stages at most a few frames ahead and decodes
    // the rest with the next buffer or the drain; framed, each buffer is
    // decoded to its end.
    while (offset < length || (loop->framed && loop->staged != 0)) {
        AacdHostCall c;
        aacd_host_loop_call(loop, data, length, &offset, &c);
        if (c.offset_before >= length && c.status == STATUS_NEED_MORE_DATA && !c.progressed) {
            // The buffer was all taken and the library holds nothing of it
            // (codec data taken by size was counted as staged): done.
            loop->result = AACD_HOST_OK;
            loop->detail[0] = '\0';
            loop->staged = 0;
            break;
        }
        if (loop->result != AACD_HOST_OK) {
            // Not strict: a library that keeps bytes of a framed buffer it
            // will not decode any more ends the buffer.
            if (!loop->strict && loop->framed && c.offset_before >= length && !c.progressed &&
                (loop->result == AACD_HOST_SETUP || loop->result == AACD_HOST_NO_PROGRESS)) {
                loop->result = AACD_HOST_OK;
                loop->detail[0] = '\0';
                loop->staged = 0;
                break;
            }
            return loop->result;
        }
        pcm_only = c.offset_after == c.offset_before && c.consumed == 0 ? pcm_only + 1 : 0;
        if (pcm_only > kMaxPcmOnlyCalls) {
            set_detail(loop, "the library delivers PCM without taking or consuming input");
            stop(loop, AACD_HOST_NO_PROGRESS);
            return loop->result;
        }
        if (limit_reached(loop, ++calls))
            break;
    }
    return loop->result;
}

extern "C" AacdHostResult aacd_host_loop_drain(AacdHostLoop *loop)
{
    loop->result = AACD_HOST_OK;
    loop->detail[0] = '\0';
    loop->truncated_end = 0;
    if (loop->framed)
        loop->in_failure = 0;  // as for a new buffer; unframed, a run of failures goes on
    const uint64_t staged_at_start = loop->staged;
    const uint64_t buffers = loop->buffers;
    ++loop->buffers;  // failures of the drain name the index after the last buffer
    uint64_t calls = 0;
    uint32_t pcm_only = 0;
    bool waiting = false;  // the last call asked for more data
    for (;;) {
        uint32_t offset = 0;
        const uint64_t consumed_before = loop->consumed;
        AacdHostCall c;
        const AacdHostVerdict v = aacd_host_loop_call(loop, nullptr, 0, &offset, &c);
        ++calls;
        if (v == AACD_HOST_ENDED) {
            drain_ended(loop, c, waiting, consumed_before);
            break;
        }
        if (loop->result != AACD_HOST_OK) {
            drain_stalled(loop, c, consumed_before);
            break;
        }
        waiting = v == AACD_HOST_NEEDS_INPUT;
        pcm_only = c.consumed == 0 ? pcm_only + 1 : 0;
        if (pcm_only > kMaxPcmOnlyCalls) {
            set_detail(loop, "the library delivers PCM without consuming staged bytes");
            stop(loop, AACD_HOST_NO_PROGRESS);
            break;
        }
        if (limit_reached(loop, calls))
            break;
        if (loop->strict && calls > staged_at_start) {
            set_detail(loop, "the drain of %llu staged bytes did not end within %llu calls",
                       static_cast<unsigned long long>(staged_at_start),
                       static_cast<unsigned long long>(staged_at_start + 1));
            stop(loop, AACD_HOST_NO_PROGRESS);
            break;
        }
    }
    loop->buffers = buffers;
    return loop->result;
}
