// SPDX-License-Identifier: GPL-2.0-or-later
// Memory per decoder instance as the kernel counts it: private dirty pages
// and proportional set size (/proc/self/smaps_rollup), before and after N
// instances are created and each has decoded the same ADTS file, all kept
// alive until the second reading. The difference divided by N is what one
// more instance costs a process. "library" hands the library the ADTS file
// as it stands; "raw" hands it the same frames without their headers, one
// per buffer, declared as raw frames with the AudioSpecificConfig of the
// first header as codec data (as an MP4 demuxer does); "faad" the same for
// N FAAD2 decoders used directly (NeAACDecOpen, the stand-in core's
// configuration): the decoder's own memory, for comparison.
// The host hands out every block of 64 KiB or more (the core's blocks) as a
// mapping of its own, so that the pages the decoder really touched in them
// can be read from smaps as well: "core_dirty_kib_per_instance", the
// decoder's own touched memory inside the library (0 for faad).
// Usage: aacd_bench_memory FILE.aac N [library|raw|faad]
// Prints "instances N private_dirty_kib_per_instance X pss_kib_per_instance Y
// core_dirty_kib_per_instance Z".
#include <neaacdec.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "aacd_host.h"

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kOwnMapping = 64 * 1024;

// The blocks handed out as mappings of their own, so that freeing tells
// them from malloc's (which may be page aligned too).
std::set<const void *> &own_blocks()
{
    static std::set<const void *> blocks;
    return blocks;
}

// Large blocks: a page holding the size, the block, then an inaccessible
// page that keeps the kernel from merging the mapping with its neighbour.
// What glibc does for blocks this large, less the merging.
void *host_malloc(uint64_t n)
{
    if (n < kOwnMapping)
        return std::malloc(n);
    const size_t body = (static_cast<size_t>(n) + kPage - 1) / kPage * kPage;
    void *m = mmap(nullptr, kPage + body + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    uint8_t *base = static_cast<uint8_t *>(m);
    if (mprotect(base + kPage + body, kPage, PROT_NONE) != 0) {
        munmap(m, kPage + body + kPage);
        return nullptr;
    }
    std::memcpy(base, &body, sizeof body);
    own_blocks().insert(base + kPage);
    return base + kPage;
}

void host_free(void *p)
{
    if (p == nullptr)
        return;
    if (own_blocks().erase(p) == 0) {
        std::free(p);
        return;
    }
    uint8_t *base = static_cast<uint8_t *>(p) - kPage;
    size_t body = 0;
    std::memcpy(&body, base, sizeof body);
    munmap(base, kPage + body + kPage);
}
const MemoryOps kOps = {nullptr, host_malloc, host_free, nullptr};

// Private dirty KiB of the blocks this host handed out on its own: their
// mappings less the size page in front of each, which only this host wrote.
long own_mappings_dirty_kib()
{
    FILE *f = std::fopen("/proc/self/smaps", "r");
    if (f == nullptr)
        return -1;
    char line[512];
    bool counting = false;
    long total = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            counting = own_blocks().count(reinterpret_cast<const void *>(lo + kPage)) != 0;
            continue;
        }
        long v = 0;
        if (counting && std::sscanf(line, "Private_Dirty: %ld", &v) == 1)
            total += v - static_cast<long>(kPage / 1024);
    }
    std::fclose(f);
    return total;
}

struct Rollup {
    long private_dirty_kib = 0;
    long pss_kib = 0;
};

Rollup rollup()
{
    Rollup r;
    FILE *f = std::fopen("/proc/self/smaps_rollup", "r");
    if (f == nullptr)
        return r;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long v = 0;
        if (std::sscanf(line, "Private_Dirty: %ld", &v) == 1)
            r.private_dirty_kib = v;
        else if (std::sscanf(line, "Pss: %ld", &v) == 1)
            r.pss_kib = v;
    }
    std::fclose(f);
    return r;
}

// Decodes the whole file in 4096-byte host buffers with the host's output
// buffer, then drains; the instance stays open.
bool decode_all(DecoderInstance *d, const std::vector<uint8_t> &file, uint8_t *pcm)
{
    for (size_t pos = 0; pos < file.size(); pos += 4096) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(4096, file.size() - pos));
        uint32_t off = 0;
        while (off < len) {
            uint8_t *out = pcm;
            uint32_t bytes = 0;
            const uint32_t before = off;
            AACDecFrameDecode(d, file.data() + pos, len, &off, &out, &bytes);
            if (bytes == 0 && off == before)
                return false;
        }
    }
    for (int guard = 0; guard < 1 << 16; ++guard) {
        uint8_t *out = pcm;
        uint32_t bytes = 0, off = 0;
        const StatusCode st = AACDecFrameDecode(d, nullptr, 0, &off, &out, &bytes);
        if (st == STATUS_END_OF_STREAM)
            return true;
    }
    return false;
}

// The frames of an ADTS file without their headers, and the
// AudioSpecificConfig its first header describes.
struct RawFrames {
    std::vector<std::vector<uint8_t>> frames;
    uint8_t asc[2] = {0, 0};
};

