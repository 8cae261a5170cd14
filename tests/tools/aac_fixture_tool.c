// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * aac_fixture_tool - rewrites ADTS files into the other stream shapes the
 * tests need. Input is always an ADTS file as ffmpeg writes it (one raw data
 * block per frame).
 *
 *   aac_fixture_tool strip   IN.aac OUT.raw OUT.sizes   raw frames + one size per line
 *   aac_fixture_tool adif    IN.aac OUT.adif [--cbr BITRATE] [--copyright]
 *                                                       ADIF header with a PCE + raw frames;
 *                                                       variable rate unless --cbr; for
 *                                                       channel configuration 0 the PCE of
 *                                                       the first frame
 *   aac_fixture_tool rewrite IN.aac OUT.aac [--crc] [--profile N] [--mpeg2] [--empty N]
 *                                                       header fields changed, CRC inserted;
 *                                                       --empty: behind every Nth frame a frame
 *                                                       of a header alone (no payload)
 *   aac_fixture_tool corrupt IN OUT SEED COUNT [--payload]
 *                                                       COUNT bytes xored with random values,
 *                                                       anywhere or only inside ADTS payloads
 *   aac_fixture_tool sbr-linear IN.aac OUT.aac ENVELOPE [--transients NOISE]
 *                                                       a mono LC stream at 22050 Hz made
 *                                                       implicit HE-AAC: an SBR element with a
 *                                                       linear band table before each END;
 *                                                       with transients in every fourth frame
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

static FILE *open_out(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        perror(path);
    return f;
}

typedef struct {
    size_t offset;       /* of the header */
    size_t header_len;   /* 7 or 9 */
    size_t frame_len;    /* header included */
    int profile, sf_index, channel_config, protection_absent;
} AdtsFrame;

/* Parses the ADTS frame at `off`; 0 on success. */
static int adts_at(const Buffer *b, size_t off, AdtsFrame *fr)
{
    const uint8_t *p = b->data + off;
    if (off + 7 > b->size || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return -1;
    fr->offset = off;
    fr->protection_absent = p[1] & 1;
    fr->header_len = fr->protection_absent ? 7 : 9;
    fr->profile = p[2] >> 6;
    fr->sf_index = (p[2] >> 2) & 0xF;
    fr->channel_config = ((p[2] & 1) << 2) | (p[3] >> 6);
    fr->frame_len = ((size_t)(p[3] & 3) << 11) | ((size_t)p[4] << 3) | (p[5] >> 5);
    if (fr->frame_len < fr->header_len || off + fr->frame_len > b->size)
        return -1;
    return 0;
}

/* ---- bit writer ---------------------------------------------------------- */
typedef struct {
    uint8_t bytes[2048];
    size_t bits;
} Bits;

static void put(Bits *w, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        if ((v >> i) & 1)
            w->bytes[w->bits >> 3] |= (uint8_t)(0x80 >> (w->bits & 7));
        w->bits++;
    }
}

static void align8(Bits *w)
{
    while (w->bits & 7)
        put(w, 0, 1);
}

/* CRC-16 as used by ADTS (x^16 + x^15 + x^2 + 1, initial value 0xFFFF). */
static uint16_t crc16(uint16_t crc, const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        crc ^= (uint16_t)(p[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x8005) : (uint16_t)(crc << 1);
    }
    return crc;
}

static int cmd_strip(const Buffer *in, const char *raw_path, const char *sizes_path)
{
    FILE *raw = open_out(raw_path), *sizes = open_out(sizes_path);
    if (!raw || !sizes)
        return 1;
    AdtsFrame fr;
    size_t off = 0, frames = 0;
    while (adts_at(in, off, &fr) == 0) {
        fwrite(in->data + off + fr.header_len, 1, fr.frame_len - fr.header_len, raw);
        fprintf(sizes, "%zu\n", fr.frame_len - fr.header_len);
        off += fr.frame_len;
        frames++;
    }
    fclose(raw);
    fclose(sizes);
    fprintf(stderr, "strip: %zu frames\n", frames);
    return off == in->size ? 0 : 1;
}

/* The PCE of a standard channel configuration, with the element tags that
 * an encoder numbering each element kind from 0 uses. */
