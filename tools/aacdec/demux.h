// SPDX-License-Identifier: GPL-2.0-or-later
// Container input (.m4a/.mp4, .mkv, MPEG-TS, ...): the AAC track's
// AudioSpecificConfig becomes the decoder's codec data and its packets are
// handed to the library one per buffer, as framed raw frames. Decoding
// stays with the library.
//
// The demuxer lives in a module of its own (aacdec_demux.so, over
// libavformat) that is loaded the first time a container is opened; it
// reads the input aacdec already has open, from the bytes already read.
#ifndef AACDEC_DEMUX_H
#define AACDEC_DEMUX_H

#include <cstdint>
#include <string>
#include <vector>

#include "input.h"

struct Container {
    void *priv = nullptr;            // the module's demuxer
    std::string format_name;         // libavformat's short name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    int stream_index = -1;
    uint32_t sample_rate = 0;        // as the container states them
    uint32_t channels = 0;
    std::vector<uint8_t> asc;        // AudioSpecificConfig; empty when the packets carry ADTS headers
    // Timeline of the presentation, in samples per channel: [start, end).
    int64_t start = 0;
    int64_t end = INT64_MAX;         // INT64_MAX: the container states no length
    int64_t duration = 0;            // samples, 0 when unknown
    // What states [start, end): DEMUX_WINDOW_NONE (nothing: every sample
    // is presented), _EDITS (an edit list or the packets' delay marks) or
    // _ITUNSMPB (iTunes' gapless tag).
    uint32_t window = 0;
    bool adts = false;               // the packets carry ADTS headers
    int64_t bit_rate = 0;            // as stated, 0 when unknown
    uint64_t packets = 0;            // read so far
};

struct Packet {
    const uint8_t *data = nullptr;   // valid until the next container_next
    uint32_t size = 0;
    int64_t pos = 0;                 // timeline position of its first sample (samples)
    bool pos_known = false;
    int64_t duration = 0;            // samples it covers, 0 when unknown
    int64_t skip = 0;                // samples at its front the container marks for dropping
    bool discard = false;            // the whole packet's output is to be dropped
    int64_t byte = -1;               // position in the file, -1 when unknown
    int64_t skip_end = 0;            // samples at its end the container marks for dropping
};

// Where the container module is, or empty when it is not installed.
// Finding it loads nothing.
std::string container_module_path();

// "aacdec_demux.so (PATH), loaded for containers" or why there is none.
std::string container_backend();

// Loads the module when needed, then opens the container over `in` (from
// the byte it is at) and selects the track: a stream index as ffprobe
// numbers them, or -1 for the first AAC audio track. With all_packets
// every packet the file holds is read, whatever its edit list presents
// (nothing is then stated about a window). `in` must stay open until
// container_close.
bool container_open(InputFile *in, int track, bool all_packets, Container *c, std::string *err);

// The next packet of the track: 1 with a packet, 0 at the end, -1 on a read
// error (message in err; a truncated file ends this way).
int container_next(Container *c, Packet *p, std::string *err);

void container_close(Container *c);

#endif
