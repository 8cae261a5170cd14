// SPDX-License-Identifier: GPL-2.0-or-later
// Telling the kind of input from its first bytes, so that containers go
// through the demuxer, the summary can name the stream, and input that is
// not AAC at all is refused instead of decoded into noise.
#ifndef AACDEC_SNIFF_H
#define AACDEC_SNIFF_H

#include <cstddef>
#include <cstdint>

enum class SniffResult {
    Adts,       // two consecutive ADTS headers that agree (or one frame that is the whole input)
    Adif,       // "ADIF"
    Container,  // a container's signature (ISO BMFF, Matroska, MPEG-TS, ...)
    Id3,        // an ID3v2 tag followed by something not recognised here: left to the library
    NotAac,     // none of the above
    NeedMore,   // undecided: more bytes are needed
};

// Sniffing reads at most this much.
constexpr size_t kSniffLimit = 65536;

// Decides from the n bytes at p. `complete`: no more bytes will come (the
// input ended or the sniffing limit is reached), so NeedMore is never the
// answer.
SniffResult sniff_input(const uint8_t *p, size_t n, bool complete);

const char *sniff_name(SniffResult r);

#endif