static int put_pce(Bits *w, int sf_index, int channel_config)
{
    int front_n = 0, back_n = 0, lfe_n = 0;
    int front_cpe[3] = {0}, front_tag[3] = {0}, back_cpe[2] = {0}, back_tag[2] = {0};
    switch (channel_config) {
    case 1: front_n = 1; break;
    case 2: front_n = 1; front_cpe[0] = 1; break;
    case 3: front_n = 2; front_cpe[1] = 1; break;
    case 4: front_n = 2; front_cpe[1] = 1; back_n = 1; back_tag[0] = 1; break;
    case 5: front_n = 2; front_cpe[1] = 1; back_n = 1; back_cpe[0] = 1; back_tag[0] = 1; break;
    case 6: front_n = 2; front_cpe[1] = 1; back_n = 1; back_cpe[0] = 1; back_tag[0] = 1; lfe_n = 1; break;
    default: return -1;
    }
    put(w, 0, 4);             /* element_instance_tag */
    put(w, 1, 2);             /* object_type: LC */
    put(w, (uint32_t)sf_index, 4);
    put(w, (uint32_t)front_n, 4);
    put(w, 0, 4);             /* side */
    put(w, (uint32_t)back_n, 4);
    put(w, (uint32_t)lfe_n, 2);
    put(w, 0, 3);             /* assoc data */
    put(w, 0, 4);             /* coupling */
    put(w, 0, 1);             /* mono mixdown */
    put(w, 0, 1);             /* stereo mixdown */
    put(w, 0, 1);             /* matrix mixdown */
    for (int i = 0; i < front_n; ++i) {
        put(w, (uint32_t)front_cpe[i], 1);
        put(w, (uint32_t)front_tag[i], 4);
    }
    for (int i = 0; i < back_n; ++i) {
        put(w, (uint32_t)back_cpe[i], 1);
        put(w, (uint32_t)back_tag[i], 4);
    }
    for (int i = 0; i < lfe_n; ++i)
        put(w, 0, 4);
    align8(w);                /* relative to the ADIF header's first byte */
    put(w, 0, 8);             /* comment_field_bytes */
    return 0;
}

/* ---- bit reader (for the PCE of a channel configuration 0 frame) -------- */
typedef struct {
    const uint8_t *data;
    size_t size, bit;
} BitIn;

static uint32_t get(BitIn *r, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++r->bit) {
        uint32_t b = r->bit / 8 < r->size ? (r->data[r->bit / 8] >> (7 - r->bit % 8)) & 1u : 0;
        v = (v << 1) | b;
    }
    return v;
}

/* Copies the program_config_element that opens the raw data block at
 * `payload` (id_syn_ele 5, as ffmpeg writes it into every frame of a
 * channel configuration 0 stream) into the header, field by field: its
 * byte alignment then counts from the ADIF header's first byte. */
static int copy_pce(Bits *w, const uint8_t *payload, size_t size)
{
    BitIn r = {payload, size, 0};
    if (get(&r, 3) != 5)
        return -1;
    int n[6];
    put(w, get(&r, 4), 4);    /* element_instance_tag */
    put(w, get(&r, 2), 2);    /* object_type */
    put(w, get(&r, 4), 4);    /* sampling_frequency_index */
    static const int count_bits[6] = {4, 4, 4, 2, 3, 4};
    for (int i = 0; i < 6; ++i) {
        n[i] = (int)get(&r, count_bits[i]);
        put(w, (uint32_t)n[i], count_bits[i]);
    }
    for (int i = 0; i < 3; ++i) { /* mono, stereo, matrix mixdown */
        uint32_t present = get(&r, 1);
        put(w, present, 1);
        if (present)
            put(w, get(&r, i < 2 ? 4 : 3), i < 2 ? 4 : 3);
    }
    static const int entry_bits[6] = {5, 5, 5, 4, 4, 5}; /* flag + tag, or tag */
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < n[i]; ++k)
            put(w, get(&r, entry_bits[i]), entry_bits[i]);
    align8(w);
    r.bit = (r.bit + 7) & ~(size_t)7;
    uint32_t comment = get(&r, 8);
    put(w, comment, 8);
    for (uint32_t i = 0; i < comment; ++i)
        put(w, get(&r, 8), 8);
    return r.bit <= 8 * size ? 0 : -1;
}

