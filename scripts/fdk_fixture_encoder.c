// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * fdk_fixture_encoder - encodes raw PCM into HE-AAC fixtures with FDK-AAC's
 * encoder. Built and run only by scripts/make-fixtures.sh (libfdk-aac-dev is
 * in Debian's non-free section); nothing else in the project needs it.
 *
 *   fdk_fixture_encoder AOT RATE CHANNELS BITRATE SIGNALLING IN.s16 OUT.aac|OUT.m4a [edit]
 *
 * AOT: 2 (LC), 5 (HE-AAC, SBR), 29 (HE-AAC v2, SBR + PS). SIGNALLING: 0
 * implicit (the AudioSpecificConfig describes only the AAC core), 1 explicit
 * backward compatible (sync extension after the core's config), 2 explicit
 * hierarchical (object type 5 or 29 first). IN is interleaved signed 16-bit
 * little-endian PCM in WAVE channel order. OUT ending in .aac gets ADTS
 * (whose header can only signal implicitly); .m4a gets an MP4 file whose
 * AudioSpecificConfig is the encoder's own, written with libavformat, with
 * no edit list, so that it decodes to the same samples as the ADTS form;
 * with "edit" the access units start at minus the encoder's delay, so that
 * the muxer writes an edit list stating that delay and the length.
 */
#include <fdk-aac/aacenc_lib.h>
#include <libavformat/avformat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char *what)
{
    fprintf(stderr, "fdk_fixture_encoder: %s\n", what);
    return 1;
}

static CHANNEL_MODE mode_of(int channels)
{
    switch (channels) {
    case 1: return MODE_1;
    case 2: return MODE_2;
    case 3: return MODE_1_2;
    case 4: return MODE_1_2_1;
    case 5: return MODE_1_2_2;
    case 6: return MODE_1_2_2_1;
    default: return MODE_INVALID;
    }
}

typedef struct {
    FILE *adts;               /* ADTS output, or */
    AVFormatContext *mp4;     /* the MP4 muxer */
    int64_t pts;              /* of the next access unit, in samples */
    int frame_samples;
} Sink;

static int put(Sink *s, const unsigned char *data, int size)
{
    if (size <= 0)
        return 0;
    if (s->adts)
        return fwrite(data, 1, (size_t)size, s->adts) == (size_t)size ? 0 : -1;
    AVPacket *p = av_packet_alloc();
    if (!p || av_new_packet(p, size) < 0)
        return -1;
    memcpy(p->data, data, (size_t)size);
    p->pts = p->dts = s->pts;
    p->duration = s->frame_samples;
    p->stream_index = 0;
    p->flags = AV_PKT_FLAG_KEY;
    s->pts += s->frame_samples;
    int r = av_interleaved_write_frame(s->mp4, p);
    av_packet_free(&p);
    return r < 0 ? -1 : 0;
}

static int open_mp4(Sink *s, const char *path, int rate, int channels, const AACENC_InfoStruct *info)
{
    if (avformat_alloc_output_context2(&s->mp4, NULL, "mp4", path) < 0)
        return -1;
    AVStream *st = avformat_new_stream(s->mp4, NULL);
    if (!st)
        return -1;
    st->time_base = (AVRational){1, rate};
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_AAC;
    st->codecpar->sample_rate = rate;
    av_channel_layout_default(&st->codecpar->ch_layout, channels);
    st->codecpar->frame_size = s->frame_samples;
    st->codecpar->extradata = av_mallocz(info->confSize + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!st->codecpar->extradata)
        return -1;
    memcpy(st->codecpar->extradata, info->confBuf, info->confSize);
    st->codecpar->extradata_size = (int)info->confSize;
    if (avio_open(&s->mp4->pb, path, AVIO_FLAG_WRITE) < 0)
        return -1;
    return avformat_write_header(s->mp4, NULL) < 0 ? -1 : 0;
}

int main(int argc, char **argv)
{
    if (argc != 8 && !(argc == 9 && strcmp(argv[8], "edit") == 0))
        return fail("usage: AOT RATE CHANNELS BITRATE SIGNALLING IN.s16 OUT.aac|OUT.m4a [edit]");
    int aot = atoi(argv[1]), rate = atoi(argv[2]), channels = atoi(argv[3]), bitrate = atoi(argv[4]);
    int signalling = atoi(argv[5]);
    const char *out = argv[7];
    size_t out_len = strlen(out);
    int mp4 = out_len > 4 && strcmp(out + out_len - 4, ".m4a") == 0;
    if (mode_of(channels) == MODE_INVALID)
        return fail("1 to 6 channels");

    HANDLE_AACENCODER enc;
    if (aacEncOpen(&enc, 0, (UINT)channels) != AACENC_OK)
        return fail("aacEncOpen");
    if (aacEncoder_SetParam(enc, AACENC_AOT, (UINT)aot) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_SAMPLERATE, (UINT)rate) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_CHANNELMODE, mode_of(channels)) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_CHANNELORDER, 1) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_BITRATE, (UINT)bitrate) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_TRANSMUX, mp4 ? TT_MP4_RAW : TT_MP4_ADTS) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_SIGNALING_MODE, (UINT)signalling) != AACENC_OK ||
        aacEncoder_SetParam(enc, AACENC_AFTERBURNER, 1) != AACENC_OK)
        return fail("a parameter was refused");
    if (aacEncEncode(enc, NULL, NULL, NULL, NULL) != AACENC_OK)
        return fail("encoder initialisation");
    AACENC_InfoStruct info;
    if (aacEncInfo(enc, &info) != AACENC_OK)
        return fail("aacEncInfo");

    FILE *in = fopen(argv[6], "rb");
    if (!in)
        return fail("cannot open the input");
    Sink sink;
    memset(&sink, 0, sizeof sink);
    sink.frame_samples = (int)info.frameLength;
    if (argc == 9)
        sink.pts = -(int64_t)info.nDelay;
    if (mp4) {
        if (open_mp4(&sink, out, rate, channels, &info) != 0)
            return fail("cannot start the MP4 file");
    } else if (!(sink.adts = fopen(out, "wb"))) {
        return fail("cannot open the output");
    }

    const int frame_values = (int)info.frameLength * channels;
    INT_PCM *pcm = calloc((size_t)frame_values, sizeof(INT_PCM));
    unsigned char au[8192];
    int flushing = 0;
    for (;;) {
        int got = flushing ? 0 : (int)fread(pcm, sizeof(INT_PCM), (size_t)frame_values, in);
        if (got == 0)
            flushing = 1;
        void *in_ptr = pcm, *out_ptr = au;
        INT in_id = IN_AUDIO_DATA, out_id = OUT_BITSTREAM_DATA;
        INT in_size = got * (INT)sizeof(INT_PCM), in_el = sizeof(INT_PCM);
        INT out_size = sizeof au, out_el = 1;
        AACENC_BufDesc in_desc = {1, &in_ptr, &in_id, &in_size, &in_el};
        AACENC_BufDesc out_desc = {1, &out_ptr, &out_id, &out_size, &out_el};
        AACENC_InArgs in_args = {flushing ? -1 : got, 0};
        AACENC_OutArgs out_args;
        memset(&out_args, 0, sizeof out_args);
        AACENC_ERROR e = aacEncEncode(enc, &in_desc, &out_desc, &in_args, &out_args);
        if (e == AACENC_ENCODE_EOF)
            break;
        if (e != AACENC_OK)
            return fail("encoding");
        if (put(&sink, au, out_args.numOutBytes) != 0)
            return fail("writing");
        if (flushing && out_args.numOutBytes == 0)
            break;
    }
    fclose(in);
    free(pcm);
    aacEncClose(&enc);
    if (sink.adts)
        fclose(sink.adts);
    if (sink.mp4) {
        av_write_trailer(sink.mp4);
        avio_closep(&sink.mp4->pb);
        avformat_free_context(sink.mp4);
    }
    fprintf(stderr, "fdk_fixture_encoder: %s: AudioSpecificConfig", out);
    for (UINT i = 0; i < info.confSize; ++i)
        fprintf(stderr, " %02x", info.confBuf[i]);
    fprintf(stderr, ", %u samples per frame, delay %u\n", info.frameLength, info.nDelay);
    return 0;
}
