// SPDX-License-Identifier: GPL-2.0-or-later
// What aacdec tells the user on standard error: the summary at the end and,
// on a terminal, a progress line while a long input decodes.
#ifndef AACDEC_REPORT_H
#define AACDEC_REPORT_H

#include <string>

#include "decode_loop.h"
#include "host_memory.h"
#include "stream_info.h"

struct Summary {
    std::string input;          // as given
    std::string kind;           // "ADTS", "ADIF", "raw", "m4a (mov,mp4,...) track 0" ...
    double wall_seconds = 0;
    const DecodeStats *stats = nullptr;
    const PcmWriter *out = nullptr;
    MemoryTally memory{};
    bool verbose = false;
    bool output_failed = false; // the output could not be written to its end
    std::string tags;           // what tags were skipped, empty when none
};

void print_summary(const Summary &s);

// --info: what the stream is, from its headers and its first decoded frame.
struct StreamFacts {
    std::string input;
    std::string kind;
    std::string profile;         // empty when not known
    std::string rate_note;       // SBR at the core's rate: why the rate is half the stream's
    StreamBase base;
    const DecodeStats *stats = nullptr; // the first frames' decode, or all of it
    bool stats_complete = false;  // the whole stream was decoded
    uint64_t input_size = 0;     // 0: unknown
    uint64_t frames = 0;         // ADTS frames counted, 0: not counted
    uint64_t payload_bytes = 0;  // their bytes
    int64_t duration_samples = 0; // a container's stated duration ...
    uint32_t duration_rate = 0;   // ... at this rate
    int64_t bit_rate = 0;         // a container's stated bit rate
};

// Prints the facts on standard output, one "name: value" a line.
void print_info(const StreamFacts &f);

// Starts the clock for the progress line; it shows only on a terminal and
// only once decoding has taken after_seconds (--progress-after, default 1).
void progress_start(bool enabled, double after_seconds);
void progress_update(const DecodeSession &s);
void progress_end();

double now_seconds();

#endif
