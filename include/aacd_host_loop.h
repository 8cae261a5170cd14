// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * aacd_host_loop.h - the host side of the decoder: loading the library and
 * running its decode loop.
 *
 * Every host of libaacd_wrap.so does the same few things: load the library
 * and take its operations from UniACodecQueryInterface, hand it buffers of
 * compressed bytes, drain it at the end, read the output format when it
 * changes, and tell a frame that failed (go on) from a refusal that will
 * not change until the host changes its setup (stop). This static library
 * (CMake target aacd::host) does that once for every host. It is not part
 * of libaacd_wrap.so and needs nothing but the C library and libdl; it
 * allocates nothing, so all its state lives in records the host owns.
 *
 * Usable from C and C++. Not thread-safe per loop: one thread drives one
 * loop (and its instance) at a time; distinct loops are independent.
 *
 * The rules it applies are those of aacd_host.h ("The progress rule",
 * "What the host does next"); in short, every decode call either
 *   - advances the input offset, consumes staged bytes
 *     (PARAM_CONSUMED_BYTES > 0), delivers PCM, captures codec data
 *     announced by size, or returns STATUS_END_OF_STREAM: it made
 *     progress; or
 *   - is refused with STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR (channel
 *     tables that do not reach the frame's channel count) or
 *     STATUS_NO_MEMORY and changed nothing, so that calling again with
 *     nothing changed would only be refused again; or
 *   - had nothing to take (its buffer all taken) and not enough staged to
 *     decode, and answers STATUS_NEED_MORE_DATA: the buffer is done.
 * A host in a few lines (errors abbreviated):
 *
 *   AacdHostLibrary lib;
 *   char why[1024];
 *   if (!aacd_host_library_open(&lib, "libaacd_wrap.so", why, sizeof why))
 *       fail(why);
 *   MemoryOps mem = {0};
 *   mem.Malloc = my_malloc;
 *   mem.Free = my_free;
 *   DecoderInstance *inst = lib.ops.create(&mem);
 *   AacdHostLoop loop;
 *   aacd_host_loop_init(&loop, &lib.ops, inst, NULL, my_free);
 *   loop.callbacks.user = &out;
 *   loop.callbacks.format = on_format;    (new rate, channels, layout)
 *   loop.callbacks.pcm = on_pcm;          (interleaved 16-bit samples)
 *   while ((n = read_some(buf, sizeof buf)) > 0)
 *       if (aacd_host_loop_feed(&loop, buf, n) != AACD_HOST_OK)
 *           fail(loop.detail);
 *   if (aacd_host_loop_drain(&loop) != AACD_HOST_OK)
 *       fail(loop.detail);
 *   printf("%llu frames failed\n", (unsigned long long)loop.failed_frames);
 *   lib.ops.destroy(inst);
 *   aacd_host_library_close(&lib);
 *
 * The loop stops and reports on a refusal instead of calling again, and
 * on a call that decoded or asked for more without making progress; in
 * strict mode also on a failure without progress that is none of the three
 * refusals, and on a drain that runs longer than its staged bytes allow.
 */
#ifndef AACD_HOST_LOOP_H
#define AACD_HOST_LOOP_H

#include <stddef.h>
#include <stdint.h>

#include "aacd_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Names ---------------------------------------------------------------- */

/* "STATUS_OK", "STATUS_STREAM_ERROR", ...; "STATUS_UNKNOWN" for a value
 * that is no StatusCode. Constant text, never null. */
const char *aacd_host_status_name(StatusCode status);

/* What the status tells a host, in a few words for messages: "decoded",
 * "the frame could not be decoded", "a parameter or header was refused",
 * ... Constant text, never null. */
const char *aacd_host_status_text(StatusCode status);

/* ---- Classification ---------------------------------------------------------- */

/* What one decode call came to, from its status and whether it made
 * progress (advanced the offset, consumed staged bytes or delivered PCM). */
typedef enum AacdHostVerdict {
    AACD_HOST_DECODED = 0,    /* STATUS_OK or STATUS_FORMAT_CHANGED with progress */
    AACD_HOST_NEEDS_INPUT,    /* STATUS_NEED_MORE_DATA with progress: call again, or
                                 go on with the next buffer once this one is taken */
    AACD_HOST_FRAME_FAILED,   /* a failure status with progress: this call failed,
                                 go on calling */
    AACD_HOST_REFUSED,        /* a failure status without progress: nothing changed;
                                 fix the setup (parameters, memory) before calling again */
    AACD_HOST_ENDED,          /* STATUS_END_OF_STREAM: nothing is staged any more */
    AACD_HOST_STALLED         /* no progress and no failure: the library broke the
                                 progress rule, or the host called with nothing to do
                                 (its buffer all taken, not enough staged to decode:
                                 the loops below take that as the buffer's end);
                                 calling again would change nothing */
} AacdHostVerdict;

/* The verdict on a call. progressed: non-zero when the call advanced the
 * offset, consumed staged bytes or delivered PCM. A status that is no
 * StatusCode counts as a failure. */
AacdHostVerdict aacd_host_classify(StatusCode status, int progressed);

/* Non-zero for the three statuses by which the library refuses a call and
 * changes nothing (STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR,
 * STATUS_NO_MEMORY): the only calls that may make no progress. */
int aacd_host_is_refusal_status(StatusCode status);

/* "decoded", "needs input", "frame failed", "refused", "ended", "stalled". */
const char *aacd_host_verdict_name(AacdHostVerdict verdict);

/* ---- Loading the library -------------------------------------------------------- */

/* The eight operations, as UniACodecQueryInterface hands them out. A host
 * that links the library directly may fill this record with the
 * operations' addresses itself. */
typedef struct AacdHostOps {
    AACDecVersionInfoFn version;
    AACDecCreateFn create;
    AACDecDeleteFn destroy;
    AACDecResetFn reset;
    AACDecSetParaFn set_para;
    AACDecGetParaFn get_para;
    AACDecFrameDecodeFn decode;
    AACDecLastErrFn last_error;
} AacdHostOps;

#define AACD_HOST_PATH_MAX 4096

/* A loaded library. Zero-filled means "not loaded". */
typedef struct AacdHostLibrary {
    void *handle;                    /* from dlopen */
    void *core_handle;               /* the core found beside the library, or null */
    AacdHostOps ops;
    const char *(*core_version)(void); /* the core's version text, when reachable */
    char path[AACD_HOST_PATH_MAX];   /* the file that was loaded */
} AacdHostLibrary;

/* Loads the library file at path (a bare name goes through the dynamic
 * loader's search path) and takes all eight operations from its
 * UniACodecQueryInterface. A core (lib_aac_dec_arm_elinux.so.3) in the
 * same directory as an absolute path is loaded first, so that the library
 * finds it there even outside the loader's search path.
 * Returns 1 on success. Returns 0 with a one-line reason in error (when
 * error is not null, cut to error_size bytes with its NUL) when the file
 * does not load or does not hand out every operation; lib is then
 * zero-filled. */
int aacd_host_library_open(AacdHostLibrary *lib, const char *path, char *error,
                           size_t error_size);

/* Tries count candidates in order and keeps the first that loads.
 * Absolute candidates that do not exist are passed over. Returns 1 on
 * success; 0 when none loads, with every candidate and why it failed in
 * error, one per line. */
int aacd_host_library_open_first(AacdHostLibrary *lib, const char *const *candidates,
                                 size_t count, char *error, size_t error_size);

/* Unloads what aacd_host_library_open obtained and zero-fills lib. Safe on
 * a zero-filled record. Every instance created through lib->ops must have
 * been deleted first. */
void aacd_host_library_close(AacdHostLibrary *lib);

/* ---- The decode loop -------------------------------------------------------------- */

/* One decode call as the loop saw it; handed to AacdHostCallbacks.call
 * after every call. */
typedef struct AacdHostCall {
    StatusCode status;
    AacdHostVerdict verdict;
    int draining;             /* a call without input */
    uint32_t length;          /* of the buffer being fed; 0 when draining */
    uint32_t offset_before;
    uint32_t offset_after;
    uint32_t consumed;        /* PARAM_CONSUMED_BYTES after the call */
    uint32_t pcm_bytes;
    int progressed;
} AacdHostCall;

/* One failed frame, reported once (see AacdHostLoop.failed_frames). */
typedef struct AacdHostFailure {
    StatusCode status;        /* of the call that failed first */
    const char *core_error;   /* for STATUS_STREAM_ERROR, STATUS_SETUP_ERROR and
                                 STATUS_INIT_ERROR: AACDecLastErr, unless it names no
                                 error ("AACD_ERROR_NO_ERROR") or is null; null otherwise.
                                 The library keeps its last core error until the next
                                 one, so a failure that was not the core's (no header,
                                 channel tables) may show an older one. */
    uint64_t frame;           /* 1-based: frames decoded or failed before it, plus 1 */
    uint64_t stream_byte;     /* bytes consumed before the failing call */
    uint64_t buffer;          /* 0-based index of the buffer being fed; the drain is
                                 the index after the last buffer */
    int truncated_end;        /* the drain found a last frame that never completes */
} AacdHostFailure;

/* The host's hooks. Each may be null. A non-zero return from format, pcm
 * or failure stops the loop with AACD_HOST_STOPPED after the current call. */
typedef struct AacdHostCallbacks {
    void *user;
    /* The output format, read after STATUS_FORMAT_CHANGED (and before the
     * first PCM of a stream that never announced one), before the PCM of
     * the same call. */
    int (*format)(void *user, const OutputFormat *format);
    /* bytes of interleaved 16-bit PCM in the current format. pcm lies in
     * the host's own buffer, or in one the library obtained, which the loop
     * returns through free_pcm once this returns. */
    int (*pcm)(void *user, const uint8_t *pcm, uint32_t bytes, const OutputFormat *format);
    int (*failure)(void *user, const AacdHostFailure *failure);
    /* Every call, last: for logs, progress displays, a host's own checks. */
    void (*call)(void *user, const AacdHostCall *call);
} AacdHostCallbacks;

/* How a feed or a drain ended. */
typedef enum AacdHostResult {
    AACD_HOST_OK = 0,         /* feed: the buffer is taken (framed: and decoded;
                                 unframed, its last frames may wait for the next
                                 buffer or the drain); drain: STATUS_END_OF_STREAM */
    AACD_HOST_SETUP,          /* a refusal: last_status says which; fix the setup
                                 (channel tables, parameters, memory) and go on */
    AACD_HOST_NO_PROGRESS,    /* a call broke the progress rule (strict mode), or a
                                 decoded call changed nothing: a library fault */
    AACD_HOST_LIBRARY_FAULT,  /* the library moved the offset outside the buffer,
                                 replaced the host's output buffer, reported PCM
                                 without a buffer or more than the buffer holds */
    AACD_HOST_STOPPED         /* a callback asked to stop, or call_limit was reached */
} AacdHostResult;

/* "ok", "setup", "no progress", "library fault", "stopped". */
const char *aacd_host_result_name(AacdHostResult result);

/* The loop's record. The host fills the first group (aacd_host_loop_init
 * does, from its arguments) and may change pcm_buffer, framed, strict and
 * callbacks between feeds; the loop keeps the rest. */
typedef struct AacdHostLoop {
    /* ---- set by the host */
    const AacdHostOps *ops;
    DecoderInstance *inst;
    /* The host's output buffer of at least AACD_OUTPUT_BUFFER_SIZE bytes,
     * or null: the library then obtains one for each frame and the loop
     * returns it through free_pcm (the Free of the instance's MemoryOps). */
    uint8_t *pcm_buffer;
    void (*free_pcm)(void *block);
    /* Non-zero when each buffer holds whole frames (PARAM_FRAMED_INPUT):
     * the loop then feeds a buffer until everything it staged is consumed,
     * and a failure in a new buffer is a new failed frame. */
    int framed;
    /* Non-zero (aacd_host_loop_init's choice): any call that makes no
     * progress and is not a refusal stops the loop with
     * AACD_HOST_NO_PROGRESS, and a drain must end within one call more than
     * the bytes it started with. Zero, for a library that does not keep the
     * progress rule: a drain whose calls stop making progress ends as an
     * incomplete last frame. */
    int strict;
    /* Bytes that the next call takes as codec data announced by size
     * (PARAM_CODEC_DATA with a size and no data) rather than staging them;
     * set by the host when it announces codec data that way, cleared by the
     * call that takes them. */
    uint32_t capture_size;
    /* Non-zero: a feed or drain stops with AACD_HOST_STOPPED after this
     * many calls (a host that gives up on a buffer). */
    uint32_t call_limit;
    /* Samples per channel to drop from the front of the PCM still to come
     * (an encoder delay, see aacd_host_faac_delay): the pcm callback gets
     * only what follows them, and none for a frame they cover whole. The
     * loop counts it down; a reset leaves it as it is. */
    uint32_t skip_samples;
    AacdHostCallbacks callbacks;

    /* ---- kept by the loop */
    OutputFormat format;      /* as last read */
    int format_known;
    uint64_t calls;
    uint64_t decoded;         /* calls that decoded a frame (PCM or not) */
    uint64_t frames;          /* calls that delivered PCM */
    uint64_t pcm_bytes;       /* as the library delivered them, skipped samples included */
    uint64_t skipped_samples; /* samples per channel dropped for skip_samples */
    uint64_t format_changes;
    uint64_t failed_calls;
    /* Failed frames: a run of failing calls with no decoded frame between
     * them is one failed frame (a damaged frame is often refused at several
     * places before the next one decodes), across buffers and into the
     * drain; with framed input a failure in a new buffer, or in the drain,
     * starts a new one. An incomplete last frame counts too;
     * STATUS_NO_MEMORY does not (nothing is lost: the frame stays staged). */
    uint64_t failed_frames;
    uint64_t taken;           /* bytes the library took from the host's buffers */
    uint64_t consumed;        /* sum of PARAM_CONSUMED_BYTES */
    uint64_t staged;          /* taken, less codec data, less consumed: what the
                                 library still holds (a host's view of it) */
    uint64_t buffers;         /* buffers fed so far (a feed from offset 0 starts one) */
    int truncated_end;        /* the last drain ended on an incomplete frame: a call
                                 asked for more data and the next ended the stream,
                                 the ending call consumed what was left, or (not
                                 strict) the calls stopped making progress */
    int in_failure;           /* the last failing call has not been followed by a
                                 decoded frame */
    StatusCode last_status;
    AacdHostVerdict last_verdict;
    AacdHostResult result;    /* of the last feed or drain */
    char detail[160];         /* what went wrong, when result is not AACD_HOST_OK */
} AacdHostLoop;

/* Zero-fills loop, sets its host group and turns strict on. free_pcm may
 * be null only when pcm_buffer is not. */
void aacd_host_loop_init(AacdHostLoop *loop, const AacdHostOps *ops, DecoderInstance *inst,
                         uint8_t *pcm_buffer, void (*free_pcm)(void *block));

/* AACDecReset through the loop: drops what the library holds (a seek, a
 * flush) and forgets what the loop knew of it (staged bytes, a failure in
 * progress); counts and the last format are kept. Returns the reset's
 * status. */
StatusCode aacd_host_loop_reset(AacdHostLoop *loop);

/* One decode call through the loop's bookkeeping: input null drains.
 * Fills *call (may be null), updates the counts, reads the format, hands
 * PCM and failures to the callbacks. Returns the verdict; the loop's
 * result and detail tell why a feed or drain would stop here. A host that
 * wants to drive the calls itself uses this instead of feed and drain. */
AacdHostVerdict aacd_host_loop_call(AacdHostLoop *loop, const uint8_t *input, uint32_t length,
                                    uint32_t *offset, AacdHostCall *call);

/* Hands the whole buffer to the library: calls from offset 0 until every
 * byte is taken and, with framed input, nothing of it is staged any more.
 * Frames that fail go on to the next call. Returns AACD_HOST_OK, or why it
 * stopped early. */
AacdHostResult aacd_host_loop_feed(AacdHostLoop *loop, const uint8_t *data, uint32_t length);

/* The same from *offset (0 for a new buffer), which it advances: after a
 * stop, *offset tells how far the buffer was taken, and a host that has
 * fixed what was refused (freed memory, set channel tables) calls again
 * with the same buffer and offset to go on. */
AacdHostResult aacd_host_loop_feed_from(AacdHostLoop *loop, const uint8_t *data, uint32_t length,
                                        uint32_t *offset);

/* Calls without input until STATUS_END_OF_STREAM: decodes what is still
 * staged. Returns AACD_HOST_OK at the end of the stream (truncated_end tells
 * whether a last incomplete frame was left undecoded), or why it stopped. */
AacdHostResult aacd_host_loop_drain(AacdHostLoop *loop);

/* ---- Encoder delay --------------------------------------------------------------- */

/* FAAC's encoder delay: 1024 (samples per channel, one frame) when frame
 * is FAAC's first frame, whose raw data block starts with a fill element
 * carrying "libfaac X.Y" (the signature by which FFmpeg's decoder drops
 * that frame too); 0 for any other frame. adts: frame starts with an ADTS
 * header (7 bytes, 9 with a CRC); otherwise it is a raw data block. A host
 * that presents the stream as the encoder's input sets skip_samples to it
 * before feeding the frame. */
uint32_t aacd_host_faac_delay(const uint8_t *frame, size_t size, int adts);

/* ADTS framing as hosts read it, for hosts that split or sniff ADTS
 * streams themselves. aacd_host_adts_sync: non-zero when the n bytes at p
 * begin with an ADTS sync word and layer 0 (0xFF, then a byte whose high
 * nibble is 0xF and whose layer bits are 0; needs n >= 2).
 * aacd_host_adts_frame_length: the frame_length field (header included) of
 * the header at p when n >= 7 and the sync word and layer are there, else
 * 0; whether the length or the other fields are plausible is the caller's
 * judgement. */
int aacd_host_adts_sync(const uint8_t *p, size_t n);
uint32_t aacd_host_adts_frame_length(const uint8_t *p, size_t n);

/* The core's layouts (CHANNEL_LAYOUT_CORE_n) with their channels put in
 * speaker order, the order of WAV's channel mask bits and of GStreamer's
 * canonical positions alike: front left, front right, centre, LFE, rear
 * left, rear right, then the pair beside the centre and the rear centre.
 * A layout without a FRONT_LEFT / FRONT_RIGHT pair (4 and 8 channels)
 * takes its outermost front pair as front left and right. n codes for n
 * from 1 to 6 and 8; null for any other n. Constant; hosts hand these to
 * the library as channel tables so that the PCM comes in that order. */
const int32_t *aacd_host_speaker_order_layout(uint32_t n);

/* Speakers, in speaker order: the bit numbers of WAV's channel mask. */
enum {
    AACD_HOST_SPEAKER_FRONT_LEFT = 0,
    AACD_HOST_SPEAKER_FRONT_RIGHT,
    AACD_HOST_SPEAKER_FRONT_CENTER,
    AACD_HOST_SPEAKER_LFE,
    AACD_HOST_SPEAKER_REAR_LEFT,
    AACD_HOST_SPEAKER_REAR_RIGHT,
    AACD_HOST_SPEAKER_FRONT_LEFT_OF_CENTER,
    AACD_HOST_SPEAKER_FRONT_RIGHT_OF_CENTER,
    AACD_HOST_SPEAKER_REAR_CENTER,
    AACD_HOST_SPEAKER_SIDE_LEFT,
    AACD_HOST_SPEAKER_SIDE_RIGHT
};
/* The speaker of each of n channels whose position codes are codes (a
 * layout the library announced), into speaker[0..n): codes name speakers
 * as their CHANNEL_POS_* names say, except that a layout without a
 * FRONT_LEFT / FRONT_RIGHT pair takes its outermost front pair (the side
 * pair, else the pair beside the centre) as front left and right. Returns
 * 0 when a code names no speaker (0 included: the stream states no
 * position) or two channels name the same one; speaker is then
 * unspecified. */
int aacd_host_speakers(const int32_t *codes, uint32_t n, uint8_t *speaker);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* AACD_HOST_LOOP_H */
