// SPDX-License-Identifier: GPL-2.0-or-later
#include "session.h"

#include <cstring>

#include "fuzz_host.h"
#include "instance.h"
#include "known_status.h"

namespace fuzzsession {
namespace {

// The staging record's bounds, and the other records' limits.
void check_instance(const DecoderInstance *inst)
{
    const StagingBuffer &sb = inst->staging;
    FUZZ_CHECK(sb.buffer != nullptr);
    FUZZ_CHECK(sb.capacity == 18432 && sb.threshold == 4608);
    FUZZ_CHECK(sb.data_length <= sb.threshold);
    FUZZ_CHECK(static_cast<uint64_t>(sb.read_offset) + sb.data_length <= sb.capacity);
    FUZZ_CHECK(inst->is_adts + inst->is_adif + inst->is_raw <= 1);
    FUZZ_CHECK(inst->initialized <= 1);
    const BlockParams &bp = inst->block_params;
    if (bp.pce_list != nullptr) {
        // The array the core reads holds pce_count records. A record taken
        // from codec data stays owned, unused (count 0), when the stream
        // turns out to be ADTS, whose headers state their own layout.
        const int64_t size = fuzzhost::live_size(bp.pce_list);
        FUZZ_CHECK(size >= 0);
        FUZZ_CHECK(bp.pce_count <= 16);
        FUZZ_CHECK(static_cast<uint64_t>(size) >= static_cast<uint64_t>(bp.pce_count) * sizeof(PceRecord));
    }
    // Every recorded core block is a live block of the recorded size.
    const uint32_t n = inst->core.mem_request_count < AACD_MAX_MEM_REQUESTS
                           ? inst->core.mem_request_count : AACD_MAX_MEM_REQUESTS;
    for (uint32_t i = 0; i < n; ++i) {
        const MemRequest &r = inst->core.mem_requests[i];
        if (r.base != nullptr) {
            FUZZ_CHECK(r.size > 0);
            FUZZ_CHECK(fuzzhost::live_size(r.base) == r.size);
        }
    }
    if (inst->codec_data_owned)
        FUZZ_CHECK(fuzzhost::live_size(inst->codec_data.data) == inst->codec_data.size);
}

uint8_t *heap_copy(const uint8_t *data, size_t n)
{
    uint8_t *p = static_cast<uint8_t *>(std::malloc(n));
    if (n != 0)
        std::memcpy(p, data, n);
    return p;
}

const AacdHostOps kLinkedOps = {AACDecVersionInfo, AACDecCreate, AACDecDelete, AACDecReset,
                                AACDecSetPara,     AACDecGetPara, AACDecFrameDecode, AACDecLastErr};

// Strict unless AACD_FUZZ_LENIENT is set (to look past a progress fault
// at what lies behind it).
bool strict_from_environment()
{
    const char *v = std::getenv("AACD_FUZZ_LENIENT");
    return v == nullptr || v[0] == '\0' || v[0] == '0';
}

// From here on the host's settings let frames decode: no channel tables
// that fall short, no stream format forced on data that may not match it.
// The core is tamed likewise.
void tame(Host &h)
{
    ChannelTables none = {};
    FUZZ_CHECK(AACDecSetPara(h.inst, PARAM_CHANNEL_TABLES, &none) == STATUS_OK);
    uint32_t fmt = STREAM_FORMAT_AUTO;
    FUZZ_CHECK(AACDecSetPara(h.inst, PARAM_STREAM_FORMAT, &fmt) == STATUS_OK);
    if (h.tame_core)
        h.tame_core();
}

// Before the loop runs: what the library holds, exactly, and whether the
// next call takes codec data announced by size, so that the loop's own
// accounting (and its strict drain bound) starts from the truth.
void sync(Host &h)
{
    const DecoderInstance *inst = h.inst;
    h.loop.strict = h.strict ? 1 : 0;
    h.loop.staged = inst->staging.data_length;
    h.loop.capture_size = inst->codec_data.data == nullptr && inst->codec_data.size != 0 &&
                                  inst->codec_data_owned == 0
                              ? inst->codec_data.size : 0;
    h.staged_before = inst->staging.data_length;
    h.owned_before = inst->codec_data_owned;
}

int on_pcm(void *user, const uint8_t *pcm, uint32_t bytes, const OutputFormat *)
{
    Host &h = *static_cast<Host *>(user);
    // The host reads the PCM: every byte must lie in the block.
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        sink ^= pcm[i];
    (void)sink;
    if (h.loop.pcm_buffer != nullptr)
        FUZZ_CHECK(pcm == h.loop.pcm_buffer);  // the host's buffer stays the host's
    else  // handed over: a live block of the full size, returned by the loop
        FUZZ_CHECK(fuzzhost::live_size(pcm) >= static_cast<int64_t>(AACD_OUTPUT_BUFFER_SIZE));
    return 0;
}

// After every call of the loop.
void on_call(void *user, const AacdHostCall *c)
{
    Host &h = *static_cast<Host *>(user);
    const DecoderInstance *inst = h.inst;
    static const bool trace = std::getenv("AACD_FUZZ_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "decode(%s len %u off %u->%u) = 0x%x %s consumed %u pcm %u staged %u@%u"
                     " init %u adts %u raw %u err %d info %u ch %u x %u bits %u tables %u fmt %u\n",
                     c->draining ? "null" : "in", c->length, c->offset_before, c->offset_after,
                     static_cast<unsigned>(c->status), aacd_host_verdict_name(c->verdict), c->consumed,
                     c->pcm_bytes, inst->staging.data_length, inst->staging.read_offset, inst->initialized,
                     inst->is_adts, inst->is_raw, inst->last_error, inst->core.decode_info.sample_rate,
                     inst->core.decode_info.channels, inst->core.decode_info.frame_samples,
                     inst->core.decode_info.bits_consumed, inst->channel_tables.count, inst->stream_format);
    FUZZ_CHECK(known_status(c->status));
    uint32_t taken = 0;
    if (!c->draining && c->offset_before <= c->length) {
        FUZZ_CHECK(c->offset_after >= c->offset_before);
        FUZZ_CHECK(c->offset_after <= c->length);
        taken = c->offset_after - c->offset_before;
    } else {
        FUZZ_CHECK(c->offset_after == c->offset_before);
    }
    FUZZ_CHECK(c->pcm_bytes <= AACD_OUTPUT_BUFFER_SIZE);
    if (c->pcm_bytes != 0)
        FUZZ_CHECK(c->status == STATUS_OK || c->status == STATUS_FORMAT_CHANGED);
    if (c->status == STATUS_END_OF_STREAM)
        FUZZ_CHECK(c->draining && inst->staging.data_length == 0);
    check_instance(inst);

    if (!c->draining && c->offset_before > c->length) {
        // Refused for its arguments: nothing changes, the consumed count
        // included (it is still the previous call's).
        FUZZ_CHECK(c->status == STATUS_BAD_PARAMETER);
        FUZZ_CHECK(inst->staging.data_length == h.staged_before);
    } else if (h.strict) {
        // The progress rule; a refusal changes nothing; every byte that
        // left the staging buffer was counted (bytes taken as codec data
        // are never staged).
        FUZZ_CHECK(c->verdict != AACD_HOST_STALLED && "a call made no progress");
        if (c->verdict == AACD_HOST_REFUSED) {
            FUZZ_CHECK(aacd_host_is_refusal_status(c->status) && "a failure made no progress");
            FUZZ_CHECK(inst->staging.data_length == h.staged_before && "a refusal changed the staged bytes");
        }
        const bool captured = h.owned_before == 0 && inst->codec_data_owned != 0;
        const uint64_t in = static_cast<uint64_t>(h.staged_before) + (captured ? 0 : taken);
        FUZZ_CHECK(in == static_cast<uint64_t>(inst->staging.data_length) + c->consumed &&
                   "staged bytes left uncounted");
    }
    h.staged_before = inst->staging.data_length;
    h.owned_before = inst->codec_data_owned;

    if (c->draining && ++h.drain_calls == h.stubborn_drain_calls)
        tame(h);
}

// A stop of the loop that no host can be blamed for.
void check_result(const Host &h, AacdHostResult r)
{
    if (r == AACD_HOST_LIBRARY_FAULT || (h.strict && r == AACD_HOST_NO_PROGRESS))
        std::fprintf(stderr, "loop: %s: %s\n", aacd_host_result_name(r), h.loop.detail);
    FUZZ_CHECK(r != AACD_HOST_LIBRARY_FAULT);
    if (h.strict)
        FUZZ_CHECK(r != AACD_HOST_NO_PROGRESS);
}

}  // namespace

bool create(Host &h)
{
    MemoryOps *ops = fuzzhost::new_ops();
    h.inst = AACDecCreate(ops);
    fuzzhost::delete_ops(ops);  // the instance keeps its own copy
    if (h.inst == nullptr) {
        fuzzhost::check_all_returned();
        return false;
    }
    FUZZ_CHECK(fuzzhost::live_size(h.inst) >= static_cast<int64_t>(sizeof(DecoderInstance)));
    check_instance(h.inst);
    h.strict = strict_from_environment();
    aacd_host_loop_init(&h.loop, &kLinkedOps, h.inst, nullptr, fuzzhost::host_release);
    h.loop.callbacks.user = &h;
    h.loop.callbacks.pcm = on_pcm;
    h.loop.callbacks.call = on_call;
    return true;
}

void destroy(Host &h)
{
    if (h.inst != nullptr)
        FUZZ_CHECK(AACDecDelete(h.inst) == STATUS_OK);
    h.inst = nullptr;
    fuzzhost::check_all_returned();
    for (void *p : h.host_blocks)
        std::free(p);
    h.host_blocks.clear();
}

StatusCode decode_call(Host &h, const uint8_t *input, uint32_t length, uint32_t *offset,
                       bool supply)
{
    uint8_t *host_buf = supply ? static_cast<uint8_t *>(std::malloc(AACD_OUTPUT_BUFFER_SIZE)) : nullptr;
    h.loop.pcm_buffer = host_buf;
    h.loop.call_limit = 0;
    sync(h);
    AacdHostCall c;
    aacd_host_loop_call(&h.loop, input, length, offset, &c);
    FUZZ_CHECK(h.loop.result != AACD_HOST_LIBRARY_FAULT);
    h.loop.pcm_buffer = nullptr;
    std::free(host_buf);
    return c.status;
}

void feed(Host &h, const uint8_t *data, uint32_t length, uint32_t offset, bool supply,
          uint32_t max_calls)
{
    uint8_t *buf = heap_copy(data, length);
    uint8_t *host_buf = supply ? static_cast<uint8_t *>(std::malloc(AACD_OUTPUT_BUFFER_SIZE)) : nullptr;
    h.loop.pcm_buffer = host_buf;
    h.loop.call_limit = max_calls;  // the host gives up on the buffer after these
    sync(h);
    check_result(h, aacd_host_loop_feed_from(&h.loop, buf, length, &offset));
    h.loop.call_limit = 0;
    h.loop.pcm_buffer = nullptr;
    std::free(host_buf);
    std::free(buf);
}

void drain(Host &h, bool supply)
{
    h.draining = true;
    h.drain_calls = 0;
    h.loop.call_limit = 0;
    uint8_t *host_buf = supply ? static_cast<uint8_t *>(std::malloc(AACD_OUTPUT_BUFFER_SIZE)) : nullptr;
    h.loop.pcm_buffer = host_buf;
    // Each call must end the stream or use at least one staged byte.
    const uint32_t max_calls = h.stubborn_drain_calls + h.inst->staging.data_length + 16;
    for (;;) {
        sync(h);
        const AacdHostResult r = aacd_host_loop_drain(&h.loop);
        check_result(h, r);
        if (r == AACD_HOST_OK && h.loop.last_status == STATUS_END_OF_STREAM)
            break;
        // The loop stopped on a refusal (or, not strict, on bytes the
        // library would not take): the host corrects its settings and
        // drains on.
        tame(h);
        FUZZ_CHECK(h.drain_calls <= max_calls && "the drain does not end");
    }
    h.loop.pcm_buffer = nullptr;
    std::free(host_buf);
    h.draining = false;
}

StatusCode reset(Host &h)
{
    const StatusCode st = aacd_host_loop_reset(&h.loop);
    FUZZ_CHECK(st == STATUS_OK || st == STATUS_INIT_ERROR);
    FUZZ_CHECK(h.inst->staging.data_length == 0);
    FUZZ_CHECK(h.loop.staged == 0);
    check_instance(h.inst);
    return st;
}

void set_param(Host &h, FuzzedDataProvider &fdp)
{
    static const uint32_t kIds[] = {PARAM_SAMPLE_RATE, PARAM_CHANNELS, PARAM_FRAMED_INPUT,
                                    PARAM_OUTPUT_DEPTH, PARAM_CODEC_DATA, PARAM_BITRATE,
                                    PARAM_AUX_SETTING, PARAM_STREAM_FORMAT, PARAM_CHANNEL_TABLES,
                                    PARAM_CODEC_NAME, PARAM_OUTPUT_FORMAT, PARAM_CONSUMED_BYTES,
                                    PARAM_OUTPUT_BUFFER_SIZE, 0x300u};
    const uint32_t id = fdp.PickValueInArray(kIds);
    switch (id) {
    case PARAM_CODEC_DATA: {
        CodecData *cd = static_cast<CodecData *>(std::malloc(sizeof(CodecData)));
        std::memset(cd, 0, sizeof *cd);
        cd->size = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<uint32_t>(0, 8)
                                     : fdp.ConsumeIntegral<uint32_t>();
        if (fdp.ConsumeBool()) {
            // An honest host: the bytes it announces exist (up to a limit).
            const uint32_t n = cd->size < 64 ? cd->size : 64;
            cd->size = n;
            std::vector<uint8_t> b = fdp.ConsumeBytes<uint8_t>(n);
            b.resize(n);
            uint8_t *bytes = heap_copy(b.data(), n);
            h.host_blocks.push_back(bytes);
            cd->data = bytes;
        }  // else: announced by size alone, taken from the next input
        FUZZ_CHECK(known_status(AACDecSetPara(h.inst, id, cd)));
        std::free(cd);  // the record is copied, not kept
        break;
    }
    case PARAM_CHANNEL_TABLES: {
        ChannelTables *ct = static_cast<ChannelTables *>(std::malloc(sizeof(ChannelTables)));
        std::memset(ct, 0, sizeof *ct);
        ct->count = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange<uint32_t>(0, 9)
                                      : fdp.ConsumeIntegral<uint32_t>();
        for (uint32_t n = 0; n < 10; ++n) {
            if (!fdp.ConsumeBool())
                continue;
            // Exactly n codes for n channels.
            int32_t *codes = static_cast<int32_t *>(std::malloc(n * sizeof(int32_t) + (n == 0)));
            for (uint32_t i = 0; i < n; ++i)
                codes[i] = fdp.ConsumeIntegralInRange<int32_t>(-1, 12);
            h.host_blocks.push_back(codes);
            ct->layouts[n] = codes;
        }
        FUZZ_CHECK(AACDecSetPara(h.inst, id, ct) == STATUS_OK);
        std::free(ct);
        break;
    }
    case PARAM_OUTPUT_FORMAT: {
        OutputFormat *of = static_cast<OutputFormat *>(std::malloc(sizeof(OutputFormat)));
        std::vector<uint8_t> b = fdp.ConsumeBytes<uint8_t>(sizeof(OutputFormat));
        b.resize(sizeof(OutputFormat));
        std::memcpy(of, b.data(), sizeof *of);
        if (fdp.ConsumeBool()) {
            of->layout_from_table = fdp.ConsumeIntegralInRange<uint32_t>(0, 2);
            of->channels = fdp.ConsumeIntegralInRange<uint32_t>(0, 9);
        }
        FUZZ_CHECK(AACDecSetPara(h.inst, id, of) == STATUS_OK);
        std::free(of);
        break;
    }
    default: {
        uint32_t *v = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t)));
        switch (id) {
        case PARAM_OUTPUT_DEPTH: *v = fdp.PickValueInArray({16u, 24u, 32u, 20u, 0u}); break;
        case PARAM_CHANNELS: *v = fdp.ConsumeIntegralInRange<uint32_t>(0, 9); break;
        case PARAM_STREAM_FORMAT: *v = fdp.ConsumeIntegralInRange<uint32_t>(0, 4); break;
        case PARAM_FRAMED_INPUT: *v = fdp.ConsumeIntegralInRange<uint32_t>(0, 2); break;
        case PARAM_SAMPLE_RATE:
            *v = fdp.ConsumeBool() ? fdp.PickValueInArray({44100u, 48000u, 8000u, 96000u, 7350u})
                                   : fdp.ConsumeIntegral<uint32_t>();
            break;
        default: *v = fdp.ConsumeIntegral<uint32_t>(); break;
        }
        const StatusCode st = AACDecSetPara(h.inst, id, v);
        FUZZ_CHECK(st == STATUS_OK || st == STATUS_BAD_PARAMETER);
        std::free(v);
        break;
    }
    }
}

