// SPDX-License-Identifier: GPL-2.0-or-later
#include "core_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace harness {

// Turns AAC files into calls on the core and collects what each call returned, consumed and wrote,
// along with a reference decoder's samples to compare with. Three decode functions fill the
// instance's BlockParams from an ADTS header, an ADIF header or the caller's values, then pass
// bytes to call_core, which checks the result and appends it to a Decoded. ADTS and ADIF move on
// by the consumption the core reports, raw frames by their listed sizes. An Instance must be
// opened first, and its parameters and decoder state carry over from one decode to the next.
Instance::Instance()
{
    params.channel_config = -1;
    params.sample_rate_index = -1;
}

int32_t Instance::open()
{
    int32_t r = aacd_query_dec_mem(&config);
    if (r != 0)
        return r;
    blocks.clear();
    for (uint32_t i = 0; i < config.mem_request_count && i < AACD_MAX_MEM_REQUESTS; ++i) {
        // Growing the outer vector moves the inner ones but keeps their heap storage, so base
        // pointers handed out earlier stay valid.
        blocks.emplace_back(static_cast<size_t>(config.mem_requests[i].size), 0);
        config.mem_requests[i].base = config.mem_requests[i].size != 0 ? blocks.back().data() : nullptr;
    }
    config.output_bits = 16;
    // The config now points into this Instance, so the object must stay where it is while the core
    // uses it.
    config.block_params = &params;
    return aacd_decoder_init(&config);
}

int32_t Instance::reset()
{
    for (auto &b : blocks)
        std::memset(b.data(), 0, b.size());
    return aacd_decoder_init(&config);
}

namespace {

void call_core(Instance &inst, Decoded &out, const uint8_t *data, uint32_t length, size_t offset)
{
    // Room for one more frame than allowed, to see that nothing lands there.
    std::vector<int32_t> buffer(24576 / 4 + 1024, 0x5A5A5A5A);
    Frame f;
    f.length = length;
    f.offset = offset;
    f.result = aacd_decode_frame(&inst.config, &inst.config.decode_info, buffer.data(), data, length);
    f.info = inst.config.decode_info;
    uint32_t bytes = f.info.bits_consumed / 8;
    // Consumption must be whole bytes within the input; the failure branch adds that a refused
    // non-empty input still uses at least one byte.
    if (bytes > length || f.info.bits_consumed % 8 != 0)
        out.consumption_ok = false;
    if (f.result > 1) {
        out.failures++;
        if (length > 0 && bytes == 0)
            out.consumption_ok = false;
    } else {
        size_t n = static_cast<size_t>(f.info.frame_samples) * f.info.channels;
        // The limit is 6144 samples over all channels: 6 x 1024 fits exactly, 8 x 1024 = 8192 does
        // not.
        if (n > 24576 / 4)
            out.samples_in_range = false;
        for (size_t i = 0; i < n && i < buffer.size(); ++i) {
            if (buffer[i] < -32768 || buffer[i] > 32767)
                out.samples_in_range = false;
            out.pcm.push_back(static_cast<int16_t>(buffer[i]));
        }
    }
    // Checked after failed calls too, since those must not write past the limit either.
    for (size_t i = 24576 / 4; i < buffer.size(); ++i)
        if (buffer[i] != 0x5A5A5A5A)
            out.samples_in_range = false;
    out.frames.push_back(f);
}

size_t id3_length(const std::vector<uint8_t> &f)
{
    if (f.size() < 10 || std::memcmp(f.data(), "ID3", 3) != 0)
        return 0;
    // ID3v2 sizes hold seven bits per byte: size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, plus the
    // 10-byte tag header makes 267.
    return 10 + ((size_t)(f[6] & 0x7F) << 21) + ((size_t)(f[7] & 0x7F) << 14) +
           ((size_t)(f[8] & 0x7F) << 7) + (f[9] & 0x7F);
}

}  // namespace

