// SPDX-License-Identifier: GPL-2.0-or-later
// aacdec's container module: libavformat demuxing only, over the input
// that aacdec hands it through DemuxIo. The AAC track's AudioSpecificConfig
// becomes the decoder's codec data and its packets go to the library one
// per buffer. Built as its own shared object so that aacdec loads
// libavformat only for containers.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "aacd_host_loop.h"
#include "demux_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/encryption_info.h>
#include <libavutil/mathematics.h>
}

namespace {

// Demuxers that read a single file. Playlist and concatenating formats
// (hls, concat, dash, ...) open further files or URLs named inside the
// input, which a file decoder has no business doing.
const char kFormatWhitelist[] =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts,flv,ogg,avi,asf,caf,wav,nut,aac,latm,loas,adts";

// Decoders that probing may open: none. Formats without headers (MPEG-TS,
// FLV) are probed by their demuxers and parsers only; libavformat would
// otherwise decode the first packets of every stream, video included, to
// fill in parameters that the library's own first frame gives.
const char kCodecWhitelist[] = "none";

struct Demux {
    DemuxIo io{};
    AVIOContext *avio = nullptr;
    AVFormatContext *fmt = nullptr;
    AVPacket *pkt = nullptr;
    AVRational tb{0, 1};
    int stream_index = -1;
    uint32_t sample_rate = 0;
    uint64_t expected_packets = 0;
    uint64_t packets = 0;
    int64_t next_pos = 0;         // expected position when a packet has no pts
    bool mov = false;             // an MP4/QuickTime file: its index lists every packet
    bool adts = false;            // the packets carry ADTS headers
    bool pending = false;         // pkt holds the track's first packet, read at open
    int pending_result = 0;       // what reading it returned (0 or an AVERROR)
};

int io_read(void *opaque, uint8_t *buf, int size)
{
    Demux *d = static_cast<Demux *>(opaque);
    int32_t n = d->io.read(d->io.opaque, buf, size);
    if (n < 0)
        return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t io_seek(void *opaque, int64_t offset, int whence)
{
    Demux *d = static_cast<Demux *>(opaque);
    if (whence == AVSEEK_SIZE)
        return d->io.size >= 0 ? d->io.size : -1;
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET)
        return -1; // libavformat asks for absolute positions over custom I/O
    return d->io.seek(d->io.opaque, offset) == 0 ? offset : -1;
}

std::string av_text(int e)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

void set_error(char *err, uint32_t size, const std::string &msg)
{
    if (err != nullptr && size > 0)
        snprintf(err, size, "%s", msg.c_str());
}

void release(Demux *d)
{
    av_packet_free(&d->pkt);
    if (d->fmt != nullptr)
        avformat_close_input(&d->fmt);
    if (d->avio != nullptr) {
        av_freep(&d->avio->buffer);
        avio_context_free(&d->avio);
    }
    delete d;
}

int64_t to_samples(int64_t t, AVRational tb, uint32_t rate)
{
    return av_rescale_q(t, tb, AVRational{1, static_cast<int>(rate)});
}

// The stream to decode, or -1 with a message.
int select_track(AVFormatContext *fmt, int track, std::string *err)
{
    if (track >= 0) {
        if (static_cast<unsigned>(track) >= fmt->nb_streams) {
            *err = "there is no track " + std::to_string(track) + " (the file has " +
                   std::to_string(fmt->nb_streams) + ")";
            return -1;
        }
        const AVCodecParameters *cp = fmt->streams[track]->codecpar;
        if (cp->codec_id != AV_CODEC_ID_AAC) {
            const char *type = av_get_media_type_string(cp->codec_type);
            *err = "track " + std::to_string(track) + " is " + (type ? type : "data") + " " +
                   avcodec_get_name(cp->codec_id) + ", not AAC";
            return -1;
        }
        return track;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *cp = fmt->streams[i]->codecpar;
        if (cp->codec_type == AVMEDIA_TYPE_AUDIO && cp->codec_id == AV_CODEC_ID_AAC)
            return static_cast<int>(i);
    }
    std::string found;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *cp = fmt->streams[i]->codecpar;
        const char *type = av_get_media_type_string(cp->codec_type);
        found += std::string(found.empty() ? "" : ", ") + std::to_string(i) + ": " + (type ? type : "data") + " " +
                 avcodec_get_name(cp->codec_id);
    }
    *err = "no AAC audio track" + (found.empty() ? std::string(" (no tracks)") : " (tracks: " + found + ")");
    return -1;
}