void get_param(Host &h, FuzzedDataProvider &fdp)
{
    const uint32_t id = fdp.PickValueInArray({PARAM_SAMPLE_RATE, PARAM_CHANNELS, PARAM_OUTPUT_DEPTH,
                                              PARAM_BITRATE, PARAM_CODEC_NAME, PARAM_OUTPUT_FORMAT,
                                              PARAM_CONSUMED_BYTES, PARAM_OUTPUT_BUFFER_SIZE,
                                              PARAM_FRAMED_INPUT, 0x300u});
    const size_t size = id == PARAM_OUTPUT_FORMAT ? sizeof(OutputFormat)
                        : id == PARAM_CODEC_NAME  ? sizeof(void *)
                                                  : sizeof(uint32_t);
    void *v = std::malloc(size);
    FUZZ_CHECK(AACDecGetPara(h.inst, id, v) == STATUS_OK);
    if (id == PARAM_CODEC_NAME) {
        const char *const *name = *static_cast<const char *const **>(v);
        FUZZ_CHECK(std::strcmp(*name, "AAC decoder") == 0);
    }
    if (id == PARAM_OUTPUT_BUFFER_SIZE)
        FUZZ_CHECK(*static_cast<uint32_t *>(v) == AACD_OUTPUT_BUFFER_SIZE);
    std::free(v);
}

