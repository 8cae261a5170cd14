// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * faad_direct: the end-to-end yardstick. Decodes an ADTS file with FAAD2
 * called directly, set up as the stand-in core sets it up (16-bit output,
 * no downmix, plain LC kept at its own rate, FAAD2 decoding into a buffer
 * of the caller's), and writes what `aacdec -f s16le` writes, one fwrite
 * per frame:
 *   - the input is read in 64 KiB pieces, as aacdec reads it, and FAAD2
 *     is handed what is buffered;
 *   - a plain mono stream (one channel, no SBR, no parametric stereo),
 *     which FAAD2 decodes as two equal channels, is written as one: the
 *     first sample of each pair, in place;
 *   - with --order wav, six channels are written in WAV order (L R C LFE
 *     Ls Rs) instead of FAAD2's (C L R Ls Rs LFE), as aacdec's default
 *     order writes them; otherwise FAAD2's order, as `--order native`.
 * The fold and the reordering are the fewest-instruction loops found for
 * each machine (below). Like the stand-in core it also writes FAAD2's
 * first frame, which FAAD2 computes in full into the buffer but reports as
 * no samples: 1024 per channel, 2048 when SBR doubles the rate.
 *
 *   faad_direct [--order wav|native] INPUT.aac OUTPUT.s16
 *
 * Prints "frames N" (frames that delivered PCM) on standard output.
 * Exit status 0 when every frame decoded, 1 when one failed (decoding
 * stops there), 2 for bad usage or unreadable input.
 */
#include <neaacdec.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <immintrin.h>
#endif

enum { kPiece = 65536, kBufferBytes = 4 * kPiece, kKeepAhead = 8 * 768 };

/* In place: out[i] = in[2 i] for i < n (16-bit samples). */
#if defined(__aarch64__)
/* LD2 splits eight pairs into firsts and seconds; STP stores two registers
 * of firsts: 14 instructions per 64 samples out, pointers post-incremented. */
static void fold_mono(int16_t *pcm, size_t n)
{
    const int16_t *in = pcm;
    int16_t *out = pcm;
    const size_t n64 = n & ~(size_t)63;
    if (n64 != 0)
        __asm__ volatile(
            "1:\n\t"
            "ld2 {v16.8h, v17.8h}, [%[in]], #32\n\t"
            "ld2 {v18.8h, v19.8h}, [%[in]], #32\n\t"
            "ld2 {v20.8h, v21.8h}, [%[in]], #32\n\t"
            "ld2 {v22.8h, v23.8h}, [%[in]], #32\n\t"
            "ld2 {v24.8h, v25.8h}, [%[in]], #32\n\t"
            "ld2 {v26.8h, v27.8h}, [%[in]], #32\n\t"
            "ld2 {v28.8h, v29.8h}, [%[in]], #32\n\t"
            "ld2 {v30.8h, v31.8h}, [%[in]], #32\n\t"
            "stp q16, q18, [%[out]], #32\n\t"
            "stp q20, q22, [%[out]], #32\n\t"
            "stp q24, q26, [%[out]], #32\n\t"
            "stp q28, q30, [%[out]], #32\n\t"
            "cmp %[in], %[end]\n\t"
            "b.ne 1b"
            : [in] "+r"(in), [out] "+r"(out)
            : [end] "r"(pcm + 2 * n64)
            : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29",
              "v30", "v31", "cc", "memory");
    for (size_t i = n64; i < n; ++i)
        pcm[i] = pcm[2 * i];
}
#elif defined(__x86_64__)
/* AVX2: a pair is a 32-bit lane; VPAND keeps its low half (the first
 * sample, straight from memory), VPACKUSDW packs two registers, VPERMQ puts
 * the quarters in order: 5 instructions per 16 samples out. */
__attribute__((target("avx2"))) static size_t fold_mono_avx2(int16_t *pcm, size_t n)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const size_t n64 = n & ~(size_t)63;
    const unsigned char *in = (const unsigned char *)pcm;
    unsigned char *out = (unsigned char *)pcm;
    const unsigned char *const end = in + 4 * n64;
    while (in != end) {
        for (int k = 0; k < 4; ++k) {
            const __m256i a = _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(in + 64 * k)), low);
            const __m256i b = _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(in + 64 * k + 32)), low);
            _mm256_storeu_si256((__m256i *)(out + 32 * k), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
        }
        in += 256;
        out += 128;
    }
    return n64;
}