// The element type (0 single channel, 1 channel pair, ...) that a raw
// data block starts its audio with, past fill elements (FFmpeg's encoder
// puts its name in one first); -1 when the bytes do not say.
int first_channel_element(const uint8_t *p, int size)
{
    const int64_t bits = static_cast<int64_t>(size) * 8;
    int64_t at = 0;
    auto get = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++at)
            v = (v << 1) | (at < bits ? (p[at >> 3] >> (7 - (at & 7))) & 1u : 0u);
        return v;
    };
    for (int elements = 0; elements < 8 && at + 3 <= bits; ++elements) {
        const uint32_t id = get(3);
        if (id != 6) // ID_FIL
            return static_cast<int>(id);
        uint32_t count = get(4);
        if (count == 15)
            count += get(8) - 1;
        at += static_cast<int64_t>(count) * 8;
    }
    return -1;
}

// The next packet of the selected track into d->pkt: 0, or an AVERROR.
int read_track_packet(Demux *d)
{
    for (;;) {
        av_packet_unref(d->pkt);
        int r = av_read_frame(d->fmt, d->pkt);
        if (r < 0 || d->pkt->stream_index == d->stream_index)
            return r;
    }
}

std::string fourcc_text(uint32_t v)
{
    std::string t;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((v >> shift) & 0xFF);
        t += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return t;
}

// An encrypted track (Common Encryption: 'cenc', 'cbcs', ...) is refused
// before anything of it is decoded: its payload is no AAC a decoder can
// read, and aacdec holds no keys.
bool refuse_encrypted(Demux *d, const AVStream *st, char *err, uint32_t err_size)
{
    size_t n = 0;
    const uint8_t *sd = av_packet_get_side_data(d->pkt, AV_PKT_DATA_ENCRYPTION_INFO, &n);
    const bool init_info = av_stream_get_side_data(st, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr) != nullptr;
    const bool enca = st->codecpar->codec_tag == MKTAG('e', 'n', 'c', 'a');
    if (sd == nullptr && !init_info && !enca)
        return false;
    std::string scheme;
    if (sd != nullptr) {
        AVEncryptionInfo *info = av_encryption_info_get_side_data(sd, n);
        if (info != nullptr) {
            scheme = " (scheme '" + fourcc_text(info->scheme) + "')";
            av_encryption_info_free(info);
        }
    }
    set_error(err, err_size,
              "track " + std::to_string(d->stream_index) + " is encrypted" + scheme +
                  ": aacdec does not decrypt, and encrypted data is not decoded as audio");
    return true;
}

// iTunes' gapless tag: " 00000000 DELAY PADDING LENGTH ...", hexadecimal,
// the delay and padding in samples, the length 64 bits.
bool parse_itunsmpb(const char *v, int64_t *delay, int64_t *length)
{
    unsigned zero = 0, dly = 0, pad = 0;
    unsigned long long len = 0;
    if (v == nullptr || sscanf(v, " %x %x %x %llx", &zero, &dly, &pad, &len) != 4 || len == 0 ||
        len > (1ull << 40) || dly > (1u << 20))
        return false;
    *delay = dly;
    *length = static_cast<int64_t>(len);
    return true;
}

