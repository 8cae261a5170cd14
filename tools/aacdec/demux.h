// Container input (.m4a/.mp4, .mkv, ...) through libavformat, demuxing only:
// the AAC track's AudioSpecificConfig becomes the decoder's codec data and
// its packets are handed to the library one per buffer, as framed raw
// frames. Decoding stays with the library.
#ifndef AACDEC_DEMUX_H
#define AACDEC_DEMUX_H

#include <cstdint>
#include <string>
#include <vector>

struct Container {
    void *priv = nullptr;            // the demuxer's state
    std::string format_name;         // libavformat's short name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    int stream_index = -1;
    uint32_t sample_rate = 0;        // as the container states them
    uint32_t channels = 0;
    std::vector<uint8_t> asc;        // AudioSpecificConfig; empty when the packets carry ADTS headers
    bool adts_packets = false;       // packets start with ADTS headers (e.g. MPEG-TS)
    // Timeline of the presentation, in samples per channel: [start, end).
    int64_t start = 0;
    int64_t end = INT64_MAX;         // INT64_MAX: the container states no length
    uint64_t expected_packets = 0;   // from the container's index, 0 when unknown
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
};

// Whether this build has container support.
bool container_supported();
// "libavformat 59.27.100", or a note that containers are not supported.
const char *container_backend();

// Opens path and selects the track: `track` is a stream index as ffprobe
// numbers them, or -1 for the first AAC audio track.
bool container_open(const std::string &path, int track, Container *c, std::string *err);

// The next packet of the track: 1 with a packet, 0 at the end, -1 on a read
// error (message in err; a truncated file ends this way).
int container_next(Container *c, Packet *p, std::string *err);

void container_close(Container *c);

#endif
