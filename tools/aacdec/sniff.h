// Telling the kind of input from its first bytes, so that containers go
// through the demuxer and the summary can name the stream.
#ifndef AACDEC_SNIFF_H
#define AACDEC_SNIFF_H

#include <cstdint>
#include <vector>

enum class SniffResult { Adts, Adif, Container, Unknown };

// Looks past a leading ID3v2 tag when the tag's end is within `head`.
SniffResult sniff_input(const std::vector<uint8_t> &head);

const char *sniff_name(SniffResult r);

#endif
