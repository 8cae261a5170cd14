// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * faad_reference - decodes a whole AAC file with libfaad directly, as the
 * oracle for end-to-end tests of the library and its stand-in core.
 *
 *   faad_reference [--wav-order] [--sbr-at-core-rate] INPUT OUTPUT.s16
 *   faad_reference [--wav-order] --raw ASC_HEX SIZES_FILE INPUT OUTPUT.s16
 *
 * INPUT is ADTS or ADIF (a leading ID3v2 tag is skipped), or with --raw a
 * file of raw frames whose sizes, one decimal number per line, are in
 * SIZES_FILE and whose AudioSpecificConfig is ASC_HEX. OUTPUT receives
 * interleaved signed 16-bit little-endian PCM. One summary line goes to
 * standard output:
 *   rate=44100 channels=2 frames=87 samples=88064 errors=0 changes=0
 * (rate and channels of the first decoded frame; samples per channel in all;
 * changes = format changes after the first). Exit status 0 when every frame
 * decoded, 1 when some failed (they are skipped and reported on stderr),
 * 2 for bad usage or unreadable input.
 *
 * It decodes exactly as the stand-in core sets FAAD2 up, so that the two
 * agree to the bit:
 *  - 16-bit output, no downmix, dontUpSampleImplicitSBR: a plain LC stream
 *    keeps its own rate;
 *  - a stream declared mono that FAAD2 hands back as two identical channels
 *    (it does so in case parametric stereo appears) is written as mono, unless
 *    it carries SBR (then parametric stereo may begin at any frame: both
 *    channels from the first SBR frame on);
 *  - channels in FAAD2's order, which for the standard configurations is
 *    AAC's own (C, L, R, Ls, Rs, LFE for 5.1); --wav-order writes them in
 *    WAVE order instead (L, R, C, LFE, back, side), by FAAD2's reported
 *    channel positions;
 *  - FAAD2 computes the first frame after (re)initialisation but reports no
 *    samples for it; that frame is written all the same (1024 samples per
 *    channel, 2048 with SBR at twice the rate), as through the core, so that
 *    frame n of the input is sample n x frame length of the output;
 *  - in ADTS, a header counts only when the next one follows where it says
 *    (or the file ends there), so that a sync word inside damaged or cut data
 *    is passed over; a change of sampling index or channel configuration
 *    starts a new decoder, as the core does when its parameters change;
 *  - --sbr-at-core-rate sets ADTS streams up with SBR signalled explicitly at
 *    the core's rate (downsampled SBR: 1024 samples per frame at the ADTS
 *    header's rate), the form in which the core delivers SBR streams whose
 *    doubled-rate frames would not fit its output.
 */
#include <neaacdec.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    unsigned char *data;
    size_t size;
} Buffer;

static int read_file(const char *path, Buffer *b)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return -1;
    }
    size_t cap = 1 << 16;
    b->data = malloc(cap);
    b->size = 0;
    size_t n;
    while (b->data && (n = fread(b->data + b->size, 1, cap - b->size, f)) > 0) {
        b->size += n;
        if (b->size == cap)
            b->data = realloc(b->data, cap *= 2);
    }
    fclose(f);
    return b->data ? 0 : -1;
}

typedef struct {
    FILE *out;
    int wav_order;
    int sbr_at_core_rate;
    int declared_channels;   /* of the current configuration, 0 when unknown */
    int fresh;               /* the next frame is the decoder's first */
    int mono_sbr;            /* the mono configuration has shown SBR */
    unsigned long rate;
    unsigned channels;
    unsigned long frames, samples, errors, changes;
    int have_format;
} Sink;

/* WAVE order of FAAD2's channel positions. */
static int wav_rank(unsigned char pos)
{
    switch (pos) {
    case FRONT_CHANNEL_LEFT: return 0;
    case FRONT_CHANNEL_RIGHT: return 1;
    case FRONT_CHANNEL_CENTER: return 2;
    case LFE_CHANNEL: return 3;
    case BACK_CHANNEL_LEFT: return 4;
    case BACK_CHANNEL_RIGHT: return 5;
    case BACK_CHANNEL_CENTER: return 8;
    case SIDE_CHANNEL_LEFT: return 9;
    case SIDE_CHANNEL_RIGHT: return 10;
    default: return 20;
    }
}

