// SPDX-License-Identifier: GPL-2.0-or-later
// What a host does with one decoder, through the shared host loop
// (aacd_host_loop.h), with the invariants checked after every call: the
// host's offset stays within its buffer and never goes back, the PCM count
// fits the 24576-byte buffer and lies in a block the host can read, a
// buffer the host passed stays its own, a buffer the library obtained is
// handed over live, the staging record keeps its bounds, and a drain ends.
// Strict (unless AACD_FUZZ_LENIENT=1): every call keeps
// the progress rule, a refusal changes nothing, every byte taken off the
// staging buffer is counted in PARAM_CONSUMED_BYTES, and a drain of n
// staged bytes ends within n + 1 calls. Input and output buffers are heap
// blocks of exactly their size, so ASan sees any access past them.
#ifndef AACD_FUZZ_SESSION_H
#define AACD_FUZZ_SESSION_H

#include <cstdint>
#include <functional>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "aacd_host.h"
#include "aacd_host_loop.h"

namespace fuzzsession {

struct Host {
    DecoderInstance *inst = nullptr;
    AacdHostLoop loop{};
    bool strict = true;
    bool draining = false;
    uint32_t drain_calls = 0;        // calls of the current drain so far
    // The staging record before the next call, for the counting checks.
    uint32_t staged_before = 0;
    uint32_t owned_before = 0;
    uint32_t stubborn_drain_calls = 8;
    // Called once a drain has run stubborn_drain_calls: the scripted core
    // then behaves, as do the host's settings, so from there on the drain
    // must end.
    std::function<void()> tame_core;
    // Host-owned memory that parameters point to, released after delete.
    std::vector<void *> host_blocks;
};

// Creates the instance with a short-lived heap copy of the callbacks.
// False when create failed (then nothing may be left obtained).
bool create(Host &h);
// Deletes the instance, releases the host's parameter memory, and checks
// that every block the library obtained was returned exactly once.
void destroy(Host &h);

// One decode call through the loop, with the checks. supply: pass a host
// buffer.
StatusCode decode_call(Host &h, const uint8_t *input, uint32_t length, uint32_t *offset,
                       bool supply);
// Feeds a buffer of exactly `length` bytes (a heap copy of data) from
// `offset` through the loop until it is all taken, the loop stops (a
// refusal: the host goes on with its next action) or max_calls calls were
// made.
void feed(Host &h, const uint8_t *data, uint32_t length, uint32_t offset, bool supply,
          uint32_t max_calls);
// Drains through the loop until STATUS_END_OF_STREAM, correcting the
// host's settings when the loop stops on a refusal; aborts when the drain
// does not end.
void drain(Host &h, bool supply);
// AACDecReset through the loop.
StatusCode reset(Host &h);

// Fuzzer-chosen parameter set (value storage of exactly the record's size)
// and get (storage of exactly the size the id returns).
void set_param(Host &h, FuzzedDataProvider &fdp);
void get_param(Host &h, FuzzedDataProvider &fdp);

// A whole session: parameters, cuts, resets, drains chosen by the bytes.
void run(Host &h, FuzzedDataProvider &fdp);

}  // namespace fuzzsession

#endif