Decoded decode_adts(Instance &inst, const std::vector<uint8_t> &file, uint32_t staged)
{
    Decoded out;
    size_t off = id3_length(file);
    while (off + 7 <= file.size()) {
        const uint8_t *h = file.data() + off;
        // The mask leaves out the MPEG version bit and protection_absent, so FF F1 and FF F9 both
        // match, while the layer bits must be zero.
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) {
            off++;
            continue;
        }
        uint32_t protection_absent = h[1] & 1;
        uint32_t header = protection_absent ? 7 : 9;
        // Thirteen bits across three bytes, counting the header too: low bits 0 of h[3], then 0x2E
        // and 0x7F, give 368 + 3 = 371, a payload of 364 without CRC.
        uint32_t frame_length = ((h[3] & 3u) << 11) | (h[4] << 3) | (h[5] >> 5);
        uint32_t fullness = ((h[5] & 0x1Fu) << 6) | (h[6] >> 2);
        // A length shorter than its own header would make payload_length negative, so such a match
        // counts as a chance sync pattern.
        if (frame_length < header || off + header > file.size()) {
            off++;
            continue;
        }
        BlockParams &p = inst.params;
        p.pce_count = 0;
        p.channel_config = ((h[2] & 1) << 2) | (h[3] >> 6);
        p.sample_rate_index = (h[2] >> 2) & 0xF;
        // All ones in the fullness field is the ADTS mark for variable bitrate.
        p.stream_flag = fullness == 0x7FF ? 1 : 0;
        p.bitrate = 0;
        p.buffer_fullness = static_cast<int32_t>(fullness * 32);
        p.protection_absent = static_cast<int32_t>(protection_absent);
        p.crc = protection_absent ? 0 : (h[7] << 8) | h[8];
        p.payload_length = static_cast<int32_t>(frame_length - header);
        inst.config.adts_header_flag = 1;
        size_t start = off + header;
        if (start + p.payload_length > file.size())
            break;  // the last frame is cut: the wrapper waits for more
        size_t left = file.size() - start;
        // The input may run on into the following frames; payload_length tells the core where this
        // one ends.
        uint32_t length = static_cast<uint32_t>(left < staged ? left : staged);
        call_core(inst, out, file.data() + start, length, start);
        // The search resumes where the core stopped, not at frame_length. It moves forward even on
        // zero consumption, because start lies past the header.
        off = start + out.frames.back().info.bits_consumed / 8;
    }
    return out;
}

namespace {
struct BitReader {
    const std::vector<uint8_t> &data;
    size_t bit;
    uint32_t get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) {
            // Bits past the end read as zero, so a cut header still parses to an end.
            uint32_t b = bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1u : 0u;
            v = (v << 1) | b;
        }
        return v;
    }
};

void read_count(BitReader &r, ElementList &l, int count_bits)
{
    l.count = static_cast<int32_t>(r.get(count_bits));
}
}  // namespace

