// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * container_fixture_tool - the container and encoder shapes that ffmpeg
 * does not write, made from files it does write.
 *
 *   container_fixture_tool elst-duration IN.m4a OUT.m4a TICKS
 *       the first edit's segment duration set to TICKS (movie time scale):
 *       an edit list that ends before the media does
 *   container_fixture_tool itunsmpb IN.m4a OUT.m4a DELAY PADDING LENGTH
 *       an iTunes gapless tag (ilst '----', com.apple.iTunes, iTunSMPB)
 *       added to the ilst at the end of a moov that ends the file
 *   container_fixture_tool scheme IN.m4a OUT.m4a FOURCC
 *       the encryption scheme in 'schm' renamed (cenc -> cbcs): the
 *       payload stays as it was encrypted, the labels say the new scheme
 *   container_fixture_tool rename IN.m4a OUT.m4a FROM TO
 *       the first box of type FROM renamed TO (esds -> an unknown type:
 *       a sample entry without codec data)
 *   container_fixture_tool ts-damage IN.ts OUT.ts PID SEED
 *       in every third MPEG-TS packet of PID that starts no PES, bytes 40
 *       to 179 xored with a seeded pattern: damaged payload, intact
 *       transport
 *   container_fixture_tool mdat-damage IN.m4a OUT.m4a SEED
 *       about a third of the media bytes (past the first 20) xored with a
 *       seeded pattern
 *   container_fixture_tool faac IN.aac OUT.aac VERSION
 *       FAAC's signature put at the front of the first ADTS frame: a fill
 *       element carrying "libfaac VERSION", the rest of the raw data block
 *       shifted behind it bit for bit
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "test_files.h"

/* A whole input file (test_files.h). */
typedef AacdTestBytes Buffer;

static int read_file(const char *path, Buffer *b)
{
    if (aacd_test_read_file(path, b) != 0) {
        perror(path);
        return -1;
    }
    return 0;
}

static int write_file(const char *path, const uint8_t *p, size_t n)
{
    FILE *f = fopen(path, "wb");
    if (f == NULL || fwrite(p, 1, n, f) != n || fclose(f) != 0) {
        perror(path);
        return -1;
    }
    return 0;
}

static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static void put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

/* The first box of the given type among the boxes in [at, end), 32-bit
 * sizes only (what ffmpeg writes for small files). Its offset, or NONE. */
#define NONE ((size_t)-1)
static size_t find_box(const Buffer *b, size_t at, size_t end, const char *type)
{
    while (at + 8 <= end) {
        uint32_t size = be32(b->data + at);
        if (size < 8 || at + size > end)
            return NONE;
        if (memcmp(b->data + at + 4, type, 4) == 0)
            return at;
        at += size;
    }
    return NONE;
}

/* A path of boxes from the top level, each found inside the last; the
 * offsets of every box on it in found[]. NONE when one is missing. */
static size_t find_path(const Buffer *b, const char *const *path, int depth, size_t *found)
{
    size_t at = 0, end = b->size;
    for (int i = 0; i < depth; ++i) {
        size_t box = find_box(b, at, end, path[i]);
        if (box == NONE)
            return NONE;
        found[i] = box;
        end = box + be32(b->data + box);
        at = box + 8;
        if (strcmp(path[i], "meta") == 0)
            at += 4; /* a full box: version and flags first */
    }
    return found[depth - 1];
}

static int elst_duration(Buffer *b, uint32_t ticks)
{
    const char *path[] = {"moov", "trak", "edts", "elst"};
    size_t found[4];
    size_t elst = find_path(b, path, 4, found);
    if (elst == NONE || b->data[elst + 8] != 0 || be32(b->data + elst + 12) < 1) {
        fprintf(stderr, "no version-0 edit list\n");
        return -1;
    }
    put32(b->data + elst + 16, ticks);
    return 0;
}

