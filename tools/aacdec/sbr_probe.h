// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a stream carries SBR, from its first raw data blocks, for the
// profile aacdec names. An output at twice the coded rate shows SBR by
// itself; but the core decodes SBR at its own rate where twice the rate
// does not fit its output (four channels and more), and then only the
// bit stream tells. SBR travels in fill elements of type EXT_SBR_DATA; the
// element's length cannot be found without decoding the channel elements
// in front of it, so the probe looks for one that ends where the block
// does (a fill element followed by ID_END and zero padding to the end) or
// where the LFE element that ends a 5.1 or 7.1 block begins. Either needs
// some twenty bits to fall in place, which LC frames meet by chance in a
// few frames of twenty; SBR streams meet it in nearly every frame.
#ifndef AACDEC_SBR_PROBE_H
#define AACDEC_SBR_PROBE_H

#include <cstddef>
#include <cstdint>

struct SbrProbe {
    uint32_t blocks = 0;          // raw data blocks looked at
    uint32_t with_sbr = 0;        // of them: those with an SBR fill element in place
};

// Blocks looked at; later ones are not.
constexpr uint32_t kSbrProbeBlocks = 16;

// One raw data block (an ADTS frame's payload, a container's packet).
void sbr_probe_block(SbrProbe *p, const uint8_t *block, size_t n);

// The same for a whole ADTS frame, header included.
void sbr_probe_adts_frame(SbrProbe *p, const uint8_t *frame, size_t n);

// A container's packet: an ADTS frame or a raw data block.
void sbr_probe_packet(SbrProbe *p, const uint8_t *data, size_t n);

// True when most of at least four blocks carry SBR.
bool sbr_probe_found(const SbrProbe &p);

#endif
