// SPDX-License-Identifier: GPL-2.0-or-later
// The progress rule of a decode call, checked from outside: every call
// advances the host's offset, consumes staged bytes, delivers PCM or ends
// the stream. The only calls that do none of these are refusals that
// change nothing (the host corrects its setting or its memory and calls
// again): STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR (channel tables too
// short) and STATUS_NO_MEMORY, each allowed only where a test names it.
// Also checked: every byte taken off the staging buffer is counted in
// PARAM_CONSUMED_BYTES, and the end of the stream leaves nothing staged. A call
// whose buffer was all taken already may find nothing to do: it asks for
// more data.
// Test support only.
#ifndef AACD_TEST_PROGRESS_RULE_H
#define AACD_TEST_PROGRESS_RULE_H

#include <cstdint>
#include <initializer_list>
#include <string>

#include "aacd_host.h"
#include "instance.h"

namespace progress {

// What a call is judged against: the instance as the call found it.
struct Before {
    bool draining = false;  // the call has no input
    bool exhausted = false; // its input was all taken by earlier calls
    uint32_t offset = 0;
    uint32_t staged = 0;
    uint32_t codec_data_owned = 0;
};

inline Before before(const DecoderInstance *inst, const uint8_t *input, uint32_t input_length,
                     uint32_t offset)
{
    return Before{input == nullptr, input != nullptr && offset >= input_length,
                  input == nullptr ? 0u : offset, inst->staging.data_length,
                  inst->codec_data_owned};
}

// Refusals a test expects may happen (each still has to change nothing).
struct Allowed {
    std::initializer_list<StatusCode> statuses;
    bool allows(StatusCode st) const
    {
        for (StatusCode s : statuses)
            if (s == st)
                return true;
        return false;
    }
};

// Empty when the call kept the rule, else what it broke. `offset` is the
// host's offset after the call (ignored for a drain).
inline std::string check(DecoderInstance *inst, const Before &b, StatusCode st,
                         uint32_t offset, uint32_t pcm_bytes, Allowed allowed = {})
{
    const std::string what = "status " + std::to_string(st) + ": ";
    if (b.draining)
        offset = 0;
    if (offset < b.offset)
        return what + "the offset went back";
    const uint32_t taken = offset - b.offset;
    const uint32_t staged = inst->staging.data_length;
    const uint32_t consumed = hostview::consumed(inst);
    const bool captured = b.codec_data_owned == 0 && inst->codec_data_owned != 0;
    if (captured) {
        // The codec data moves the offset; nothing is staged or consumed.
        if (staged != b.staged || consumed != 0)
            return what + "the codec-data capture touched the staging buffer";
    } else if (static_cast<uint64_t>(b.staged) + taken != static_cast<uint64_t>(staged) + consumed) {
        return what + std::to_string(b.staged) + " staged + " + std::to_string(taken) +
               " taken != " + std::to_string(staged) + " left + " + std::to_string(consumed) +
               " consumed: a byte left the staging buffer uncounted";
    }
    if (st == STATUS_END_OF_STREAM) {
        if (!b.draining)
            return what + "the end of the stream during a call with input";
        return staged == 0 ? "" : what + "the end of the stream with bytes still staged";
    }
    if (taken != 0 || consumed != 0 || pcm_bytes != 0)
        return "";
    if (b.exhausted && st == STATUS_NEED_MORE_DATA)
        return ""; // the host offered nothing new
    // No progress: nothing was taken or consumed, so (by the count above)
    // the staged bytes are as they were; only a named refusal may do that.
    if (!allowed.allows(st))
        return what + "no progress (offset, consumed bytes, PCM) and no named refusal";
    return "";
}

} // namespace progress

#endif
