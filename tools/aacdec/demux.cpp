#include "demux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace {

// Demuxers that read a single file. Playlist and concatenating formats
// (hls, concat, dash, ...) open further files or URLs named inside the
// input, which a file decoder has no business doing.
const char kFormatWhitelist[] =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts,flv,ogg,avi,asf,caf,wav,nut,aac,latm,loas,adts";

struct Demux {
    FILE *file = nullptr;
    AVIOContext *io = nullptr;
    AVFormatContext *fmt = nullptr;
    AVPacket *pkt = nullptr;
    AVRational tb{0, 1};
    int64_t next_pos = 0;         // expected position when a packet has no pts
};

// The demuxer reads the file that we opened ourselves: the path is never
// interpreted as a URL or protocol.
int io_read(void *opaque, uint8_t *buf, int size)
{
    FILE *f = static_cast<FILE *>(opaque);
    size_t n = fread(buf, 1, static_cast<size_t>(size), f);
    if (n == 0)
        return ferror(f) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(n);
}

int64_t io_seek(void *opaque, int64_t offset, int whence)
{
    FILE *f = static_cast<FILE *>(opaque);
    if (whence == AVSEEK_SIZE) {
        long cur = ftell(f);
        if (cur < 0 || fseek(f, 0, SEEK_END) != 0)
            return -1;
        long end = ftell(f);
        fseek(f, cur, SEEK_SET);
        return end;
    }
    whence &= ~AVSEEK_FORCE;
    if (fseeko(f, offset, whence) != 0)
        return -1;
    return ftello(f);
}

std::string av_text(int e)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

void release(Demux *d)
{
    av_packet_free(&d->pkt);
    if (d->fmt != nullptr)
        avformat_close_input(&d->fmt);
    if (d->io != nullptr) {
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->file != nullptr)
        fclose(d->file);
    d->file = nullptr;
}

int64_t to_samples(int64_t t, AVRational tb, uint32_t rate)
{
    return av_rescale_q(t, tb, AVRational{1, static_cast<int>(rate)});
}

} // namespace

bool container_supported()
{
    return true;
}

const char *container_backend()
{
    return LIBAVFORMAT_IDENT;
}

bool container_open(const std::string &path, int track, Container *c, std::string *err)
{
    av_log_set_level(AV_LOG_ERROR);
    Demux *d = new Demux;
    d->file = fopen(path.c_str(), "rb");
    if (d->file == nullptr) {
        *err = path + ": " + strerror(errno);
        delete d;
        return false;
    }
    const int io_size = 65536;
    uint8_t *io_buf = static_cast<uint8_t *>(av_malloc(io_size));
    d->io = io_buf ? avio_alloc_context(io_buf, io_size, 0, d->file, io_read, nullptr, io_seek) : nullptr;
    d->fmt = avformat_alloc_context();
    d->pkt = av_packet_alloc();
    if (d->io == nullptr || d->fmt == nullptr || d->pkt == nullptr) {
        if (d->io == nullptr)
            av_free(io_buf);
        *err = "out of memory opening the container";
        release(d);
        delete d;
        return false;
    }
    d->fmt->pb = d->io;
    d->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
    int r = avformat_open_input(&d->fmt, path.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        // avformat_open_input frees the context on failure.
        d->fmt = nullptr;
        *err = path + ": not a readable container (" + av_text(r) + ")";
        release(d);
        delete d;
        return false;
    }
    // The headers of mp4 and Matroska already describe their tracks; only
    // formats without such headers (MPEG-TS, FLV, ...) are probed further,
    // which reads ahead and runs libavcodec's decoders on the first packets.
    unsigned aac = 0, described_aac = 0;
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
        const AVCodecParameters *cp = d->fmt->streams[i]->codecpar;
        if (cp->codec_id != AV_CODEC_ID_AAC)
            continue;
        ++aac;
        if (cp->sample_rate > 0 && cp->extradata_size >= 2)
            ++described_aac;
    }
    const bool described = aac > 0 && described_aac == aac;
    r = described ? 0 : avformat_find_stream_info(d->fmt, nullptr);
    if (r < 0) {
        *err = path + ": cannot read the container's streams (" + av_text(r) + ")";
        release(d);
        delete d;
        return false;
    }
    int idx = -1;
    if (track >= 0) {
        if (static_cast<unsigned>(track) >= d->fmt->nb_streams) {
            *err = path + ": there is no track " + std::to_string(track) + " (the file has " +
                   std::to_string(d->fmt->nb_streams) + ")";
        } else if (d->fmt->streams[track]->codecpar->codec_id != AV_CODEC_ID_AAC) {
            const AVCodecParameters *cp = d->fmt->streams[track]->codecpar;
            *err = path + ": track " + std::to_string(track) + " is " + av_get_media_type_string(cp->codec_type) +
                   " " + avcodec_get_name(cp->codec_id) + ", not AAC";
        } else {
            idx = track;
        }
    } else {
        for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
            const AVCodecParameters *cp = d->fmt->streams[i]->codecpar;
            if (cp->codec_type == AVMEDIA_TYPE_AUDIO && cp->codec_id == AV_CODEC_ID_AAC) {
                idx = static_cast<int>(i);
                break;
            }
        }
        if (idx < 0) {
            std::string found;
            for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
                const AVCodecParameters *cp = d->fmt->streams[i]->codecpar;
                const char *type = av_get_media_type_string(cp->codec_type);
                found += std::string(found.empty() ? "" : ", ") + std::to_string(i) + ": " + (type ? type : "data") +
                         " " + avcodec_get_name(cp->codec_id);
            }
            *err = path + ": no AAC audio track" + (found.empty() ? " (no tracks)" : " (tracks: " + found + ")");
        }
    }
    if (idx < 0) {
        release(d);
        delete d;
        return false;
    }
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        if (static_cast<int>(i) != idx)
            d->fmt->streams[i]->discard = AVDISCARD_ALL;

    AVStream *st = d->fmt->streams[idx];
    const AVCodecParameters *cp = st->codecpar;
    c->priv = d;
    c->format_name = d->fmt->iformat->name;
    c->stream_index = idx;
    c->sample_rate = cp->sample_rate > 0 ? static_cast<uint32_t>(cp->sample_rate) : 0;
    c->channels = cp->ch_layout.nb_channels > 0 ? static_cast<uint32_t>(cp->ch_layout.nb_channels) : 0;
    if (cp->extradata != nullptr && cp->extradata_size > 0)
        c->asc.assign(cp->extradata, cp->extradata + cp->extradata_size);
    c->adts_packets = c->asc.empty();
    d->tb = st->time_base;
    if (c->sample_rate > 0) {
        if (st->start_time != AV_NOPTS_VALUE)
            c->start = to_samples(st->start_time, st->time_base, c->sample_rate);
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            c->end = c->start + to_samples(st->duration, st->time_base, c->sample_rate);
    }
    c->expected_packets = st->nb_frames > 0 ? static_cast<uint64_t>(st->nb_frames) : 0;
    d->next_pos = c->start;
    return true;
}