static void fold_mono(int16_t *pcm, size_t n)
{
    size_t i = __builtin_cpu_supports("avx2") ? fold_mono_avx2(pcm, n) : 0;
    for (; i < n; ++i)
        pcm[i] = pcm[2 * i];
}
#else
static void fold_mono(int16_t *pcm, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        pcm[i] = pcm[2 * i];
}
#endif

/* WAV order from FAAD2's for six channels: output channel j is input
 * channel kWav[j] of its group. */
static const uint8_t kWav[6] = {1, 2, 0, 5, 3, 4};

/* Byte k of output vector v of a block of eight groups (96 bytes): the byte
 * of the block it comes from, less base * 16 (the first register of the
 * lookup table it is taken from). */
static void reorder_masks(uint8_t mask[6][16], const uint8_t base[6])
{
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 16; ++k) {
            const int s = 8 * v + k / 2;
            mask[v][k] = (uint8_t)(2 * (6 * (s / 6) + kWav[s % 6]) + k % 2 - 16 * base[v]);
        }
}

static void reorder_scalar(int16_t *pcm, size_t from, size_t groups)
{
    for (size_t g = from; g < groups; ++g) {
        int16_t t[6];
        memcpy(t, pcm + 6 * g, sizeof t);
        for (int j = 0; j < 6; ++j)
            pcm[6 * g + j] = t[kWav[j]];
    }
}

#if defined(__aarch64__)
/* A block of eight groups in six registers (two loads); output vectors 0-2
 * lie in registers 0-2 and 3-5 in registers 3-5, so each is one TBL of
 * three registers: 12 instructions a block. In place: the block is in
 * registers before it is stored. */
static void reorder_wav(int16_t *pcm, size_t groups)
{
    static const uint8_t base[6] = {0, 0, 0, 3, 3, 3};
    static uint8_t m[6][16];
    static int ready;
    if (!ready) {
        reorder_masks(m, base);
        ready = 1;
    }
    const uint8x16_t m0 = vld1q_u8(m[0]), m1 = vld1q_u8(m[1]), m2 = vld1q_u8(m[2]);
    const uint8x16_t m3 = vld1q_u8(m[3]), m4 = vld1q_u8(m[4]), m5 = vld1q_u8(m[5]);
    const size_t blocks = groups / 8;
    int16_t *p = pcm, *o = pcm;
    if (blocks != 0)
        __asm__ volatile(
            "1:\n\t"
            "ld1 {v16.16b, v17.16b, v18.16b, v19.16b}, [%[p]], #64\n\t"
            "ld1 {v20.16b, v21.16b}, [%[p]], #32\n\t"
            "tbl v24.16b, {v16.16b, v17.16b, v18.16b}, %[m0].16b\n\t"
            "tbl v25.16b, {v16.16b, v17.16b, v18.16b}, %[m1].16b\n\t"
            "tbl v26.16b, {v16.16b, v17.16b, v18.16b}, %[m2].16b\n\t"
            "tbl v27.16b, {v19.16b, v20.16b, v21.16b}, %[m3].16b\n\t"
            "tbl v28.16b, {v19.16b, v20.16b, v21.16b}, %[m4].16b\n\t"
            "tbl v29.16b, {v19.16b, v20.16b, v21.16b}, %[m5].16b\n\t"
            "st1 {v24.16b, v25.16b, v26.16b, v27.16b}, [%[o]], #64\n\t"
            "st1 {v28.16b, v29.16b}, [%[o]], #32\n\t"
            "cmp %[p], %[end]\n\t"
            "b.ne 1b"
            : [p] "+r"(p), [o] "+r"(o)
            : [end] "r"(pcm + 48 * blocks), [m0] "w"(m0), [m1] "w"(m1), [m2] "w"(m2), [m3] "w"(m3), [m4] "w"(m4),
              [m5] "w"(m5)
            : "v16", "v17", "v18", "v19", "v20", "v21", "v24", "v25", "v26", "v27", "v28", "v29", "cc", "memory");
    reorder_scalar(pcm, 8 * blocks, groups);
}
#elif defined(__x86_64__)
/* x86 (AVX's three-operand VPSHUFB on 16-byte registers): a block of eight
 * groups in six registers; each output vector ORs the byte shuffles of the
 * two or three registers its window covers (a mask byte of 0x80 gives 0):
 * 14 shuffles, 8 ORs, 6 loads and 6 stores a block. */