static void emit(Sink *s, const NeAACDecFrameInfo *fi, const int16_t *pcm)
{
    s->frames++;
    if (fi->channels == 0)
        return;
    unsigned long n = fi->samples / fi->channels;
    if (s->fresh && n == 0)
        n = (fi->sbr == SBR_UPSAMPLED || fi->sbr == NO_SBR_UPSAMPLED) ? 2048 : 1024;
    s->fresh = 0;
    if (fi->sbr != NO_SBR)
        s->mono_sbr = 1;
    unsigned ch = fi->channels, out_ch = ch;
    unsigned map[64];
    for (unsigned i = 0; i < ch && i < 64; ++i)
        map[i] = i;
    if (s->declared_channels == 1 && ch == 2 && !fi->ps && !s->mono_sbr)
        out_ch = 1;
    else if (s->wav_order) {
        unsigned n = 0;
        for (int rank = 0; rank <= 20; ++rank)
            for (unsigned i = 0; i < ch && i < 64; ++i)
                if (wav_rank(fi->channel_position[i]) == rank)
                    map[n++] = i;
    }
    if (!s->have_format) {
        s->have_format = 1;
        s->rate = fi->samplerate;
        s->channels = out_ch;
    } else if (n != 0 && (s->rate != fi->samplerate || s->channels != out_ch)) {
        fprintf(stderr, "format change at frame %lu: %lu Hz, %u channels\n", s->frames - 1,
                fi->samplerate, out_ch);
        s->rate = fi->samplerate;
        s->channels = out_ch;
        s->changes++;
    }
    /* The frame is gathered little-endian in output order and written at once. */
    unsigned char le[2 * 8 * 2048];
    unsigned long k = 0;
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned j = 0; j < out_ch; ++j) {
            int16_t v = pcm[i * ch + map[j]];
            le[k++] = (unsigned char)(v & 0xFF);
            le[k++] = (unsigned char)((uint16_t)v >> 8);
            if (k == sizeof le) {
                fwrite(le, 1, k, s->out);
                k = 0;
            }
        }
    if (k != 0)
        fwrite(le, 1, k, s->out);
    s->samples += n;
}

static NeAACDecHandle open_decoder(Sink *s)
{
    s->fresh = 1;
    s->mono_sbr = 0;
    NeAACDecHandle h = NeAACDecOpen();
    NeAACDecConfigurationPtr c = NeAACDecGetCurrentConfiguration(h);
    c->defObjectType = LC;
    c->outputFormat = FAAD_FMT_16BIT;
    c->downMatrix = 0;
    c->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, c);
    return h;
}

static void report_error(Sink *s, size_t offset, unsigned char err)
{
    s->errors++;
    fprintf(stderr, "frame %lu at byte %zu: %s\n", s->frames, offset, NeAACDecGetErrorMessage(err));
}