static int cmd_adif(const Buffer *in, const char *out_path, long cbr_bitrate, int copyright)
{
    AdtsFrame fr;
    if (adts_at(in, 0, &fr) != 0) {
        fprintf(stderr, "adif: input does not start with an ADTS frame\n");
        return 1;
    }
    Bits w;
    memset(&w, 0, sizeof(w));
    put(&w, 0x41444946, 32);  /* "ADIF" */
    put(&w, copyright ? 1 : 0, 1);  /* copyright_id_present */
    if (copyright) {          /* 72 bits: "aacd-fix" and a 0xA5 */
        const char *id = "aacd-fix";
        for (int i = 0; i < 8; ++i)
            put(&w, (uint32_t)(unsigned char)id[i], 8);
        put(&w, 0xA5, 8);
    }
    put(&w, 0, 1);            /* original_copy */
    put(&w, 0, 1);            /* home */
    put(&w, cbr_bitrate > 0 ? 0 : 1, 1);  /* bitstream_type: 0 constant, 1 variable rate */
    put(&w, cbr_bitrate > 0 ? (uint32_t)cbr_bitrate : 0, 23);
    put(&w, 0, 4);            /* one program config element */
    if (cbr_bitrate > 0)
        put(&w, 0x12345, 20); /* adif_buffer_fullness */
    if (fr.channel_config == 0) {
        if (copy_pce(&w, in->data + fr.header_len, fr.frame_len - fr.header_len) != 0) {
            fprintf(stderr, "adif: channel configuration 0 without a PCE at the front of the first frame\n");
            return 1;
        }
    } else if (put_pce(&w, fr.sf_index, fr.channel_config) != 0) {
        fprintf(stderr, "adif: channel configuration %d has no PCE here\n", fr.channel_config);
        return 1;
    }
    align8(&w);
    FILE *out = open_out(out_path);
    if (!out)
        return 1;
    fwrite(w.bytes, 1, w.bits / 8, out);
    size_t off = 0, frames = 0;
    while (adts_at(in, off, &fr) == 0) {
        fwrite(in->data + off + fr.header_len, 1, fr.frame_len - fr.header_len, out);
        off += fr.frame_len;
        frames++;
    }
    fclose(out);
    fprintf(stderr, "adif: %zu-byte header, %zu frames\n", w.bits / 8, frames);
    return off == in->size ? 0 : 1;
}

/* Writes a frame of the header `h` alone: frame length = header length,
 * its CRC (when it has one) over the header only. */
static void write_empty_frame(FILE *out, const uint8_t *h, size_t header_len)
{
    uint8_t e[9];
    memcpy(e, h, header_len);
    e[3] = (uint8_t)((e[3] & ~3) | ((header_len >> 11) & 3));
    e[4] = (uint8_t)(header_len >> 3);
    e[5] = (uint8_t)((e[5] & 0x1F) | ((header_len & 7) << 5));
    if (header_len == 9) {
        uint16_t c = crc16(0xFFFF, e, 7);
        e[7] = (uint8_t)(c >> 8);
        e[8] = (uint8_t)c;
    }
    fwrite(e, 1, header_len, out);
}

static int cmd_rewrite(const Buffer *in, const char *out_path, int crc, int profile, int mpeg2, long empty_every)
{
    FILE *out = open_out(out_path);
    if (!out)
        return 1;
    AdtsFrame fr;
    size_t off = 0, frames = 0;
    while (adts_at(in, off, &fr) == 0) {
        const uint8_t *payload = in->data + off + fr.header_len;
        size_t payload_len = fr.frame_len - fr.header_len;
        uint8_t h[9];
        memcpy(h, in->data + off, 7);
        if (mpeg2 >= 0)
            h[1] = (uint8_t)((h[1] & ~0x08) | (mpeg2 ? 0x08 : 0));
        if (profile >= 0)
            h[2] = (uint8_t)((h[2] & 0x3F) | (profile << 6));
        size_t header_len = crc ? 9 : fr.header_len;
        if (crc) {
            size_t total = payload_len + 9;
            h[1] &= (uint8_t)~1;  /* protection_absent = 0 */
            h[3] = (uint8_t)((h[3] & ~3) | ((total >> 11) & 3));
            h[4] = (uint8_t)(total >> 3);
            h[5] = (uint8_t)((h[5] & 0x1F) | ((total & 7) << 5));
            /* The check covers the header and the first 192 bits of the
             * raw data block (ISO/IEC 13818-7, adts_error_check). */
            uint16_t c = crc16(0xFFFF, h, 7);
            c = crc16(c, payload, payload_len < 24 ? payload_len : 24);
            h[7] = (uint8_t)(c >> 8);
            h[8] = (uint8_t)c;
        } else if (fr.header_len == 9) {
            memcpy(h + 7, in->data + off + 7, 2);
        }
        fwrite(h, 1, header_len, out);
        fwrite(payload, 1, payload_len, out);
        off += fr.frame_len;
        if (empty_every > 0 && ++frames % (size_t)empty_every == 0)
            write_empty_frame(out, h, header_len);
    }
    fclose(out);
    return off == in->size ? 0 : 1;
}

