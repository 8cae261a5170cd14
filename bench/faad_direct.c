// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * faad_direct: the end-to-end yardstick. Decodes an ADTS file with FAAD2
 * called directly, set up as the stand-in core sets it up (16-bit output,
 * no downmix, plain LC kept at its own rate, FAAD2 decoding into a buffer
 * of the caller's), and writes each frame's PCM with one fwrite, in FAAD2's
 * channel order. No channel gathering, no per-sample work: what a program
 * costs that only decodes and writes. Like the stand-in core it also writes
 * FAAD2's first frame, which FAAD2 computes in full into the buffer but
 * reports as no samples: 1024 per channel, 2048 when SBR doubles the rate.
 *
 *   faad_direct INPUT.aac OUTPUT.s16
 *
 * Prints "frames N" (frames that delivered PCM) on standard output.
 * Exit status 0 when every frame decoded, 1 when one failed (decoding
 * stops there), 2 for bad usage or unreadable input.
 */
#include <neaacdec.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT.aac OUTPUT.s16\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 2;
    }
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    unsigned char *data = size > 0 ? malloc((size_t)size) : NULL;
    if (!data || fread(data, 1, (size_t)size, in) != (size_t)size) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 2;
    }
    fclose(in);
    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 2;
    }

    NeAACDecHandle h = NeAACDecOpen();
    NeAACDecConfigurationPtr c = NeAACDecGetCurrentConfiguration(h);
    c->defObjectType = LC;
    c->outputFormat = FAAD_FMT_16BIT;
    c->downMatrix = 0;
    c->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, c);
    unsigned long rate = 0;
    unsigned char channels = 0;
    long pos = NeAACDecInit(h, data, (unsigned long)size, &rate, &channels);
    if (pos < 0) {
        fprintf(stderr, "%s: not a stream FAAD2 can start on\n", argv[1]);
        return 2;
    }
    int status = 0;
    unsigned long frames = 0;
    int first = 1;
    /* Room for 2048 samples of 8 channels. */
    static short pcm_buffer[2048 * 8];
    while (pos < size) {
        NeAACDecFrameInfo fi;
        void *buffer = pcm_buffer;
        void *pcm = NeAACDecDecode2(h, &fi, data + pos, (unsigned long)(size - pos), &buffer, sizeof pcm_buffer);
        if (fi.error != 0) {
            fprintf(stderr, "%s: at byte %ld: %s\n", argv[1], pos, NeAACDecGetErrorMessage(fi.error));
            status = 1;
            break;
        }
        if (fi.bytesconsumed == 0)
            break;
        pos += (long)fi.bytesconsumed;
        if (first && fi.samples == 0 && fi.channels > 0) {
            const int doubled = fi.sbr == SBR_UPSAMPLED || fi.sbr == NO_SBR_UPSAMPLED;
            fwrite(pcm_buffer, 2, (size_t)(doubled ? 2048 : 1024) * fi.channels, out);
            ++frames;
        }
        first = 0;
        if (pcm && fi.samples > 0) {
            fwrite(pcm, 2, fi.samples, out);
            ++frames;
        }
    }
    NeAACDecClose(h);
    free(data);
    printf("frames %lu\n", frames);
    return fclose(out) == 0 ? status : 2;
}