static int itunsmpb(Buffer *b, unsigned delay, unsigned padding, unsigned long long length)
{
    const char *path[] = {"moov", "udta", "meta", "ilst"};
    size_t found[4];
    size_t ilst = find_path(b, path, 4, found);
    if (ilst == NONE) {
        fprintf(stderr, "no moov/udta/meta/ilst\n");
        return -1;
    }
    for (int i = 0; i < 4; ++i)
        if (found[i] + be32(b->data + found[i]) != b->size) {
            fprintf(stderr, "the ilst is not at the end of the file\n");
            return -1;
        }
    char value[160];
    int vlen = snprintf(value, sizeof value,
                        " 00000000 %08X %08X %016llX 00000000 00000000 00000000 00000000 00000000 00000000 "
                        "00000000 00000000",
                        delay, padding, length);
    const char mean[] = "com.apple.iTunes", name[] = "iTunSMPB";
    const uint32_t mean_size = 12 + 16, name_size = 12 + 8, data_size = 16 + (uint32_t)vlen;
    const uint32_t item = 8 + mean_size + name_size + data_size;
    uint8_t *p = realloc(b->data, b->size + item);
    if (p == NULL)
        return -1;
    b->data = p;
    uint8_t *w = p + b->size;
    put32(w, item);
    memcpy(w + 4, "----", 4);
    w += 8;
    put32(w, mean_size);
    memcpy(w + 4, "mean", 4);
    put32(w + 8, 0);
    memcpy(w + 12, mean, 16);
    w += mean_size;
    put32(w, name_size);
    memcpy(w + 4, "name", 4);
    put32(w + 8, 0);
    memcpy(w + 12, name, 8);
    w += name_size;
    put32(w, data_size);
    memcpy(w + 4, "data", 4);
    put32(w + 8, 1); /* UTF-8 text */
    put32(w + 12, 0);
    memcpy(w + 16, value, (size_t)vlen);
    for (int i = 0; i < 4; ++i)
        put32(b->data + found[i], be32(b->data + found[i]) + item);
    b->size += item;
    return 0;
}

static int scheme(Buffer *b, const char *fourcc)
{
    const uint8_t *hit = NULL;
    for (size_t i = 4; i + 12 <= b->size; ++i)
        if (memcmp(b->data + i, "schm", 4) == 0) {
            hit = b->data + i;
            break;
        }
    if (hit == NULL || strlen(fourcc) != 4) {
        fprintf(stderr, "no schm box, or a scheme that is no fourcc\n");
        return -1;
    }
    memcpy(b->data + (hit - b->data) + 8, fourcc, 4);
    return 0;
}

/* The first box of type `type` anywhere (a size and a type that fit). */
static size_t find_any(const Buffer *b, const char *type)
{
    for (size_t i = 4; i + 4 <= b->size; ++i)
        if (memcmp(b->data + i, type, 4) == 0) {
            uint32_t size = be32(b->data + i - 4);
            if (size >= 8 && i - 4 + size <= b->size)
                return i - 4;
        }
    return NONE;
}

static int rename_box(Buffer *b, const char *from, const char *to)
{
    size_t box = find_any(b, from);
    if (box == NONE || strlen(to) != 4) {
        fprintf(stderr, "no %s box\n", from);
        return -1;
    }
    memcpy(b->data + box + 4, to, 4);
    return 0;
}

static int ts_damage(Buffer *b, unsigned pid, unsigned seed)
{
    unsigned n = 0, hit = 0;
    uint32_t x = seed * 2654435761u + 1;
    for (size_t at = 0; at + 188 <= b->size; at += 188) {
        uint8_t *p = b->data + at;
        if (p[0] != 0x47) {
            fprintf(stderr, "lost MPEG-TS sync at %zu\n", at);
            return -1;
        }
        if ((((unsigned)p[1] & 0x1F) << 8 | p[2]) != pid || (p[1] & 0x40))
            continue;
        if (n++ % 3 != 0)
            continue;
        for (int i = 40; i < 180; ++i) {
            x = x * 1103515245u + 12345u;
            p[i] ^= (uint8_t)(x >> 16);
        }
        ++hit;
    }
    if (hit == 0) {
        fprintf(stderr, "no packet of PID %u to damage\n", pid);
        return -1;
    }
    return 0;
}

static int mdat_damage(Buffer *b, unsigned seed)
{
    size_t mdat = find_box(b, 0, b->size, "mdat");
    if (mdat == NONE) {
        fprintf(stderr, "no top-level mdat\n");
        return -1;
    }
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = mdat + 8 + 20; i < mdat + be32(b->data + mdat); ++i) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 3 == 0)
            b->data[i] ^= (uint8_t)(1 + (x >> 24) % 255);
    }
    return 0;
}

/* Bits, most significant first. */
typedef struct {
    uint8_t *p;
    size_t bit;
} Bits;

static void put_bits(Bits *w, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i, ++w->bit) {
        if ((w->bit & 7) == 0)
            w->p[w->bit >> 3] = 0;
        w->p[w->bit >> 3] |= (uint8_t)(((v >> i) & 1u) << (7 - (w->bit & 7)));
    }
}