// Where the presentation lies on the track's timeline, when the container
// states it exactly. An MP4 edit list that moves the start shows in its
// first packets (libavformat puts the samples before the edit at negative
// times and marks them: discard, skip); one that ends early, and a last
// sample shorter than the others, end the presentation at st->duration.
// Where no edit list moves the start, iTunSMPB (whose delay libavformat
// marks as a skip of the first packet) gives delay and length. Formats
// whose duration is estimated or rounded state no end.
void state_window(Demux *d, const AVStream *st, DemuxTrack *out)
{
    bool marked = false, edited = false;
    int64_t first = 0;
    if (d->pending) {
        size_t n = 0;
        const uint8_t *sd = av_packet_get_side_data(d->pkt, AV_PKT_DATA_SKIP_SAMPLES, &n);
        const bool skip = sd != nullptr && n >= 4 && (sd[0] | sd[1] | sd[2] | sd[3]) != 0;
        const bool discard = (d->pkt->flags & AV_PKT_FLAG_DISCARD) != 0;
        if (d->pkt->pts != AV_NOPTS_VALUE)
            first = d->pkt->pts;
        const int64_t first_pos = to_samples(first, d->tb, out->sample_rate);
        marked = skip || discard || first_pos < out->start;
        edited = discard || first < 0;
    }
    if (d->mov && !edited) {
        const AVDictionaryEntry *e = av_dict_get(d->fmt->metadata, "iTunSMPB", nullptr, 0);
        if (e == nullptr)
            e = av_dict_get(st->metadata, "iTunSMPB", nullptr, 0);
        int64_t delay = 0, length = 0;
        if (e != nullptr && parse_itunsmpb(e->value, &delay, &length)) {
            // Counted in the track's own time scale (the output rate for HE-AAC).
            out->start = to_samples(first + delay, d->tb, out->sample_rate);
            out->end = out->start + to_samples(length, d->tb, out->sample_rate);
            out->window = DEMUX_WINDOW_ITUNSMPB;
            return;
        }
    }
    if (marked)
        out->window = DEMUX_WINDOW_EDITS;
    if (!d->mov)
        return;
    // The media's own length: its samples, each as long as the first.
    const int64_t frame = d->pending && d->pkt->duration > 0 ? to_samples(d->pkt->duration, d->tb, out->sample_rate) : 0;
    const int64_t media = st->nb_frames > 0 && frame > 0 ? st->nb_frames * frame : 0;
    if (out->duration > 0 && media > 0 && out->duration < media) {
        out->end = out->start + out->duration;
        out->window = DEMUX_WINDOW_EDITS;
    }
}

// The demuxer's record with its I/O context, format context and packet,
// reading through io; null with a message when memory runs out.
Demux *new_demux(const DemuxIo *io, char *err, uint32_t err_size)
{
    Demux *d = new (std::nothrow) Demux;
    if (d == nullptr) {
        set_error(err, err_size, "out of memory opening the container");
        return nullptr;
    }
    d->io = *io;
    const int io_size = 65536;
    uint8_t *io_buf = static_cast<uint8_t *>(av_malloc(io_size));
    d->avio = io_buf ? avio_alloc_context(io_buf, io_size, 0, d, io_read, nullptr, io->seekable ? io_seek : nullptr)
                     : nullptr;
    d->fmt = avformat_alloc_context();
    d->pkt = av_packet_alloc();
    if (d->avio == nullptr || d->fmt == nullptr || d->pkt == nullptr) {
        if (d->avio == nullptr)
            av_free(io_buf);
        set_error(err, err_size, "out of memory opening the container");
        release(d);
        return nullptr;
    }
    d->avio->seekable = io->seekable ? AVIO_SEEKABLE_NORMAL : 0;
    d->fmt->pb = d->avio;
    d->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    return d;
}

// Opens the container on d's I/O: 0, or an AVERROR (the format context is
// then gone).
int open_container(Demux *d, uint32_t flags)
{
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
    av_dict_set(&opts, "codec_whitelist", kCodecWhitelist, 0);
    // The MP4 demuxer's own option: every sample in the file, with its
    // media time, instead of the samples the edit list presents.
    if (flags & DEMUX_OPEN_ALL_PACKETS)
        av_dict_set(&opts, "ignore_editlist", "1", 0);
    // No name: every byte comes through io, nothing is opened by path.
    const int r = avformat_open_input(&d->fmt, "", nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0)
        d->fmt = nullptr; // avformat_open_input frees the context on failure
    return r;
}

// The headers of mp4 and Matroska already describe their tracks; only
// formats without such headers (MPEG-TS, FLV, ...) are probed further,
// reading ahead through their demuxers and parsers. 0, or an AVERROR.
int probe_streams(Demux *d)
{
    unsigned aac = 0, described_aac = 0;
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
        const AVCodecParameters *cp = d->fmt->streams[i]->codecpar;
        if (cp->codec_id != AV_CODEC_ID_AAC)
            continue;
        ++aac;
        if (cp->sample_rate > 0 && cp->extradata_size >= 2)
            ++described_aac;
    }
    if (aac > 0 && described_aac == aac)
        return 0;
    // Only the AAC streams matter: the demuxer drops the others' data
    // instead of probing it. Streams found while probing are not decoded
    // either (the codec whitelist admits no decoder); the refusal to open
    // one is no news worth a line.
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        if (d->fmt->streams[i]->codecpar->codec_id != AV_CODEC_ID_AAC)
            d->fmt->streams[i]->discard = AVDISCARD_ALL;
    av_log_set_level(AV_LOG_FATAL);
    const int r = avformat_find_stream_info(d->fmt, nullptr);
    av_log_set_level(AV_LOG_ERROR);
    return r;
}

