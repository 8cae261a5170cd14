// SPDX-License-Identifier: GPL-2.0-or-later
// core_state.h - what the core keeps in the memory blocks it requests.
//
// Block 0 holds a CoreState; block 1 is the arena that every FAAD2
// allocation of the instance comes from, sized by mem_plan.h. Both are obtained, zero-filled and
// freed by the wrapper; the core never allocates anything else, so an
// instance deleted without a word to the core leaves nothing behind.
#ifndef AACD_CORE_STATE_H
#define AACD_CORE_STATE_H

#include <cstdint>

#include "aacd_core.h"
#include "arena.h"
#include "asc.h"
#include "channel_order.h"

namespace aacd_core {

constexpr uint32_t kStateMagic = 0x44434141;  // "AACD" once initialised
constexpr uint32_t kMemRequests = 2;

// The BlockParams fields a configuration is built from. A PCE list is
// taken by its address: the wrapper fills one per ADIF header, and a new
// header comes with a reset, which drops the decoder.
struct ParamsKey {
    int32_t sample_rate_index;
    int32_t channel_config;
    int32_t pce_count;
    const PceRecord *pce_list;
    uint32_t valid;  // 0: no key (nothing set up yet)
};

// The last channel map and what it was built from: FAAD2 reports the same
// positions on every frame of a stream, so the map is built once per stream.
struct MapCache {
    uint8_t positions[kMaxFaadChannels];  // FAAD2's channel positions
    uint32_t channels;                    // FAAD2's channel count
    uint32_t declared_channels;
    uint32_t mono_as_stereo;
    uint32_t valid;                       // 0 until the first map is built
    uint8_t map[kMaxFaadChannels];        // output position -> FAAD2 channel
    uint32_t out_channels;
    uint32_t identity;                    // 1 when map is FAAD2's own order
};

struct CoreState {
    uint32_t magic;           // kStateMagic after aacd_decoder_init
    uint32_t aux_word;        // the word aux_word_ptr designates
    void *arena_base;         // block 1 as the wrapper handed it
    size_t arena_size;
    ArenaHeader *arena;       // formatted inside block 1
    void *decoder;            // NeAACDecHandle inside the arena, or null
    int16_t *pcm;             // FAAD2's sample buffer inside the arena, or null
    uint8_t *tailed;          // a frame's copy with its tail (frame_tail.h), or null
    uint32_t tailed_unknown;  // leading bytes of `tailed` not known to be 0xFF
    Asc asc;                  // configuration the decoder was set up with
    ParamsKey params_key;     // the parameters `asc` was built from, when they alone decide it
    uint32_t inband_pce;      // 1 when `asc` came from a PCE inside a frame
    int32_t inband_sf_index;  // the sampling index that came with it
    PceRecord inband;         // that PCE, to set a decoder up again without it
    uint32_t frames_out;      // frames the current decoder has delivered
    // What the stream has shown of itself since its configuration (the LC
    // form of `asc`) last changed; kept across reopening the decoder.
    Asc stream_key;           // the LC configuration these flags belong to
    uint32_t sbr_at_core_rate;  // SBR frames too big at twice the rate: downsampled SBR
    uint32_t mono_as_stereo;    // a mono core with SBR: always two channels
    uint32_t lc_delivered;      // frames without SBR delivered: SBR later stays at this format
    uint32_t failures_in_row; // frames FAAD2 failed since it last decoded one
    uint32_t failed_since_output;  // the same, across fresh decoders too
    MapCache map_cache;
    PceLayout pce_layout;     // the layout of the PCE `asc` holds; channels 0 without one
    ArenaSnapshot arena_snapshot;  // the arena's block headers as last verified
};

// The initialised state of `config`, or null before a successful
// aacd_decoder_init on the current blocks.
CoreState *core_state(const CoreConfig *config);

}  // namespace aacd_core

#endif