static uint32_t get_bit(const uint8_t *p, size_t bit)
{
    return (p[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

/* FAAC's fill element, as its encoder writes it first in its first frame:
 * ID_FIL, a count escaped past 14, one bit that aligns the payload to a
 * byte, two zero bytes, the signature with its NUL, the bits left of the
 * last byte. */
static int faac(Buffer *b, const char *version, Buffer *out)
{
    const uint8_t *h = b->data;
    if (b->size < 7 || h[0] != 0xFF || (h[1] & 0xF6) != 0xF0 || !(h[1] & 1)) {
        fprintf(stderr, "not an ADTS file without CRC\n");
        return -1;
    }
    const size_t len = ((h[3] & 3u) << 11) | ((size_t)h[4] << 3) | (h[5] >> 5);
    char sig[64];
    const int n = snprintf(sig, sizeof sig, "libfaac %s", version) + 1;
    const int count = n + 3;
    if (count < 15 || count - 14 > 255 || len > b->size) {
        fprintf(stderr, "signature length out of range\n");
        return -1;
    }
    const size_t fil_bits = 3 + 4 + 8 + (size_t)count * 8;
    const size_t block_bits = (len - 7) * 8;
    const size_t new_len = 7 + (fil_bits + block_bits + 7) / 8;
    out->data = calloc(1, b->size + new_len);
    if (out->data == NULL || new_len > 8191)
        return -1;
    memcpy(out->data, h, 7);
    Bits w = {out->data + 7, 0};
    put_bits(&w, 6, 3);              /* ID_FIL */
    put_bits(&w, 15, 4);
    put_bits(&w, (uint32_t)(count - 14), 8);
    put_bits(&w, 0, 1);
    put_bits(&w, 0, 16);
    for (int i = 0; i < n; ++i)
        put_bits(&w, (uint8_t)sig[i], 8);
    put_bits(&w, 0, 7);
    /* The original raw data block, its byte alignment bits included. */
    for (size_t i = 0; i < block_bits; ++i)
        put_bits(&w, get_bit(h + 7, i), 1);
    while (w.bit & 7)
        put_bits(&w, 0, 1);
    uint8_t *o = out->data;
    o[3] = (uint8_t)((o[3] & 0xFC) | (new_len >> 11));
    o[4] = (uint8_t)(new_len >> 3);
    o[5] = (uint8_t)((o[5] & 0x1F) | ((new_len & 7) << 5));
    memcpy(o + new_len, b->data + len, b->size - len);
    out->size = new_len + b->size - len;
    return 0;
}

static int usage(void)
{
    fprintf(stderr, "usage: container_fixture_tool elst-duration IN OUT TICKS\n"
                    "       container_fixture_tool itunsmpb IN OUT DELAY PADDING LENGTH\n"
                    "       container_fixture_tool scheme IN OUT FOURCC\n"
                    "       container_fixture_tool rename IN OUT FROM TO\n"
                    "       container_fixture_tool ts-damage IN OUT PID SEED\n"
                    "       container_fixture_tool mdat-damage IN OUT SEED\n"
                    "       container_fixture_tool faac IN.aac OUT.aac VERSION\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 5)
        return usage();
    Buffer b;
    if (read_file(argv[2], &b) != 0)
        return 1;
    int r;
    const char *cmd = argv[1];
    if (strcmp(cmd, "elst-duration") == 0) {
        r = elst_duration(&b, (uint32_t)strtoul(argv[4], NULL, 0));
    } else if (strcmp(cmd, "itunsmpb") == 0 && argc == 7) {
        r = itunsmpb(&b, (unsigned)strtoul(argv[4], NULL, 0), (unsigned)strtoul(argv[5], NULL, 0),
                     strtoull(argv[6], NULL, 0));
    } else if (strcmp(cmd, "scheme") == 0) {
        r = scheme(&b, argv[4]);
    } else if (strcmp(cmd, "rename") == 0 && argc == 6) {
        r = rename_box(&b, argv[4], argv[5]);
    } else if (strcmp(cmd, "ts-damage") == 0 && argc == 6) {
        r = ts_damage(&b, (unsigned)strtoul(argv[4], NULL, 0), (unsigned)strtoul(argv[5], NULL, 0));
    } else if (strcmp(cmd, "mdat-damage") == 0) {
        r = mdat_damage(&b, (unsigned)strtoul(argv[4], NULL, 0));
    } else if (strcmp(cmd, "faac") == 0) {
        Buffer out;
        r = faac(&b, argv[4], &out);
        if (r == 0) {
            free(b.data);
            b = out;
        }
    } else {
        return usage();
    }
    if (r != 0 || write_file(argv[3], b.data, b.size) != 0)
        return 1;
    free(b.data);
    return 0;
}