Decoded decode_adif(Instance &inst, const std::vector<uint8_t> &file, uint32_t staged)
{
    // Starts behind the four-byte ADIF identifier, which is not checked here.
    BitReader r{file, 32};
    if (r.get(1))
        r.bit += 72;  // copyright_id
    r.get(2);
    uint32_t vbr = r.get(1);
    inst.params.bitrate = static_cast<int32_t>(r.get(23));
    uint32_t count = r.get(4) + 1;
    // The core gets a pointer to these records through pce_list, so they live in the Instance
    // rather than in a local.
    inst.pces.assign(count, PceRecord{});
    for (PceRecord &p : inst.pces) {
        // Only constant-rate streams carry this 20-bit field; reading it for variable rate would
        // shift everything after it.
        p.buffer_fullness = vbr ? 0 : static_cast<int32_t>(r.get(20));
        p.element_instance_tag = static_cast<int32_t>(r.get(4));
        p.profile = static_cast<int32_t>(r.get(2));
        p.sample_rate_index = static_cast<int32_t>(r.get(4));
        read_count(r, p.front_elements, 4);
        read_count(r, p.side_elements, 4);
        read_count(r, p.back_elements, 4);
        read_count(r, p.lfe_elements, 2);
        read_count(r, p.data_elements, 3);
        read_count(r, p.cc_elements, 4);
        MixdownEntry *mix[3] = {&p.mono_mixdown, &p.stereo_mixdown, &p.matrix_mixdown};
        for (int m = 0; m < 3; ++m) {
            mix[m]->present = static_cast<int32_t>(r.get(1));
            if (mix[m]->present) {
                mix[m]->value = static_cast<int32_t>(r.get(m == 2 ? 2 : 4));
                if (m == 2)
                    mix[m]->pseudo_surround = static_cast<int32_t>(r.get(1));
            }
        }
        ElementList *lists[6] = {&p.front_elements, &p.side_elements, &p.back_elements,
                                 &p.lfe_elements, &p.data_elements, &p.cc_elements};
        for (int l = 0; l < 6; ++l) {
            // Front, side, back and coupling entries have a flag bit before the tag; LFE and data
            // entries are a tag alone.
            bool flag = l == 0 || l == 1 || l == 2 || l == 5;
            for (int32_t i = 0; i < lists[l]->count && i < AACD_MAX_ELEMENTS; ++i) {
                lists[l]->flag[i] = flag ? static_cast<int32_t>(r.get(1)) : 0;
                lists[l]->tag[i] = static_cast<int32_t>(r.get(4));
            }
        }
        r.bit = (r.bit + 7) & ~size_t(7);  // byte alignment inside the PCE
        r.bit += 8 * r.get(8);             // comment field
    }
    r.bit = (r.bit + 7) & ~size_t(7);
    BlockParams &bp = inst.params;
    bp.pce_count = static_cast<int32_t>(count);
    bp.pce_list = inst.pces.data();
    bp.stream_flag = static_cast<int32_t>(vbr);
    bp.protection_absent = 0;
    inst.config.adts_header_flag = 0;

    Decoded out;
    size_t off = r.bit / 8;
    while (off < file.size()) {
        size_t left = file.size() - off;
        uint32_t length = static_cast<uint32_t>(left < staged ? left : staged);
        call_core(inst, out, file.data() + off, length, off);
        uint32_t used = out.frames.back().info.bits_consumed / 8;
        // Without progress the same bytes would be handed over for ever.
        if (used == 0)
            break;
        off += used;
    }
    return out;
}

Decoded decode_raw(Instance &inst, const std::vector<uint8_t> &file,
                   const std::vector<uint32_t> &sizes, int32_t sf_index, int32_t channel_config)
{
    BlockParams &p = inst.params;
    p.pce_count = 0;
    p.sample_rate_index = sf_index;
    p.channel_config = channel_config;
    p.stream_flag = 0;
    p.bitrate = 0;
    p.buffer_fullness = 0;
    p.protection_absent = 1;
    p.crc = 0;
    inst.config.adts_header_flag = 0;
    Decoded out;
    size_t off = 0;
    for (uint32_t size : sizes) {
        if (off + size > file.size())
            break;
        call_core(inst, out, file.data() + off, size, off);
        // Steps by the listed size whatever the core consumed, so a failed frame does not shift
        // those after it.
        off += size;
    }
    return out;
}

Reference run_reference(const std::string &args)
{
    Reference ref;
    static int serial = 0;
    // Process id and serial keep parallel test processes and repeated calls from sharing an output
    // file.
    std::string out = std::string(AACD_TEST_TMP_DIR) + "/ref_" + std::to_string(getpid()) + "_" +
                      std::to_string(serial++) + ".s16";
    // The arguments go to the shell unquoted, so one string can carry options and several paths.
    std::string cmd = std::string(AACD_FAAD_REFERENCE) + " " + args + " " + out + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return ref;
    char line[512] = {0};
    if (std::fgets(line, sizeof(line), p) != nullptr)
        ref.summary = line;
    // pclose waits for the command to end, so the output file is read only after that.
    int status = pclose(p);
    ref.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<uint8_t> bytes = read_file(out);
    std::remove(out.c_str());
    // Samples are little-endian: bytes 00 80 become -32768. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        ref.pcm.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return ref;
}

}  // namespace harness