static uint32_t rng_state;
static uint32_t rng(void)
{
    rng_state = rng_state * 1664525u + 1013904223u;
    return rng_state >> 8;
}

static int cmd_corrupt(Buffer *in, const char *out_path, uint32_t seed, int count, int payload_only)
{
    rng_state = seed;
    /* Payload ranges (after the header) when only payloads may be hit. */
    size_t frames = 0, off = 0;
    AdtsFrame fr;
    while (payload_only && adts_at(in, off, &fr) == 0) {
        frames++;
        off += fr.frame_len;
    }
    for (int i = 0; i < count; ++i) {
        size_t pos;
        if (payload_only) {
            if (frames == 0)
                return 1;
            size_t target = 1 + rng() % (frames - 1 ? frames - 1 : 1), k = 0;
            off = 0;
            while (adts_at(in, off, &fr) == 0 && k < target) {
                off += fr.frame_len;
                k++;
            }
            adts_at(in, off, &fr);
            size_t len = fr.frame_len - fr.header_len;
            pos = off + fr.header_len + (len ? rng() % len : 0);
        } else {
            pos = rng() % in->size;
        }
        in->data[pos] ^= (uint8_t)(1 + rng() % 255);
    }
    FILE *out = open_out(out_path);
    if (!out)
        return 1;
    fwrite(in->data, 1, in->size, out);
    fclose(out);
    return 0;
}

/* The SBR extension payload added by cmd_sbr_linear. Every frame carries
 * the header: start frequency 0, stop frequency 8, crossover 0, linear
 * frequency scale (bs_freq_scale 0) with bs_alter_scale 1 and two noise
 * bands per octave. At 44100 Hz that is k0 = kx = 8 and k2 = 43: 35 SBR
 * subbands over 18 bands (9 at low resolution), 5 noise bands, which the HF
 * generator fills with six patches from the eight-subband low band.
 * Envelopes are flat at `envelope` (in 1.5 dB steps), noise floors flat at
 * `noise`. The frame's time grid is one of: */
enum SbrGrid {
    kGridFixFix1,  /* one envelope over the frame */
    kGridFixFix2,  /* two envelopes, halves of the frame */
    kGridFixVar,   /* two envelopes, the second ending 2 slots into the next
                    * frame, which is the transient (bs_pointer 1) */
    kGridVarFix,   /* two envelopes, the first starting 2 slots in (behind a
                    * FIXVAR frame), the first at low frequency resolution */
};