/* ---- ADTS --------------------------------------------------------------- */
static int adts_header(const unsigned char *p, size_t left, int *sf, int *cc, size_t *len)
{
    if (left < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return 0;
    *sf = (p[2] >> 2) & 0xF;
    *cc = ((p[2] & 1) << 2) | (p[3] >> 6);
    *len = ((size_t)(p[3] & 3) << 11) | ((size_t)p[4] << 3) | (p[5] >> 5);
    if (*len < (size_t)((p[1] & 1) ? 7 : 9) || *len > left)
        return 0;
    /* A header inside damaged or cut data is taken only when the next one
     * follows where it says (or the data ends there). */
    return *len == left || (*len + 2 <= left && p[*len] == 0xFF && (p[*len + 1] & 0xF6) == 0xF0);
}

static int decode_adts(Sink *s, const unsigned char *buf, size_t size, size_t base)
{
    NeAACDecHandle h = NULL;
    int cur_sf = -1, cur_cc = -1;
    size_t off = 0;
    while (off < size) {
        int sf, cc;
        size_t len;
        if (!adts_header(buf + off, size - off, &sf, &cc, &len)) {
            off++;  /* resynchronise on the next header */
            continue;
        }
        if (h == NULL || sf != cur_sf || cc != cur_cc) {
            if (h)
                NeAACDecClose(h);
            h = open_decoder(s);
            unsigned long rate;
            unsigned char ch;
            /* AudioSpecificConfig: object type 5, the ADTS index, channel
             * configuration, the same index as SBR's (downsampled), LC. */
            unsigned char asc[4] = {(unsigned char)(5 << 3 | sf >> 1),
                                    (unsigned char)((sf & 1) << 7 | cc << 3 | sf >> 1),
                                    (unsigned char)((sf & 1) << 7 | 2 << 2), 0};
            int init = s->sbr_at_core_rate
                           ? (signed char)NeAACDecInit2(h, asc, sizeof asc, &rate, &ch)
                           : NeAACDecInit(h, (unsigned char *)buf + off, (unsigned long)(size - off), &rate, &ch);
            if (init < 0) {
                fprintf(stderr, "init failed at byte %zu\n", base + off);
                NeAACDecClose(h);
                h = NULL;
                s->errors++;
                off += len;
                continue;
            }
            cur_sf = sf;
            cur_cc = cc;
            s->declared_channels = cc == 7 ? 8 : cc;
        }
        /* Set up from a config instead of the header, FAAD2 reads bare
         * payloads. */
        size_t skip = s->sbr_at_core_rate ? ((buf[off + 1] & 1) ? 7 : 9) : 0;
        NeAACDecFrameInfo fi;
        void *pcm = NeAACDecDecode(h, &fi, (unsigned char *)buf + off + skip, (unsigned long)(len - skip));
        if (fi.error)
            report_error(s, base + off, fi.error);
        else
            emit(s, &fi, pcm);
        off += len;
    }
    if (h)
        NeAACDecClose(h);
    return 0;
}

/* ---- ADIF --------------------------------------------------------------- */
typedef struct {
    const unsigned char *p;
    size_t size, bit;
} Reader;

static uint32_t bits(Reader *r, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++r->bit) {
        unsigned b = r->bit / 8 < r->size ? (r->p[r->bit / 8] >> (7 - r->bit % 8)) & 1 : 0;
        v = (v << 1) | b;
    }
    return v;
}

/* Channels of the first PCE of an ADIF header. */
static int adif_channels(const unsigned char *p, size_t size)
{
    Reader r = {p, size, 32};
    if (bits(&r, 1))
        bits(&r, 32), bits(&r, 32), bits(&r, 8);
    bits(&r, 2);
    int vbr = (int)bits(&r, 1);
    bits(&r, 23);
    bits(&r, 4);
    if (!vbr)
        bits(&r, 20);
    bits(&r, 4 + 2 + 4);
    int nf = (int)bits(&r, 4), ns = (int)bits(&r, 4), nb = (int)bits(&r, 4), nl = (int)bits(&r, 2);
    bits(&r, 3 + 4);
    if (bits(&r, 1)) bits(&r, 4);
    if (bits(&r, 1)) bits(&r, 4);
    if (bits(&r, 1)) bits(&r, 3);
    int channels = nl;
    for (int i = 0; i < nf + ns + nb; ++i) {
        channels += bits(&r, 1) ? 2 : 1;
        bits(&r, 4);
    }
    return channels;
}

static int decode_stream(Sink *s, NeAACDecHandle h, const unsigned char *buf, size_t size,
                         size_t off, size_t base)
{
    while (off < size) {
        NeAACDecFrameInfo fi;
        void *pcm = NeAACDecDecode(h, &fi, (unsigned char *)buf + off, (unsigned long)(size - off));
        if (fi.error) {
            report_error(s, base + off, fi.error);
            break;  /* no headers to find the next frame by */
        }
        emit(s, &fi, pcm);
        if (fi.bytesconsumed == 0)
            break;
        off += fi.bytesconsumed;
    }
    return 0;
}

static int decode_adif(Sink *s, const unsigned char *buf, size_t size, size_t base)
{
    NeAACDecHandle h = open_decoder(s);
    unsigned long rate;
    unsigned char ch;
    long header = NeAACDecInit(h, (unsigned char *)buf, (unsigned long)size, &rate, &ch);
    if (header < 0) {
        fprintf(stderr, "ADIF header refused\n");
        NeAACDecClose(h);
        return -1;
    }
    s->declared_channels = adif_channels(buf, size);
    decode_stream(s, h, buf, size, (size_t)header, base);
    NeAACDecClose(h);
    return 0;
}

