// SPDX-License-Identifier: GPL-2.0-or-later
// What a stream says about itself before decoding (its transport header
// or AudioSpecificConfig), and the profile that follows from comparing it
// with what the decoder delivers: SBR doubles the rate (HE-AAC), PS turns
// one coded channel into two (HE-AAC v2). Also the ADTS frame count that
// --info and the summary take the duration and bit rate from.
#ifndef AACDEC_STREAM_INFO_H
#define AACDEC_STREAM_INFO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sbr_probe.h"

struct StreamBase {
    bool known = false;
    uint32_t object_type = 0;   // MPEG-4 audio object type: 1 Main, 2 LC, 3 SSR, 4 LTP, 5 SBR, 29 PS
    uint32_t rate = 0;          // of the core layer
    uint32_t channels = 0;      // coded channels; 0 when a program configuration states them
    bool sbr = false;           // signalled explicitly
    bool ps = false;
    uint32_t bitrate = 0;       // ADIF's stated rate, 0 when not stated
    uint32_t ext_rate = 0;      // explicit SBR signalling: the output rate it states
    uint32_t rate_index = 0;    // sampling frequency index (ADTS, ADIF; 15: explicit)
    uint32_t config = 0;        // ADTS and ASC channel configuration
    // ADIF's first program configuration: element counts.
    uint32_t front = 0, side = 0, back = 0, lfe = 0, cc = 0;
};

// Channels of an AAC channel configuration (1-6, 7 for 7.1 = 8 channels);
// 0 for configuration 0 (a program configuration states them).
uint32_t config_channels(uint32_t config);

// "mono", "stereo", "3.0" ... "5.1", "7.1" for configurations 1-7; empty
// for configuration 0 and reserved ones.
std::string config_layout_name(uint32_t config);

// Why a stream whose header the library refuses cannot be decoded, from
// what the header says (object type, sampling rate, channel layout), as
// the library's own limits have it; empty when the header shows no cause.
std::string refusal_cause(const StreamBase &b, bool adif);

// From the first ADTS header at p (after an ID3v2 tag, if any).
bool base_from_adts(const uint8_t *p, size_t n, StreamBase *b);
// From an AudioSpecificConfig.
bool base_from_asc(const uint8_t *p, size_t n, StreamBase *b);
// From an ADIF header and its first program configuration.
bool base_from_adif(const uint8_t *p, size_t n, StreamBase *b);

// "LC", "HE-AAC", "HE-AAC v2", "Main", ... for a stream whose decoded
// output has out_rate and out_channels (0 when nothing was decoded yet).
// sbr_seen: the bit stream shows SBR (sbr_probe_found).
std::string profile_name(const StreamBase &b, uint32_t out_rate, uint32_t out_channels, bool sbr_seen);

// When SBR is decoded at the core's rate, not at the twice the rate the
// stream is meant for: says so, with the stream's rate and why; else empty.
std::string sbr_rate_note(const StreamBase &b, uint32_t out_rate, uint32_t out_channels, bool sbr_seen);

// Walks ADTS headers across buffers of any cut, counting frames and their
// bytes; junk between frames is skipped to the next header.
struct AdtsScan {
    uint64_t frames = 0;
    uint64_t frame_bytes = 0;
    uint64_t skip = 0;          // bytes still to pass (rest of a frame or an ID3v2 tag)
    bool started = false;
    std::vector<uint8_t> carry; // a header split over two buffers
    uint8_t first_header[7] = {}; // of the first frame, once frames > 0
    std::vector<uint8_t> frame;   // the frame being gathered for the SBR probe
    uint64_t frame_left = 0;      // its bytes still to come
    SbrProbe sbr;                 // of the first frames
};

void adts_scan_feed(AdtsScan *s, const uint8_t *p, size_t n);

#endif
