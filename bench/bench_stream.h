// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the library benchmarks: a synthetic ADTS stream, host
// memory callbacks, and the measured loops themselves (one function each,
// so callgrind can collect exactly one of them with --toggle-collect).
#ifndef AACD_BENCH_STREAM_H
#define AACD_BENCH_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aacd_host.h"

namespace bench {

constexpr int kFrames = 500;          // frames in the synthetic stream
constexpr uint32_t kPayload = 364;    // about 128 kbit/s stereo at 44.1 kHz
constexpr uint32_t kHostBuffer = 4096;

// ADTS, MPEG-4 AAC LC, 44.1 kHz stereo, no CRC, pseudo-random payloads,
// frames back to back.
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> frame_starts;  // kFrames + 1 entries, the last = size
};
const Stream &adts_stream();

// Plain malloc/free, as a host would pass them.
extern const MemoryOps kOps;

// host_layout: the host states its own stereo layout (front left, front
// right) through channel tables, as a host that wants WAV order does; the
// library then honours it with the reordering path on every frame.
DecoderInstance *make_decoder(uint32_t framed, bool host_layout = false);

// Feeds the whole stream once in 4096-byte host buffers (unframed input)
// and returns the frames delivered. The decoder is left mid-stream: the
// bytes still staged are decoded by the next pass, as in a long stream.
// host_buf null: the library obtains the output buffer, the host frees it.
int feed_unframed(DecoderInstance *d, const Stream &s, uint8_t *host_buf);

// Feeds the stream one frame per host buffer (framed input).
int feed_framed(DecoderInstance *d, const Stream &s, uint8_t *host_buf);

// The floor: per frame, copy the frame's bytes once into a staging area,
// (core_share) write the null core's 2048 32-bit samples into the output
// buffer as the null core does, and convert them to 16 bits in place.
struct FloorState {
    alignas(64) uint8_t staging[4608];
    alignas(64) int32_t out[AACD_OUTPUT_BUFFER_SIZE / 4];
    int32_t frame[2048];
};
void floor_init(FloorState *f);
int floor_pass(FloorState *f, const Stream &s, bool core_share);

// One 6-channel frame of 1024 samples packed in place, n times, by the
// library's sample_32_to_16; reorder selects a host layout in WAV order.
// Packing does the same work whatever the sample values, so the buffer is
// not refilled between passes.
DecoderInstance *make_pack_decoder(bool reorder);
void pack_frames(DecoderInstance *d, int32_t *buf, int n);

// The benchmarks must measure the working path. check_decoding decodes a
// few frames (framed and unframed) and compares the PCM with the null
// core's frame packed by hand; check_packing checks that the 6-channel
// reorder really reorders. Null on success, else what is wrong.
const char *check_decoding();
const char *check_packing();

}  // namespace bench

#endif
