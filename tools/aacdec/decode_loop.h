// SPDX-License-Identifier: GPL-2.0-or-later
// aacdec's side of the decode loop. The loop itself (feeding each buffer,
// draining, reading the format on a change, telling a failed frame from a
// refused setup, counting a failed frame once) is the shared host loop of
// aacd_host_loop.h; here its callbacks write the PCM, follow format
// changes, trim for --gapless, downmix, and report each failed frame with
// its position and the core's error name.
#ifndef AACDEC_DECODE_LOOP_H
#define AACDEC_DECODE_LOOP_H

#include <cstdint>
#include <string>

#include "aacd_host.h"
#include "aacd_host_loop.h"
#include "downmix.h"
#include "library.h"
#include "options.h"
#include "pcm_writer.h"
#include "stream_info.h"
#include "tag_skip.h"

// Where a buffer came from, for error messages.
struct FeedPosition {
    bool is_packet = false;      // a container packet
    uint64_t packet = 0;         // its index
    int64_t byte = -1;           // its position in the file, when known
};

// Trimming for --gapless: samples are kept only inside [start, end) of the
// stream's timeline (samples per channel). The demuxer sets where each
// packet's samples begin.
struct TrimWindow {
    bool active = false;
    int64_t start = 0;
    int64_t end = INT64_MAX;
    int64_t next_pos = 0;        // timeline position of the next sample delivered
    uint32_t rate = 0;           // the container's rate, in whose samples the window counts
};

struct DecodeStats {
    uint64_t calls = 0;
    uint64_t frames = 0;          // calls that delivered PCM
    uint64_t empty_frames = 0;    // decoded calls that delivered no PCM (e.g. the first frame)
    uint64_t failures = 0;        // failed frames, each counted once (the loop's, and those below)
    uint64_t hidden_failures = 0; // of them: frames that gave no samples although the call succeeded
    uint64_t format_changes = 0;
    uint64_t samples = 0;         // samples per channel written
    uint64_t trimmed = 0;         // samples per channel dropped: the container's window, FAAC's delay
    uint64_t consumed = 0;        // sum of the library's consumed-byte counts
    uint64_t fed = 0;             // bytes the library took from our buffers
    double seconds = 0;           // duration of what was written, summed over formats
    bool downmixed = false;       // some of it was folded to stereo
    bool truncated_end = false;   // the drain ended on an incomplete last frame
    bool stuck = false;           // the library refused or broke the progress rule: decoding stopped
    bool format_known = false;
    OutputFormat format{};        // last announced
};

struct DecodeSession {
    const Library *lib = nullptr;
    DecoderInstance *inst = nullptr;
    const Options *opts = nullptr;
    PcmWriter *out = nullptr;
    uint8_t *pcm = nullptr;       // our own output buffer, or null with --library-buffers
    DecodeStats stats;
    TrimWindow trim;
    bool stop = false;            // --strict after a failure, or an output error
    bool output_error = false;
    std::string error;            // why decoding stopped, when it did
    FeedPosition where;           // of the buffer being fed
    AacdHostLoop loop{};          // the shared loop's record (skip_samples: FAAC's delay)
    bool pcm_handed = false;      // the loop handed PCM to us during the current call
    // --downmix stereo, while the current format has 3 to 6 channels.
    bool downmixing = false;
    DownmixGains gains[6]{};
    int16_t *mix = nullptr;       // stereo frames of one decode call
    // WAV order that aacdec puts the channels into itself: a layout the
    // library announced in the core's order (one a program config element
    // gives), which the channel tables did not cover.
    bool reordering = false;
    uint8_t wav_perm[12]{};
    int16_t *ordered = nullptr;   // one decode call's frames in WAV order
    // For the progress line.
    void (*on_progress)(const DecodeSession &) = nullptr;
    uint64_t input_size = 0;      // bytes, 0 when unknown (a pipe)
    // --info: failed frames are counted, not shown; with info_only decoding
    // stops at the first PCM, which tells the profile (the duration then
    // comes from the headers or the container).
    bool describing = false;
    bool info_only = false;
    StreamBase *base = nullptr;       // what the stream says of itself (filled from a container's first packet)
    AdtsScan *scan = nullptr;         // ADTS frame count, fed by the caller
    SbrProbe sbr;                     // a container's first packets
    const TagSkip *tags = nullptr;    // what was taken out of a bare stream, for positions
    // What the stream's header says would make the library refuse it (see
    // refusal_cause), named when the library refuses a frame for its
    // header or profile, and when no audio could be decoded.
    std::string refusal_cause;
    bool adif = false;
};

// Creates the decoder and sets its parameters from the options: stream
// format, framed input, codec data, rate and channels, channel tables.
// `asc` must stay valid until the first frame has been decoded.
bool session_open(DecodeSession *s, const Library *lib, const Options *opts, PcmWriter *out,
                  const uint8_t *asc, uint32_t asc_size, uint32_t stream_format, bool framed,
                  uint32_t rate, uint32_t channels, std::string *err);

// Feeds one buffer completely.
void session_feed(DecodeSession *s, const uint8_t *data, uint32_t size);

// Drains what the library still holds.
void session_drain(DecodeSession *s);

// Deletes the decoder and frees our buffer.
void session_close(DecodeSession *s);


#endif