static void put_sbr_payload(Bits *w, enum SbrGrid grid, int envelope, int noise)
{
    put(w, 13, 4); /* extension_type EXT_SBR_DATA */
    put(w, 1, 1);  /* bs_header_flag */
    put(w, 1, 1);  /* bs_amp_res: 3 dB steps (1.5 dB for FIXFIX with one envelope) */
    put(w, 0, 4);  /* bs_start_freq */
    put(w, 8, 4);  /* bs_stop_freq */
    put(w, 0, 3);  /* bs_xover_band */
    put(w, 0, 2);  /* bs_reserved */
    put(w, 1, 1);  /* bs_header_extra_1 */
    put(w, 0, 1);  /* bs_header_extra_2 */
    put(w, 0, 2);  /* bs_freq_scale: linear */
    put(w, 1, 1);  /* bs_alter_scale */
    put(w, 2, 2);  /* bs_noise_bands */
    put(w, 0, 1);  /* bs_data_extra */
    int envelopes = 2, bands[2] = {18, 18};
    put(w, grid == kGridFixFix1 || grid == kGridFixFix2 ? 0 : grid == kGridFixVar ? 1 : 2, 2);
    switch (grid) {
    case kGridFixFix1:
        envelopes = 1;
        put(w, 0, 2); /* one envelope */
        put(w, 1, 1); /* bs_freq_res: high */
        break;
    case kGridFixFix2:
        put(w, 1, 2); /* two envelopes */
        put(w, 1, 1);
        break;
    case kGridFixVar:
        put(w, 1, 2); /* bs_abs_bord: the frame ends at slot 16 + 1 */
        put(w, 1, 2); /* bs_num_rel */
        put(w, 3, 2); /* bs_rel_bord: 2 * 3 + 2 slots before it */
        put(w, 1, 2); /* bs_pointer */
        put(w, 1, 1); /* bs_freq_res of each envelope, last first */
        put(w, 1, 1);
        break;
    case kGridVarFix:
        put(w, 1, 2); /* bs_abs_bord: the frame starts at slot 1 */
        put(w, 1, 2); /* bs_num_rel */
        put(w, 2, 2); /* bs_rel_bord: 2 * 2 + 2 slots after it */
        put(w, 1, 2); /* bs_pointer */
        put(w, 0, 1); /* bs_freq_res: low, then high */
        put(w, 1, 1);
        bands[0] = 9;
        break;
    }
    int noise_floors = envelopes > 1 ? 2 : 1;
    for (int i = 0; i < envelopes + noise_floors; ++i)
        put(w, 0, 1); /* bs_df_env, bs_df_noise: in frequency */
    for (int i = 0; i < 5; ++i)
        put(w, 0, 2); /* bs_invf_mode per noise band */
    for (int e = 0; e < envelopes; ++e) {
        if (grid == kGridFixFix1) {
            put(w, (uint32_t)envelope, 7); /* 1.5 dB steps; deltas of 0: code 00 */
            for (int i = 1; i < bands[e]; ++i)
                put(w, 0, 2);
        } else {
            put(w, (uint32_t)envelope / 2, 6); /* 3 dB steps; deltas of 0: code 0 */
            for (int i = 1; i < bands[e]; ++i)
                put(w, 0, 1);
        }
    }
    for (int q = 0; q < noise_floors; ++q) {
        put(w, (uint32_t)noise, 5); /* deltas of 0: code 0 */
        for (int i = 1; i < 5; ++i)
            put(w, 0, 1);
    }
    put(w, 0, 1); /* bs_add_harmonic_flag */
    put(w, 0, 1); /* bs_extended_data */
    align8(w);
}

static int bit_at(const uint8_t *p, size_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1; }

/* Each frame gets an SBR element; with `transients`, the frames cycle
 * through FIXFIX (two envelopes), FIXVAR, VARFIX, FIXFIX, otherwise every
 * frame is FIXFIX with one envelope. */
static int cmd_sbr_linear(const Buffer *in, const char *out_path, int envelope, int noise,
                          int transients)
{
    static const enum SbrGrid cycle[4] = {kGridFixFix2, kGridFixVar, kGridVarFix, kGridFixFix2};
    FILE *out = open_out(out_path);
    if (!out)
        return 1;
    AdtsFrame fr;
    size_t off = 0, frame = 0;
    while (adts_at(in, off, &fr) == 0) {
        const uint8_t *payload = in->data + off + fr.header_len;
        size_t payload_bits = (fr.frame_len - fr.header_len) * 8;
        if (fr.sf_index != 7 || fr.channel_config != 1 || fr.header_len != 7 ||
            payload_bits + 40 * 8 > sizeof(((Bits *)0)->bytes) * 8)
            break;
        /* The block ends with END (111) and zero fill: its last set bit. */
        size_t last = payload_bits;
        while (last > 0 && !bit_at(payload, last - 1))
            last--;
        if (last < 3 || !bit_at(payload, last - 2) || !bit_at(payload, last - 3))
            break;
        Bits w;
        memset(&w, 0, sizeof w);
        for (size_t i = 0; i + 3 < last; ++i)
            put(&w, (uint32_t)bit_at(payload, i), 1);
        Bits ext;
        memset(&ext, 0, sizeof ext);
        put_sbr_payload(&ext, transients ? cycle[frame % 4] : kGridFixFix1, envelope, noise);
        size_t count = ext.bits / 8;
        put(&w, 6, 3); /* ID_FIL */
        if (count < 15) {
            put(&w, (uint32_t)count, 4);
        } else {
            put(&w, 15, 4); /* count 15 + esc_count - 1 */
            put(&w, (uint32_t)(count - 14), 8);
        }
        for (size_t i = 0; i < ext.bits; ++i)
            put(&w, (uint32_t)bit_at(ext.bytes, i), 1);
        put(&w, 7, 3); /* ID_END */
        align8(&w);
        size_t total = 7 + w.bits / 8;
        uint8_t h[7];
        memcpy(h, in->data + off, 7);
        h[3] = (uint8_t)((h[3] & ~3) | ((total >> 11) & 3));
        h[4] = (uint8_t)(total >> 3);
        h[5] = (uint8_t)((h[5] & 0x1F) | ((total & 7) << 5));
        fwrite(h, 1, 7, out);
        fwrite(w.bytes, 1, w.bits / 8, out);
        off += fr.frame_len;
        frame++;
    }
    fclose(out);
    return off == in->size ? 0 : 1;
}