// The track's coding: rate, channels, codec data, ADTS or raw packets.
void describe_track(Demux *d, const AVStream *st, DemuxTrack *out)
{
    const AVCodecParameters *cp = st->codecpar;
    snprintf(out->format_name, sizeof out->format_name, "%s", d->fmt->iformat->name);
    out->stream_index = d->stream_index;
    out->sample_rate = cp->sample_rate > 0 ? static_cast<uint32_t>(cp->sample_rate) : 0;
    out->channels = cp->ch_layout.nb_channels > 0 ? static_cast<uint32_t>(cp->ch_layout.nb_channels) : 0;
    if (cp->extradata != nullptr && cp->extradata_size > 0 &&
        static_cast<size_t>(cp->extradata_size) <= sizeof out->asc) {
        out->asc_size = static_cast<uint32_t>(cp->extradata_size);
        memcpy(out->asc, cp->extradata, out->asc_size);
    }
    d->adts = out->asc_size == 0 && d->pending && d->pkt->size > 0 &&
              aacd_host_adts_sync(d->pkt->data, static_cast<size_t>(d->pkt->size));
    out->adts = d->adts ? 1 : 0;
    // Raw frames without codec data: an MP4 sample entry states two
    // channels whatever the stream holds. The first element of the first
    // frame tells mono (a single channel element) from stereo (a pair).
    if (out->asc_size == 0 && !d->adts && d->pending && out->channels <= 2) {
        const int first = first_channel_element(d->pkt->data, d->pkt->size);
        if (first == 0)
            out->channels = 1;
        else if (first == 1)
            out->channels = 2;
    }
}

// The track's timeline: start, duration, the presented window, the
// packets the index lists.
void describe_timing(Demux *d, const AVStream *st, uint32_t flags, DemuxTrack *out)
{
    out->start = 0;
    out->end = INT64_MAX;
    d->tb = st->time_base;
    d->sample_rate = out->sample_rate;
    if (out->sample_rate > 0) {
        if (st->start_time != AV_NOPTS_VALUE)
            out->start = to_samples(st->start_time, st->time_base, out->sample_rate);
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            out->duration = to_samples(st->duration, st->time_base, out->sample_rate);
        else if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0)
            out->duration = av_rescale(d->fmt->duration, out->sample_rate, AV_TIME_BASE);
        if (!(flags & DEMUX_OPEN_ALL_PACKETS))
            state_window(d, st, out);
    }
    out->bit_rate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : 0;
    out->expected_packets = st->nb_frames > 0 ? static_cast<uint64_t>(st->nb_frames) : 0;
    d->expected_packets = out->expected_packets;
    d->next_pos = out->start;
}

const char *demux_backend()
{
    return LIBAVFORMAT_IDENT;
}

void *demux_open(const DemuxIo *io, int32_t track, DemuxTrack *out, char *err, uint32_t err_size)
{
    av_log_set_level(AV_LOG_ERROR);
    Demux *d = new_demux(io, err, err_size);
    if (d == nullptr)
        return nullptr;
    int r = open_container(d, io->flags);
    if (r < 0) {
        set_error(err, err_size, "not a readable container (" + av_text(r) + ")");
        release(d);
        return nullptr;
    }
    r = probe_streams(d);
    if (r < 0) {
        set_error(err, err_size, "cannot read the container's streams (" + av_text(r) + ")");
        release(d);
        return nullptr;
    }
    std::string why;
    const int idx = select_track(d->fmt, track, &why);
    if (idx < 0) {
        set_error(err, err_size, why);
        release(d);
        return nullptr;
    }
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        d->fmt->streams[i]->discard = static_cast<int>(i) == idx ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream *st = d->fmt->streams[idx];
    memset(out, 0, sizeof *out);
    d->stream_index = idx;
    d->mov = strncmp(d->fmt->iformat->name, "mov,", 4) == 0;
    // The first packet tells what the headers may not: whether it is
    // encrypted, whether it carries ADTS headers, whether the container
    // marks samples at its front for dropping (and FLV's codec data comes
    // with it).
    d->pending_result = read_track_packet(d);
    d->pending = d->pending_result == 0;
    if (d->pending && refuse_encrypted(d, st, err, err_size)) {
        release(d);
        return nullptr;
    }
    describe_track(d, st, out);
    describe_timing(d, st, io->flags, out);
    return d;
}

