// SPDX-License-Identifier: GPL-2.0-or-later
/* The host side used as a C host uses it: the built libaacd_wrap.so loaded
 * through aacd_host_library_open, a file fed through the shared loop in
 * buffers of a given size, and the outcome checked against what the file
 * holds. Also the loader's refusals: a file that is not there, a library
 * without the lookup.
 *   loop_check LIB FILE CHUNK PCM_FRAMES FAILED_FRAMES TRUNCATED [strict] [damage=K]
 * CHUNK "framed": FILE holds raw frames, FILE.sizes their sizes (one per
 * line) and FILE.asc the AudioSpecificConfig in hex; each frame is one
 * buffer with PARAM_FRAMED_INPUT set, and damage=K garbles frame K.
 * PCM_FRAMES may be "-" for "not checked" or "N..M" for a range,
 * FAILED_FRAMES "+" for "at least one". strict: the loop checks the progress rule after every call. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "aacd_host_loop.h"
#include "test_files.h"

static int failures;
#define CHECK(cond)                                                              \
    do {                                                                         \
        if (!(cond)) {                                                           \
            fprintf(stderr, "loop_check: failed: %s (line %d)\n", #cond, __LINE__); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

static void *host_malloc(uint64_t size) { return malloc(size); }
static void host_free(void *p) { free(p); }

struct Seen {
    unsigned formats;
    unsigned pcm_calls;
    unsigned channels;
    int bad_pcm;
};

static int on_format(void *user, const OutputFormat *f)
{
    struct Seen *s = user;
    ++s->formats;
    s->channels = f->channels;
    return 0;
}

static int on_pcm(void *user, const uint8_t *pcm, uint32_t bytes, const OutputFormat *f)
{
    struct Seen *s = user;
    ++s->pcm_calls;
    /* Whole interleaved groups of 16-bit samples in the announced format. */
    if (pcm == NULL || f->channels == 0 || bytes % (2u * f->channels) != 0)
        s->bad_pcm = 1;
    return 0;
}

static int on_failure(void *user, const AacdHostFailure *f)
{
    (void)user;
    fprintf(stderr, "loop_check: frame %llu at byte %llu: %s%s%s\n", (unsigned long long)f->frame,
            (unsigned long long)f->stream_byte, aacd_host_status_name(f->status),
            f->core_error ? ", core: " : "", f->core_error ? f->core_error : "");
    return 0;
}

/* AACD_LOOP_TRACE=1 prints every call. */
static void on_call(void *user, const AacdHostCall *c)
{
    (void)user;
    fprintf(stderr, "call %s: %s, offset %u->%u of %u, consumed %u, %u PCM bytes\n", c->draining ? "drain" : "feed",
            aacd_host_status_name(c->status), c->offset_before, c->offset_after, c->length, c->consumed,
            c->pcm_bytes);
}

static void check_loader_refusals(const char *lib_path)
{
    AacdHostLibrary lib;
    char err[2048];
    CHECK(!aacd_host_library_open(&lib, "/nonexistent/libaacd_wrap.so", err, sizeof err));
    CHECK(strstr(err, "/nonexistent/libaacd_wrap.so") != NULL);
    CHECK(lib.handle == NULL && lib.ops.decode == NULL);

    /* A shared object that loads but has no lookup: the C library. */
    CHECK(!aacd_host_library_open(&lib, "libc.so.6", err, sizeof err));
    CHECK(strstr(err, "UniACodecQueryInterface") != NULL);

    /* The first candidate that loads is kept; the missing ones are named
     * when none does. */
    const char *candidates[] = {"/nonexistent/a.so", lib_path};
    CHECK(aacd_host_library_open_first(&lib, candidates, 2, err, sizeof err));
    CHECK(strcmp(lib.path, lib_path) == 0);
    aacd_host_library_close(&lib);
    CHECK(lib.handle == NULL);
    const char *none[] = {"/nonexistent/a.so", "/nonexistent/b.so"};
    CHECK(!aacd_host_library_open_first(&lib, none, 2, err, sizeof err));
    CHECK(strstr(err, "/nonexistent/a.so") != NULL && strstr(err, "/nonexistent/b.so") != NULL);
    /* A short error buffer is cut, not overrun. */
    char tiny[8];
    CHECK(!aacd_host_library_open_first(&lib, none, 2, tiny, sizeof tiny));
    CHECK(strlen(tiny) == sizeof tiny - 1);
}