static int usage(void)
{
    fprintf(stderr,
            "usage: aac_fixture_tool strip IN.aac OUT.raw OUT.sizes\n"
            "       aac_fixture_tool adif IN.aac OUT.adif [--cbr BITRATE] [--copyright]\n"
            "       aac_fixture_tool rewrite IN.aac OUT.aac [--crc] [--profile N] [--mpeg2|--mpeg4] [--empty N]\n"
            "       aac_fixture_tool corrupt IN OUT SEED COUNT [--payload]\n"
            "       aac_fixture_tool sbr-linear IN.aac OUT.aac ENVELOPE [--transients NOISE]\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 4)
        return usage();
    Buffer in;
    if (read_file(argv[2], &in) != 0)
        return 1;
    const char *cmd = argv[1];
    if (strcmp(cmd, "strip") == 0 && argc == 5)
        return cmd_strip(&in, argv[3], argv[4]);
    if (strcmp(cmd, "adif") == 0) {
        long cbr = 0;
        int copyright = 0;
        for (int i = 4; i < argc; ++i) {
            if (strcmp(argv[i], "--cbr") == 0 && i + 1 < argc)
                cbr = strtol(argv[++i], NULL, 10);
            else if (strcmp(argv[i], "--copyright") == 0)
                copyright = 1;
            else
                return usage();
        }
        return cmd_adif(&in, argv[3], cbr, copyright);
    }
    if (strcmp(cmd, "rewrite") == 0) {
        int crc = 0, profile = -1, mpeg2 = -1;
        long empty_every = 0;
        for (int i = 4; i < argc; ++i) {
            if (strcmp(argv[i], "--crc") == 0)
                crc = 1;
            else if (strcmp(argv[i], "--profile") == 0 && i + 1 < argc)
                profile = atoi(argv[++i]) & 3;
            else if (strcmp(argv[i], "--mpeg2") == 0)
                mpeg2 = 1;
            else if (strcmp(argv[i], "--mpeg4") == 0)
                mpeg2 = 0;
            else if (strcmp(argv[i], "--empty") == 0 && i + 1 < argc)
                empty_every = strtol(argv[++i], NULL, 10);
            else
                return usage();
        }
        return cmd_rewrite(&in, argv[3], crc, profile, mpeg2, empty_every);
    }
    if (strcmp(cmd, "corrupt") == 0 && (argc == 6 || argc == 7)) {
        int payload_only = argc == 7 && strcmp(argv[6], "--payload") == 0;
        if (argc == 7 && !payload_only)
            return usage();
        return cmd_corrupt(&in, argv[3], (uint32_t)strtoul(argv[4], NULL, 10), atoi(argv[5]),
                           payload_only);
    }
    if (strcmp(cmd, "sbr-linear") == 0 && (argc == 5 || argc == 7)) {
        int transients = argc == 7 && strcmp(argv[5], "--transients") == 0;
        if (argc == 7 && !transients)
            return usage();
        return cmd_sbr_linear(&in, argv[3], atoi(argv[4]) & 127, transients ? atoi(argv[6]) & 31 : 10,
                              transients);
    }
    return usage();
}