// The end of the track's packets: 0, or -1 with a message when the
// container promised more.
int32_t track_end(const Demux *d, char *err, uint32_t err_size)
{
    // An MP4's index lists every packet it presents (the edit list's, or
    // all with DEMUX_OPEN_ALL_PACKETS): fewer read means the media ends
    // early. Elsewhere the container's own count, where it has one.
    const int idx_count = d->mov ? avformat_index_get_entries_count(d->fmt->streams[d->stream_index]) : 0;
    const uint64_t expected = idx_count > 0 ? static_cast<uint64_t>(idx_count) : d->mov ? 0 : d->expected_packets;
    if (expected > 0 && d->packets < expected) {
        set_error(err, err_size,
                  "the container ends after " + std::to_string(d->packets) + " of its " +
                      std::to_string(expected) + " AAC packets (truncated file?)");
        return -1;
    }
    return 0;
}

// The packet in d->pkt as aacdec sees it: bytes, marks, timeline place.
void describe_packet(Demux *d, DemuxPacket *p)
{
    memset(p, 0, sizeof *p);
    p->data = d->pkt->data;
    p->size = static_cast<uint32_t>(d->pkt->size);
    p->byte = d->pkt->pos;
    if (d->pkt->flags & AV_PKT_FLAG_DISCARD)
        p->flags |= DEMUX_PACKET_DISCARD;
    size_t sd_size = 0;
    const uint8_t *sd = av_packet_get_side_data(d->pkt, AV_PKT_DATA_SKIP_SAMPLES, &sd_size);
    if (sd != nullptr && sd_size >= 8) {
        p->skip = static_cast<int64_t>(sd[0] | (sd[1] << 8) | (sd[2] << 16) | (uint32_t(sd[3]) << 24));
        p->skip_end = static_cast<int64_t>(sd[4] | (sd[5] << 8) | (sd[6] << 16) | (uint32_t(sd[7]) << 24));
    } else if (sd != nullptr && sd_size >= 4) {
        p->skip = static_cast<int64_t>(sd[0] | (sd[1] << 8) | (sd[2] << 16) | (uint32_t(sd[3]) << 24));
    }
    const bool pos_known = d->pkt->pts != AV_NOPTS_VALUE && d->sample_rate > 0;
    if (pos_known) {
        p->flags |= DEMUX_PACKET_POS_KNOWN;
        p->pos = to_samples(d->pkt->pts, d->tb, d->sample_rate);
    } else {
        p->pos = d->next_pos;
    }
    p->duration = (d->pkt->duration > 0 && d->sample_rate > 0) ? to_samples(d->pkt->duration, d->tb, d->sample_rate)
                                                               : 0;
    d->next_pos = p->pos + p->duration;
}

int32_t demux_next(void *demuxer, DemuxPacket *p, char *err, uint32_t err_size)
{
    Demux *d = static_cast<Demux *>(demuxer);
    int r = d->pending_result;
    if (d->pending)
        d->pending = false;
    else if (r == 0)
        r = read_track_packet(d);
    d->pending_result = r < 0 ? r : 0; // an end stays the end
    if (r == AVERROR_EOF)
        return track_end(d, err, err_size);
    if (r < 0) {
        set_error(err, err_size, "reading packet " + std::to_string(d->packets) + ": " + av_text(r));
        return -1;
    }
    // A cut ADTS packet still holds whole frames, each with its own
    // length (aacdec feeds those); a cut raw frame is only part of one.
    if ((d->pkt->flags & AV_PKT_FLAG_CORRUPT) && !d->adts) {
        memset(p, 0, sizeof *p);
        set_error(err, err_size, "packet " + std::to_string(d->packets) + " is incomplete (truncated file?)");
        return -1;
    }
    ++d->packets;
    describe_packet(d, p);
    return 1;
}

void demux_close(void *demuxer)
{
    if (demuxer != nullptr)
        release(static_cast<Demux *>(demuxer));
}

const DemuxApi kApi = {AACDEC_DEMUX_ABI, {0, 0, 0, 0}, demux_backend, demux_open, demux_next, demux_close};

} // namespace

extern "C" __attribute__((visibility("default"))) const DemuxApi *aacdec_demux_api(void)
{
    return &kApi;
}