int container_next(Container *c, Packet *p, std::string *err)
{
    Demux *d = static_cast<Demux *>(c->priv);
    for (;;) {
        av_packet_unref(d->pkt);
        int r = av_read_frame(d->fmt, d->pkt);
        if (r == AVERROR_EOF) {
            if (c->expected_packets > 0 && c->packets < c->expected_packets) {
                *err = "the container ends after " + std::to_string(c->packets) + " of its " +
                       std::to_string(c->expected_packets) + " AAC packets (truncated file?)";
                return -1;
            }
            return 0;
        }
        if (r < 0) {
            *err = "reading packet " + std::to_string(c->packets) + ": " + av_text(r);
            return -1;
        }
        if (d->pkt->stream_index != c->stream_index)
            continue;
        if (d->pkt->flags & AV_PKT_FLAG_CORRUPT) {
            *err = "packet " + std::to_string(c->packets) + " is incomplete (truncated file?)";
            return -1;
        }
        ++c->packets;
        p->data = d->pkt->data;
        p->size = static_cast<uint32_t>(d->pkt->size);
        p->byte = d->pkt->pos;
        p->discard = (d->pkt->flags & AV_PKT_FLAG_DISCARD) != 0;
        p->skip = 0;
        size_t sd_size = 0;
        const uint8_t *sd = av_packet_get_side_data(d->pkt, AV_PKT_DATA_SKIP_SAMPLES, &sd_size);
        if (sd != nullptr && sd_size >= 4)
            p->skip = static_cast<int64_t>(sd[0] | (sd[1] << 8) | (sd[2] << 16) | (uint32_t(sd[3]) << 24));
        p->pos_known = d->pkt->pts != AV_NOPTS_VALUE && c->sample_rate > 0;
        if (p->pos_known)
            p->pos = to_samples(d->pkt->pts, d->tb, c->sample_rate);
        else
            p->pos = d->next_pos;
        int64_t dur = (d->pkt->duration > 0 && c->sample_rate > 0) ? to_samples(d->pkt->duration, d->tb, c->sample_rate) : 0;
        p->duration = dur;
        d->next_pos = p->pos + dur;
        return 1;
    }
}

void container_close(Container *c)
{
    Demux *d = static_cast<Demux *>(c->priv);
    if (d != nullptr) {
        release(d);
        delete d;
    }
    c->priv = nullptr;
}