bool split_adts(const std::vector<uint8_t> &file, RawFrames *out)
{
    for (size_t i = 0; i + 7 <= file.size();) {
        const uint8_t *h = file.data() + i;
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
            return false;
        const size_t length = ((h[3] & 3u) << 11) | (h[4] << 3) | (h[5] >> 5);
        const size_t header = (h[1] & 1) ? 7 : 9;
        if (length <= header || i + length > file.size())
            break;
        if (out->frames.empty()) {
            const uint32_t object_type = (h[2] >> 6) + 1u;
            const uint32_t sf_index = (h[2] >> 2) & 0xFu;
            const uint32_t channels = ((h[2] & 1u) << 2) | (h[3] >> 6);
            out->asc[0] = static_cast<uint8_t>(object_type << 3 | sf_index >> 1);
            out->asc[1] = static_cast<uint8_t>((sf_index & 1u) << 7 | channels << 3);
        }
        out->frames.emplace_back(h + header, h + length);
        i += length;
    }
    return !out->frames.empty();
}

// Declares raw frames with codec data and decodes them one frame a buffer.
bool decode_raw(DecoderInstance *d, const RawFrames &raw, uint8_t *pcm)
{
    CodecData cd{};
    cd.size = sizeof raw.asc;
    cd.data = raw.asc;
    uint32_t v = STREAM_FORMAT_RAW;
    if (AACDecSetPara(d, PARAM_CODEC_DATA, &cd) != STATUS_OK || AACDecSetPara(d, PARAM_STREAM_FORMAT, &v) != STATUS_OK)
        return false;
    v = 1;
    if (AACDecSetPara(d, PARAM_FRAMED_INPUT, &v) != STATUS_OK)
        return false;
    for (const std::vector<uint8_t> &frame : raw.frames) {
        const uint32_t len = static_cast<uint32_t>(frame.size());
        uint32_t off = 0;
        for (int guard = 0; off < len && guard < 4; ++guard) {
            uint8_t *out = pcm;
            uint32_t bytes = 0;
            AACDecFrameDecode(d, frame.data(), len, &off, &out, &bytes);
        }
        if (off < len)
            return false;
    }
    return true;
}

bool faad_decode_all(NeAACDecHandle h, const std::vector<uint8_t> &file, int16_t *pcm, size_t pcm_bytes)
{
    NeAACDecConfigurationPtr c = NeAACDecGetCurrentConfiguration(h);
    c->defObjectType = LC;
    c->outputFormat = FAAD_FMT_16BIT;
    c->downMatrix = 0;
    c->dontUpSampleImplicitSBR = 1;
    NeAACDecSetConfiguration(h, c);
    unsigned long rate = 0;
    unsigned char channels = 0;
    long pos = NeAACDecInit(h, const_cast<uint8_t *>(file.data()), file.size(), &rate, &channels);
    if (pos < 0)
        return false;
    while (static_cast<size_t>(pos) < file.size()) {
        NeAACDecFrameInfo fi;
        void *buffer = pcm;
        NeAACDecDecode2(h, &fi, const_cast<uint8_t *>(file.data()) + pos, file.size() - pos, &buffer, pcm_bytes);
        if (fi.error != 0 || fi.bytesconsumed == 0)
            return false;
        pos += static_cast<long>(fi.bytesconsumed);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.aac N [library|raw|faad]\n", argv[0]);
        return 2;
    }
    FILE *f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        file.insert(file.end(), chunk, chunk + got);
    std::fclose(f);
    const int n = std::atoi(argv[2]);
    const bool faad = argc > 3 && std::strcmp(argv[3], "faad") == 0;
    const bool raw_mode = argc > 3 && std::strcmp(argv[3], "raw") == 0;
    if (n <= 0)
        return 2;
    RawFrames raw;
    if (raw_mode && !split_adts(file, &raw)) {
        std::fprintf(stderr, "%s: not an ADTS file\n", argv[1]);
        return 2;
    }
    // The one output buffer every instance shares, touched before the first
    // reading so that it is not counted.
    std::vector<uint8_t> pcm(AACD_OUTPUT_BUFFER_SIZE * 2, 1);
    std::vector<DecoderInstance *> decoders;
    std::vector<NeAACDecHandle> handles;
    decoders.reserve(n);
    handles.reserve(n);
    const Rollup before = rollup();
    for (int i = 0; i < n; ++i) {
        bool ok;
        if (faad) {
            handles.push_back(NeAACDecOpen());
            ok = handles.back() != nullptr &&
                 faad_decode_all(handles.back(), file, reinterpret_cast<int16_t *>(pcm.data()), pcm.size());
        } else {
            decoders.push_back(AACDecCreate(&kOps));
            ok = decoders.back() != nullptr &&
                 (raw_mode ? decode_raw(decoders.back(), raw, pcm.data()) : decode_all(decoders.back(), file, pcm.data()));
        }
        if (!ok) {
            std::fprintf(stderr, "instance %d did not decode %s\n", i, argv[1]);
            return 1;
        }
    }
    const Rollup after = rollup();
    const long core_dirty = faad ? 0 : own_mappings_dirty_kib();
    std::printf("instances %d private_dirty_kib_per_instance %.1f pss_kib_per_instance %.1f"
                " core_dirty_kib_per_instance %.1f\n",
                n, static_cast<double>(after.private_dirty_kib - before.private_dirty_kib) / n,
                static_cast<double>(after.pss_kib - before.pss_kib) / n, static_cast<double>(core_dirty) / n);
    for (DecoderInstance *d : decoders)
        AACDecDelete(d);
    for (NeAACDecHandle h : handles)
        NeAACDecClose(h);
    return 0;
}
