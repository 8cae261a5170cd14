// SPDX-License-Identifier: GPL-2.0-or-later
/* ref_decode: the plainest host of libaacd_wrap.so, used as the reference
 * that the element's output is compared with. Reads a whole AAC file,
 * hands it to the library in chunks of a given size (unframed, stream
 * format detected by the library), drains, and writes the PCM as it comes
 * out. Prints "format: rate channels" for the last announced format on stdout.
 *   ref_decode LIBRARY INPUT OUTPUT.pcm [CHUNK] */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "aacd_host.h"

static void *host_malloc(uint64_t size) { return size ? malloc(size) : NULL; }
static void host_free(void *p) { free(p); }

static AACDecFrameDecodeFn decode;
static AACDecGetParaFn get_para;
static OutputFormat format;

static int take(DecoderInstance *dec, StatusCode st, const uint8_t *pcm, uint32_t bytes, FILE *out)
{
    if (st == STATUS_FORMAT_CHANGED)
        get_para(dec, PARAM_OUTPUT_FORMAT, &format);
    if (bytes > AACD_OUTPUT_BUFFER_SIZE)
        return -1;
    if (bytes && fwrite(pcm, 1, bytes, out) != bytes)
        return -1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s LIBRARY INPUT OUTPUT.pcm [CHUNK]\n", argv[0]);
        return 2;
    }
    size_t chunk = argc > 4 ? (size_t)strtoul(argv[4], NULL, 10) : 4096;
    if (chunk == 0)
        chunk = 4096;
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "ref_decode: %s\n", dlerror());
        return 1;
    }
    StatusCode (*query)(uint32_t, void **);
    *(void **)&query = dlsym(lib, "UniACodecQueryInterface");
    void *fn[4] = {0};
    if (!query || query(IFACE_CREATE, &fn[0]) || query(IFACE_DELETE, &fn[1]) ||
        query(IFACE_DECODE_FRAME, &fn[2]) || query(IFACE_GET_PARAMETER, &fn[3])) {
        fprintf(stderr, "ref_decode: missing operations\n");
        return 1;
    }
    AACDecCreateFn create = (AACDecCreateFn)fn[0];
    AACDecDeleteFn destroy = (AACDecDeleteFn)fn[1];
    decode = (AACDecFrameDecodeFn)fn[2];
    get_para = (AACDecGetParaFn)fn[3];

    FILE *in = fopen(argv[2], "rb");
    FILE *out = fopen(argv[3], "wb");
    if (!in || !out) {
        fprintf(stderr, "ref_decode: cannot open %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    MemoryOps ops = {0};
    ops.Malloc = host_malloc;
    ops.Free = host_free;
    DecoderInstance *dec = create(&ops);
    if (!dec)
        return 1;

    static uint8_t pcm[AACD_OUTPUT_BUFFER_SIZE];
    uint8_t *buf = malloc(chunk);
    size_t len;
    int failed = 0;
    while (!failed && (len = fread(buf, 1, chunk, in)) > 0) {
        uint32_t offset = 0;
        while (offset < len) {
            uint8_t *o = pcm;
            uint32_t bytes = 0;
            StatusCode st = decode(dec, buf, (uint32_t)len, &offset, &o, &bytes);
            if (take(dec, st, o, bytes, out)) { failed = 1; break; }
        }
    }
    /* Drain; a truncated last frame keeps answering NEED_MORE_DATA. */
    for (int i = 0; !failed && i < 100000; ++i) {
        uint8_t *o = pcm;
        uint32_t bytes = 0, offset = 0;
        StatusCode st = decode(dec, NULL, 0, &offset, &o, &bytes);
        if (take(dec, st, o, bytes, out)) { failed = 1; break; }
        if (st == STATUS_END_OF_STREAM || st == STATUS_NEED_MORE_DATA)
            break;
    }
    printf("format: %u %u\n", format.sample_rate, format.channels);
    destroy(dec);
    free(buf);
    fclose(in);
    if (fclose(out) != 0)
        failed = 1;
    return failed;
}