int main(int argc, char **argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: %s LIB FILE CHUNK PCM_FRAMES FAILED_FRAMES TRUNCATED [strict]\n", argv[0]);
        return 2;
    }
    const char *lib_path = argv[1];
    unsigned long chunk = strtoul(argv[3], NULL, 10);
    const int want_frames_any = strcmp(argv[4], "-") == 0;
    char *range = NULL;
    const unsigned long want_frames = strtoul(argv[4], &range, 10);
    const unsigned long want_frames_max =
        strncmp(range, "..", 2) == 0 ? strtoul(range + 2, NULL, 10) : want_frames;
    const int want_failed_any = strcmp(argv[5], "+") == 0;
    const unsigned long want_failed = want_failed_any ? 0 : strtoul(argv[5], NULL, 10);
    const int want_truncated = atoi(argv[6]);
    const int framed = strcmp(argv[3], "framed") == 0;
    int strict = 0;
    long damage = -1;
    for (int i = 7; i < argc; ++i) {
        if (strcmp(argv[i], "strict") == 0)
            strict = 1;
        else if (strncmp(argv[i], "damage=", 7) == 0)
            damage = strtol(argv[i] + 7, NULL, 10);
    }

    check_loader_refusals(lib_path);

    AacdHostLibrary lib;
    char err[2048];
    if (!aacd_host_library_open(&lib, lib_path, err, sizeof err)) {
        fprintf(stderr, "loop_check: %s\n", err);
        return 1;
    }
    CHECK(lib.core_version != NULL);

    AacdTestBytes file;
    if (aacd_test_read_file(argv[2], &file) != 0) {
        perror(argv[2]);
        return 1;
    }
    uint8_t *const data = file.data;
    const size_t size = file.size;

    MemoryOps ops;
    memset(&ops, 0, sizeof ops);
    ops.Malloc = host_malloc;
    ops.Free = host_free;
    DecoderInstance *inst = lib.ops.create(&ops);
    CHECK(inst != NULL);
    if (inst == NULL)
        return 1;

    struct Seen seen;
    memset(&seen, 0, sizeof seen);
    AacdHostLoop loop;
    aacd_host_loop_init(&loop, &lib.ops, inst, NULL, host_free);
    loop.strict = strict;
    loop.callbacks.user = &seen;
    loop.callbacks.format = on_format;
    loop.callbacks.pcm = on_pcm;
    loop.callbacks.failure = on_failure;
    if (getenv("AACD_LOOP_TRACE") != NULL)
        loop.callbacks.call = on_call;

    static uint32_t sizes[65536];
    size_t frames = 0;
    uint8_t asc[64];
    if (framed) {
        char name[4096];
        snprintf(name, sizeof name, "%s.sizes", argv[2]);
        frames = aacd_test_read_sizes(name, sizes, sizeof sizes / sizeof sizes[0]);
        snprintf(name, sizeof name, "%s.asc", argv[2]);
        CodecData cd;
        memset(&cd, 0, sizeof cd);
        cd.size = (uint32_t)aacd_test_read_hex(name, asc, sizeof asc);
        cd.data = asc;
        uint32_t v = STREAM_FORMAT_RAW;
        CHECK(frames > 0 && cd.size > 0);
        CHECK(lib.ops.set_para(inst, PARAM_STREAM_FORMAT, &v) == STATUS_OK);
        v = 1;
        CHECK(lib.ops.set_para(inst, PARAM_FRAMED_INPUT, &v) == STATUS_OK);
        CHECK(lib.ops.set_para(inst, PARAM_CODEC_DATA, &cd) == STATUS_OK);
        loop.framed = 1;
    } else {
        for (size_t at = 0; at < size; at += chunk)
            sizes[frames++] = (uint32_t)(size - at < chunk ? size - at : chunk);
    }
    size_t at = 0;
    for (size_t k = 0; k < frames && at < size; ++k) {
        const size_t n = size - at < sizes[k] ? size - at : sizes[k];
        if ((long)k == damage)
            for (size_t i = 4; i < n; ++i)
                data[at + i] ^= (uint8_t)(0x5A + i);
        const AacdHostResult r = aacd_host_loop_feed(&loop, data + at, (uint32_t)n);
        if (r != AACD_HOST_OK)
            fprintf(stderr, "loop_check: feed at %zu: %s: %s\n", at, aacd_host_result_name(r), loop.detail);
        CHECK(r == AACD_HOST_OK);
        at += n;
    }
    const AacdHostResult r = aacd_host_loop_drain(&loop);
    if (r != AACD_HOST_OK)
        fprintf(stderr, "loop_check: drain: %s: %s\n", aacd_host_result_name(r), loop.detail);
    CHECK(r == AACD_HOST_OK);

    printf("%s: %llu calls, %llu PCM frames, %llu failed frames (%llu failed calls), truncated %d\n",
           argv[2], (unsigned long long)loop.calls, (unsigned long long)loop.frames,
           (unsigned long long)loop.failed_frames, (unsigned long long)loop.failed_calls, loop.truncated_end);
    CHECK(loop.taken == size);
    CHECK(want_frames_any || (loop.frames >= want_frames && loop.frames <= want_frames_max));
    CHECK(seen.pcm_calls == loop.frames);
    CHECK(seen.formats >= 1 && !seen.bad_pcm);
    if (want_failed_any)
        CHECK(loop.failed_frames > 0);
    else
        CHECK(loop.failed_frames == want_failed);
    CHECK(loop.truncated_end == want_truncated);
    CHECK(lib.ops.destroy(inst) == STATUS_OK);
    aacd_host_library_close(&lib);
    aacd_test_bytes_free(&file);
    return failures == 0 ? 0 : 1;
}