__attribute__((target("avx2"))) static size_t reorder_wav_avx(int16_t *pcm, size_t groups)
{
    static const uint8_t first[6] = {0, 0, 1, 3, 3, 4};
    static const uint8_t count[6] = {2, 3, 2, 2, 3, 2};
    /* Built once (in memory: VPSHUFB reads its mask from there at no extra
     * instruction). */
    static __m128i mask[6][3];
    static int ready;
    if (!ready) {
        uint8_t m[6][16];
        reorder_masks(m, first);
        for (int v = 0; v < 6; ++v)
            for (int r = 0; r < 3; ++r) {
                uint8_t b[16];
                for (int k = 0; k < 16; ++k) {
                    const int local = m[v][k] - 16 * r;
                    b[k] = (r < count[v] && local >= 0 && local < 16) ? (uint8_t)local : 0x80;
                }
                mask[v][r] = _mm_loadu_si128((const __m128i *)b);
            }
        ready = 1;
    }
    const size_t blocks = groups / 8;
    __m128i *p = (__m128i *)pcm;
    /* Written out: the register each shuffle reads is a constant. */
    for (size_t b = 0; b < blocks; ++b, p += 6) {
        const __m128i r0 = _mm_loadu_si128(p), r1 = _mm_loadu_si128(p + 1), r2 = _mm_loadu_si128(p + 2);
        const __m128i r3 = _mm_loadu_si128(p + 3), r4 = _mm_loadu_si128(p + 4), r5 = _mm_loadu_si128(p + 5);
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(r0, mask[0][0]), _mm_shuffle_epi8(r1, mask[0][1]));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r0, mask[1][0]), _mm_shuffle_epi8(r1, mask[1][1])),
                                        _mm_shuffle_epi8(r2, mask[1][2]));
        const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(r1, mask[2][0]), _mm_shuffle_epi8(r2, mask[2][1]));
        const __m128i o3 = _mm_or_si128(_mm_shuffle_epi8(r3, mask[3][0]), _mm_shuffle_epi8(r4, mask[3][1]));
        const __m128i o4 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r3, mask[4][0]), _mm_shuffle_epi8(r4, mask[4][1])),
                                        _mm_shuffle_epi8(r5, mask[4][2]));
        const __m128i o5 = _mm_or_si128(_mm_shuffle_epi8(r4, mask[5][0]), _mm_shuffle_epi8(r5, mask[5][1]));
        _mm_storeu_si128(p, o0);
        _mm_storeu_si128(p + 1, o1);
        _mm_storeu_si128(p + 2, o2);
        _mm_storeu_si128(p + 3, o3);
        _mm_storeu_si128(p + 4, o4);
        _mm_storeu_si128(p + 5, o5);
    }
    return 8 * blocks;
}

static void reorder_wav(int16_t *pcm, size_t groups)
{
    reorder_scalar(pcm, __builtin_cpu_supports("avx2") ? reorder_wav_avx(pcm, groups) : 0, groups);
}
#else
static void reorder_wav(int16_t *pcm, size_t groups) { reorder_scalar(pcm, 0, groups); }
#endif

