// What aacdec tells the user on standard error: the summary at the end and,
// on a terminal, a progress line while a long input decodes.
#ifndef AACDEC_REPORT_H
#define AACDEC_REPORT_H

#include <string>

#include "decode_loop.h"
#include "host_memory.h"

struct Summary {
    std::string input;          // as given
    std::string kind;           // "ADTS", "ADIF", "raw", "m4a (mov,mp4,...) track 0" ...
    double wall_seconds = 0;
    const DecodeStats *stats = nullptr;
    const PcmWriter *out = nullptr;
    MemoryTally memory{};
    bool verbose = false;
};

void print_summary(const Summary &s);

// Starts the clock for the progress line; it shows only on a terminal and
// only once decoding has taken a second.
void progress_start(bool enabled);
void progress_update(const DecodeSession &s);
void progress_end();

double now_seconds();

#endif
