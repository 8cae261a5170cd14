// SPDX-License-Identifier: GPL-2.0-or-later
/*
 * The boundary between aacdec and its container module (aacdec_demux.so),
 * which aacdec loads with dlopen only when the input is a container, so
 * that a plain AAC stream never pays for libavformat's start-up.
 *
 * The module reads nothing itself: every byte comes through DemuxIo, over
 * the input aacdec has already opened (and partly read to tell its kind).
 * Plain C records; both sides are built together, and abi must match.
 */
#ifndef AACDEC_DEMUX_MODULE_H
#define AACDEC_DEMUX_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AACDEC_DEMUX_ABI 2u
#define AACDEC_DEMUX_ENTRY "aacdec_demux_api"
#define AACDEC_DEMUX_MODULE "aacdec_demux.so"

/* The input, as the module reads it. */
typedef struct DemuxIo {
    void *opaque;
    /* Up to size bytes into buf: the count, 0 at the end, -1 on an error. */
    int32_t (*read)(void *opaque, uint8_t *buf, int32_t size);
    /* To an absolute position: 0, or -1 when the input cannot go there. */
    int32_t (*seek)(void *opaque, int64_t pos);
    int64_t size;             /* -1: unknown (a pipe) */
    uint32_t seekable;        /* 1: seek works */
    uint32_t flags;           /* DEMUX_OPEN_* */
} DemuxIo;

/* Every packet the file holds, whatever its edit list presents: an edit
 * list that ends before the media does costs no packet. The packets then
 * carry no skip or discard marks and the track states no window. */
#define DEMUX_OPEN_ALL_PACKETS 1u

/* The selected AAC track. Times are in samples per channel. */
typedef struct DemuxTrack {
    char format_name[64];     /* libavformat's short name */
    int32_t stream_index;
    uint32_t sample_rate;     /* as the container states them; 0: not stated */
    uint32_t channels;
    uint32_t asc_size;        /* 0: the packets carry ADTS headers */
    uint8_t asc[64];          /* AudioSpecificConfig */
    int64_t start;            /* presentation [start, end) */
    int64_t end;              /* INT64_MAX: no length stated */
    uint64_t expected_packets; /* from the container's index; 0: unknown */
    int64_t bit_rate;         /* as stated; 0: unknown */
    int64_t duration;         /* samples; 0: unknown */
    uint32_t window;          /* DEMUX_WINDOW_*: where [start, end) comes from */
    uint32_t adts;            /* 1: the packets carry ADTS headers (asc_size is 0) */
} DemuxTrack;

/* What states the presentation window [start, end). The edit list's start
 * shows in the packets' skip and discard marks; its end and iTunSMPB's
 * window in start and end. Only these are sample-exact: a duration that a
 * container estimates (MPEG-TS from its bit rate) or rounds (Matroska, in
 * milliseconds) states no window. */
#define DEMUX_WINDOW_NONE     0u  /* every decoded sample belongs to it */
#define DEMUX_WINDOW_EDITS    1u  /* an MP4 edit list, or a container's own delay marks */
#define DEMUX_WINDOW_ITUNSMPB 2u  /* iTunes' gapless tag: encoder delay, padding, length */

#define DEMUX_PACKET_POS_KNOWN 1u
#define DEMUX_PACKET_DISCARD   2u

typedef struct DemuxPacket {
    const uint8_t *data;      /* valid until the next call of next or close */
    uint32_t size;
    uint32_t flags;           /* DEMUX_PACKET_* */
    int64_t pos;              /* timeline position of its first sample */
    int64_t duration;         /* samples it covers; 0: unknown */
    int64_t skip;             /* samples at its front marked for dropping */
    int64_t byte;             /* position in the input; -1: unknown */
    int64_t skip_end;         /* samples at its end marked for dropping */
} DemuxPacket;

typedef struct DemuxApi {
    uint32_t abi;             /* AACDEC_DEMUX_ABI */
    uint8_t reserved_4[4];
    const char *(*backend)(void);
    /* Opens the container and selects track (-1: the first AAC audio
     * track). Returns the demuxer, or null with a message in err. */
    void *(*open)(const DemuxIo *io, int32_t track, DemuxTrack *out, char *err, uint32_t err_size);
    /* 1 with a packet, 0 at the end, -1 on an error (message in err). */
    int32_t (*next)(void *demuxer, DemuxPacket *p, char *err, uint32_t err_size);
    void (*close)(void *demuxer);
} DemuxApi;

typedef const DemuxApi *(*DemuxEntryFn)(void);

#ifdef __cplusplus
} /* extern "C" */
#define AACDEC_DEMUX_STATIC_ASSERT static_assert
#else
#define AACDEC_DEMUX_STATIC_ASSERT _Static_assert
#endif
AACDEC_DEMUX_STATIC_ASSERT(sizeof(DemuxIo) == 40, "DemuxIo size");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxIo, read) == 8, "DemuxIo.read");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxIo, size) == 24, "DemuxIo.size");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxIo, seekable) == 32, "DemuxIo.seekable");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxIo, flags) == 36, "DemuxIo.flags");
AACDEC_DEMUX_STATIC_ASSERT(sizeof(DemuxTrack) == 192, "DemuxTrack size");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxTrack, asc) == 80, "DemuxTrack.asc");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxTrack, start) == 144, "DemuxTrack.start");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxTrack, duration) == 176, "DemuxTrack.duration");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxTrack, window) == 184, "DemuxTrack.window");
AACDEC_DEMUX_STATIC_ASSERT(sizeof(DemuxPacket) == 56, "DemuxPacket size");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxPacket, pos) == 16, "DemuxPacket.pos");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxPacket, byte) == 40, "DemuxPacket.byte");
AACDEC_DEMUX_STATIC_ASSERT(sizeof(DemuxApi) == 40, "DemuxApi size");
AACDEC_DEMUX_STATIC_ASSERT(offsetof(DemuxApi, close) == 32, "DemuxApi.close");

#endif