/* Refills the buffer in 64 KiB pieces while fewer than kKeepAhead bytes
 * (the most eight channels' frames take) are buffered. */
static void refill(FILE *in, unsigned char *data, size_t *pos, size_t *len, int *eof)
{
    if (*eof || *len - *pos >= kKeepAhead)
        return;
    memmove(data, data + *pos, *len - *pos);
    *len -= *pos;
    *pos = 0;
    while (!*eof && *len + kPiece <= kBufferBytes && *len < kKeepAhead) {
        const size_t got = fread(data + *len, 1, kPiece, in);
        *len += got;
        if (got < kPiece)
            *eof = 1;
    }
}

int main(int argc, char **argv)
{
    int wav_order = 0;
    int a = 1;
    if (argc == 5 && strcmp(argv[1], "--order") == 0) {
        wav_order = strcmp(argv[2], "wav") == 0;
        a = 3;
    }
    if (argc - a != 2) {
        fprintf(stderr, "usage: %s [--order wav|native] INPUT.aac OUTPUT.s16\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[a], "rb");
    if (!in) {
        perror(argv[a]);
        return 2;
    }
    FILE *out = fopen(argv[a + 1], "wb");
    if (!out) {
        perror(argv[a + 1]);
        return 2;
    }
    static unsigned char data[kBufferBytes];
    size_t pos = 0, len = 0;
    int eof = 0;
    refill(in, data, &pos, &len, &eof);
    if (len < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0) {
        fprintf(stderr, "%s: not an ADTS stream\n", argv[a]);
        return 2;
    }
    const int mono_stream = ((data[2] & 1) << 2 | data[3] >> 6) == 1;

    NeAACDecHandle h = NeAACDecOpen();
    NeAACDecConfigurationPtr c = NeAACDecGetCurrentConfiguration(h);
    c->defObjectType = LC;
    c->outputFormat = FAAD_FMT_16BIT;
    c->downMatrix = 0;
    c->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, c);
    unsigned long rate = 0;
    unsigned char channels = 0;
    long start = NeAACDecInit(h, data, (unsigned long)len, &rate, &channels);
    if (start < 0) {
        fprintf(stderr, "%s: not a stream FAAD2 can start on\n", argv[a]);
        return 2;
    }
    pos = (size_t)start;
    int status = 0;
    unsigned long frames = 0;
    int first = 1;
    /* Room for 2048 samples of 8 channels. */
    static int16_t pcm_buffer[2048 * 8];
    for (;;) {
        refill(in, data, &pos, &len, &eof);
        if (pos >= len)
            break;
        NeAACDecFrameInfo fi;
        void *buffer = pcm_buffer;
        void *pcm = NeAACDecDecode2(h, &fi, data + pos, (unsigned long)(len - pos), &buffer, sizeof pcm_buffer);
        if (fi.error != 0) {
            fprintf(stderr, "%s: %s\n", argv[a], NeAACDecGetErrorMessage(fi.error));
            status = 1;
            break;
        }
        if (fi.bytesconsumed == 0)
            break;
        pos += fi.bytesconsumed;
        size_t samples = fi.samples;
        if (first && samples == 0 && fi.channels > 0) {
            const int doubled = fi.sbr == SBR_UPSAMPLED || fi.sbr == NO_SBR_UPSAMPLED;
            samples = (size_t)(doubled ? 2048 : 1024) * fi.channels;
            pcm = pcm_buffer;
        }
        first = 0;
        if (pcm == NULL || samples == 0)
            continue;
        if (mono_stream && fi.channels == 2 && fi.sbr == NO_SBR && fi.ps == 0) {
            fold_mono(pcm, samples / 2);
            samples /= 2;
        } else if (wav_order && fi.channels == 6) {
            reorder_wav(pcm, samples / 6);
        }
        fwrite(pcm, 2, samples, out);
        ++frames;
    }
    NeAACDecClose(h);
    fclose(in);
    printf("frames %lu\n", frames);
    return fclose(out) == 0 ? status : 2;
}