/* ---- raw frames --------------------------------------------------------- */
static int decode_raw(Sink *s, const char *asc_hex, const char *sizes_path, const Buffer *in)
{
    unsigned char asc[64];
    size_t asc_len = 0;
    for (const char *p = asc_hex; p[0] && p[1] && asc_len < sizeof(asc); p += 2) {
        unsigned v;
        if (sscanf(p, "%2x", &v) != 1)
            return -1;
        asc[asc_len++] = (unsigned char)v;
    }
    FILE *sizes = fopen(sizes_path, "r");
    if (!sizes) {
        perror(sizes_path);
        return -1;
    }
    NeAACDecHandle h = open_decoder(s);
    unsigned long rate;
    unsigned char ch;
    /* NeAACDecInit2 returns a plain char, unsigned on AArch64. */
    if (asc_len < 2 || (signed char)NeAACDecInit2(h, asc, (unsigned long)asc_len, &rate, &ch) < 0) {
        fprintf(stderr, "AudioSpecificConfig refused\n");
        NeAACDecClose(h);
        fclose(sizes);
        return -1;
    }
    s->declared_channels = (asc[1] >> 3) & 0xF;
    size_t off = 0;
    unsigned long frame_size;
    while (fscanf(sizes, "%lu", &frame_size) == 1 && off + frame_size <= in->size) {
        NeAACDecFrameInfo fi;
        void *pcm = NeAACDecDecode(h, &fi, in->data + off, frame_size);
        if (fi.error)
            report_error(s, off, fi.error);
        else
            emit(s, &fi, pcm);
        off += frame_size;
    }
    fclose(sizes);
    NeAACDecClose(h);
    return 0;
}

static size_t id3_length(const unsigned char *p, size_t size)
{
    if (size < 10 || memcmp(p, "ID3", 3) != 0)
        return 0;
    size_t len = ((size_t)(p[6] & 0x7F) << 21) | ((size_t)(p[7] & 0x7F) << 14) |
                 ((size_t)(p[8] & 0x7F) << 7) | (p[9] & 0x7F);
    len += 10 + ((p[5] & 0x10) ? 10 : 0);
    return len <= size ? len : size;
}

static int usage(void)
{
    fprintf(stderr, "usage: faad_reference [--wav-order] [--sbr-at-core-rate] INPUT OUTPUT.s16\n"
                    "       faad_reference [--wav-order] --raw ASC_HEX SIZES_FILE INPUT OUTPUT.s16\n");
    return 2;
}

int main(int argc, char **argv)
{
    Sink s;
    memset(&s, 0, sizeof(s));
    const char *asc_hex = NULL, *sizes_path = NULL;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
        if (strcmp(argv[i], "--wav-order") == 0)
            s.wav_order = 1;
        else if (strcmp(argv[i], "--sbr-at-core-rate") == 0)
            s.sbr_at_core_rate = 1;
        else if (strcmp(argv[i], "--raw") == 0 && i + 2 < argc) {
            asc_hex = argv[++i];
            sizes_path = argv[++i];
        } else
            return usage();
    }
    if (argc - i != 2)
        return usage();
    Buffer in;
    if (read_file(argv[i], &in) != 0)
        return 2;
    s.out = fopen(argv[i + 1], "wb");
    if (!s.out) {
        perror(argv[i + 1]);
        return 2;
    }
    int r;
    if (asc_hex) {
        r = decode_raw(&s, asc_hex, sizes_path, &in);
    } else {
        size_t skip = id3_length(in.data, in.size);
        const unsigned char *p = in.data + skip;
        size_t size = in.size - skip;
        if (size >= 4 && memcmp(p, "ADIF", 4) == 0)
            r = decode_adif(&s, p, size, skip);
        else
            r = decode_adts(&s, p, size, skip);
    }
    fclose(s.out);
    free(in.data);
    if (r != 0)
        return 2;
    printf("rate=%lu channels=%u frames=%lu samples=%lu errors=%lu changes=%lu\n", s.rate, s.channels,
           s.frames, s.samples, s.errors, s.changes);
    return s.errors ? 1 : 0;
}
