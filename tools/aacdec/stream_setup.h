// SPDX-License-Identifier: GPL-2.0-or-later
// What the input is and how the library is to be told: the stream kind
// (sniffed from the first bytes or forced by --format), the container and
// its track, framing, codec data, rate and channels, and what the stream
// says of itself for the profile.
#ifndef AACDEC_STREAM_SETUP_H
#define AACDEC_STREAM_SETUP_H

#include <cstdint>
#include <string>
#include <vector>

#include "demux.h"
#include "input.h"
#include "options.h"
#include "sniff.h"
#include "stream_info.h"

// aacdec's exit statuses.
enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kIo = 3, kNoLibrary = 4 };

struct StreamSetup {
    std::string kind;                  // for the summary: "ADTS", "container (...), track 0, ..."
    SniffResult sniffed = SniffResult::NotAac; // with --format auto
    bool use_container = false;
    bool adts = false;                 // ADTS frames, bare or in a container's packets
    bool framed = false;               // the library is told that buffers hold whole frames
    bool framed_adts = false;          // bare ADTS cut into frames here (--framed)
    uint32_t stream_format = 0;        // STREAM_FORMAT_*
    const uint8_t *asc = nullptr;      // codec data: the options' or the container's
    uint32_t asc_size = 0;
    uint32_t rate = 0, channels = 0;   // for raw frames
    StreamBase base;
    uint32_t faac_delay = 0;           // a bare stream's: FAAC's signature in its first frame
    std::vector<uint8_t> head;         // the first bytes (kept by the input, handed out again)
};

// Tells the kind of `in` and opens the container when it is one (into
// *c, which must outlive the decode: st->asc may point into it). Returns
// kOk, or an exit status with a message in err (empty when a signal cut
// the sniffing short).
int stream_setup(InputFile *in, const Options &o, Container *c, StreamSetup *st, std::string *err);

#endif