void run(Host &h, FuzzedDataProvider &fdp)
{
    for (int op = 0; op < 48 && fdp.remaining_bytes() > 0; ++op) {
        const bool supply = fdp.ConsumeBool();
        switch (fdp.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: case 1: case 2: case 3: {
            const uint32_t len = fdp.ConsumeIntegralInRange<uint32_t>(0, 6000);
            std::vector<uint8_t> bytes = fdp.ConsumeBytes<uint8_t>(len);
            feed(h, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, supply, 16);
            break;
        }
        case 4: case 5:
            set_param(h, fdp);
            break;
        case 6:
            get_param(h, fdp);
            break;
        case 7:
            reset(h);
            break;
        case 8:
            drain(h, supply);
            break;
        case 9: {
            const char *name = AACDecLastErr(h.inst);
            FUZZ_CHECK(name == nullptr || std::strncmp(name, "AAC", 3) == 0);
            break;
        }
        case 10: {
            // A careless host: null pointers and an offset past the end.
            uint32_t offset = 0, pcm_bytes = 0;
            uint8_t *pcm = nullptr;
            const uint8_t byte = 0;
            FUZZ_CHECK(known_status(AACDecFrameDecode(h.inst, &byte, 1, nullptr, &pcm, &pcm_bytes)));
            FUZZ_CHECK(known_status(AACDecFrameDecode(h.inst, &byte, 1, &offset, nullptr, &pcm_bytes)));
            FUZZ_CHECK(known_status(AACDecFrameDecode(h.inst, &byte, 1, &offset, &pcm, nullptr)));
            FUZZ_CHECK(pcm == nullptr && fuzzhost::live_size(nullptr) < 0);
            uint32_t past = fdp.ConsumeIntegralInRange<uint32_t>(2, 0xFFFFFFFFu);
            decode_call(h, &byte, 1, &past, supply);
            break;
        }
        default: {
            // A cut inside a buffer: the host starts part-way in.
            const uint32_t len = fdp.ConsumeIntegralInRange<uint32_t>(0, 5000);
            std::vector<uint8_t> bytes = fdp.ConsumeBytes<uint8_t>(len);
            const uint32_t n = static_cast<uint32_t>(bytes.size());
            feed(h, bytes.data(), n, fdp.ConsumeIntegralInRange<uint32_t>(0, n), supply, 16);
            break;
        }
        }
    }
    drain(h, fdp.ConsumeBool());
}

}  // namespace fuzzsession
