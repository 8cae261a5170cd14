// SPDX-License-Identifier: GPL-2.0-or-later
// A whole stream through one instance as a host decodes it: buffers cut by
// the caller, each called until it is all taken, then the drain until
// STATUS_END_OF_STREAM. The caller sees every call and decides how the
// host goes on (call again, leave the buffer). Hang guards only: a loop
// stops after max_calls calls. Test support only.
#ifndef AACD_TEST_DECODE_ALL_H
#define AACD_TEST_DECODE_ALL_H

#include <cstdint>
#include <functional>
#include <vector>

#include "aacd_host.h"

namespace decodeall {

struct Call {
    StatusCode status;
    bool draining;
    const uint8_t *input;        // the buffer (null when draining)
    uint32_t length;             // its size
    uint32_t offset_before;      // the host's offset before the call
    uint32_t offset;             // and after it
    const uint8_t *pcm;          // the PCM the call delivered
    uint32_t pcm_bytes;
    uint32_t consumed;           // PARAM_CONSUMED_BYTES after the call
};

// What the host does after a call: the usual (call on while its buffer is
// not all taken; drain until the end), call again at once, or leave the
// buffer (end the drain).
enum class Then { go_on, call_again, leave };
using OnCall = std::function<Then(const Call &)>;

// One decode call into `out`, seen by on_call.
inline Then call(DecoderInstance *inst, const uint8_t *in, uint32_t length, uint32_t *offset,
                 std::vector<uint8_t> &out, const OnCall &on_call)
{
    uint8_t *pcm = out.data();
    uint32_t bytes = 0, consumed = 0;
    const uint32_t before = *offset;
    const StatusCode st = AACDecFrameDecode(inst, in, length, offset, &pcm, &bytes);
    AACDecGetPara(inst, PARAM_CONSUMED_BYTES, &consumed);
    return on_call(Call{st, in == nullptr, in, length, before, *offset, pcm, bytes, consumed});
}

// Feeds `pieces` one buffer each, then drains. Returns the number of calls.
inline size_t run(DecoderInstance *inst, const std::vector<std::vector<uint8_t>> &pieces,
                  const OnCall &on_call, size_t max_calls = 200000)
{
    std::vector<uint8_t> out(AACD_OUTPUT_BUFFER_SIZE);
    size_t calls = 0;
    for (const std::vector<uint8_t> &p : pieces) {
        const uint32_t len = static_cast<uint32_t>(p.size());
        uint32_t off = 0;
        while (calls < max_calls) {
            ++calls;
            const Then then = call(inst, p.data(), len, &off, out, on_call);
            if (then == Then::leave || (then == Then::go_on && off >= len))
                break;
        }
    }
    while (calls < max_calls) {
        ++calls;
        uint32_t off = 0;
        StatusCode st = STATUS_OK;
        const Then then = call(inst, nullptr, 0, &off, out, [&](const Call &c) {
            st = c.status;
            return on_call(c);
        });
        if (then == Then::leave || (then == Then::go_on && st == STATUS_END_OF_STREAM))
            break;
    }
    return calls;
}

// The stream cut into buffers of the lengths `next_length` gives (the last
// one cut to what is left).
inline std::vector<std::vector<uint8_t>> cut(const std::vector<uint8_t> &stream,
                                             const std::function<uint32_t()> &next_length)
{
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < stream.size();) {
        size_t n = next_length();
        if (n == 0 || n > stream.size() - at)
            n = stream.size() - at;
        pieces.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
        at += n;
    }
    return pieces;
}

inline std::vector<std::vector<uint8_t>> cut(const std::vector<uint8_t> &stream, uint32_t length)
{
    return cut(stream, [length] { return length; });
}

}  // namespace decodeall

#endif
