// SPDX-License-Identifier: GPL-2.0-or-later
#include "sbr_probe.h"

#include "aacd_host_loop.h"

namespace {

constexpr uint32_t kIdFil = 6, kIdEnd = 7, kIdLfe = 3;
constexpr uint32_t kExtSbrData = 13, kExtSbrDataCrc = 14;

// Bit reads at any position of a block; past its end reads 0.
struct BlockBits {
    const uint8_t *p;
    size_t n;
    uint32_t at(size_t pos, unsigned count) const
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i, ++pos)
            v = v << 1 | (pos / 8 < n ? (p[pos / 8] >> (7 - pos % 8)) & 1u : 0u);
        return v;
    }
};

// A fill element with SBR data starting at bit s, whose end falls where
// the block ends or an LFE element starts.
bool sbr_fill_at(const BlockBits &b, size_t s)
{
    const size_t bits = b.n * 8;
    if (b.at(s, 3) != kIdFil)
        return false;
    size_t q = s + 7;
    uint32_t count = b.at(s + 3, 4);
    if (count == 15) {
        count += b.at(q, 8) - 1;
        q += 8;
    }
    if (count < 2)
        return false;
    const uint32_t type = b.at(q, 4);
    if (type != kExtSbrData && type != kExtSbrDataCrc)
        return false;
    size_t h = q + 4 + (type == kExtSbrDataCrc ? 10 : 0);
    if (b.at(h, 1) == 1 && b.at(h + 1 + 12, 2) != 0) // an SBR header's reserved bits
        return false;
    const size_t end = q + size_t(count) * 8;
    if (end + 3 > bits)
        return false;
    const uint32_t next = b.at(end, 3);
    if (next == kIdEnd)
        return bits - (end + 3) < 8 && b.at(end + 3, static_cast<unsigned>(bits - (end + 3))) == 0;
    // An LFE element (instance 0): gain, then a long window without prediction.
    return next == kIdLfe && b.at(end + 3, 4) == 0 && b.at(end + 15, 3) == 0 && b.at(end + 25, 1) == 0;
}

} // namespace

void sbr_probe_block(SbrProbe *p, const uint8_t *block, size_t n)
{
    if (p->blocks >= kSbrProbeBlocks || n < 4)
        return;
    ++p->blocks;
    const BlockBits b{block, n};
    for (size_t s = 0; s + 16 <= n * 8; ++s) {
        if (sbr_fill_at(b, s)) {
            ++p->with_sbr;
            return;
        }
    }
}

void sbr_probe_adts_frame(SbrProbe *p, const uint8_t *frame, size_t n)
{
    if (n < 7)
        return;
    const size_t header = (frame[1] & 1) ? 7 : 9;
    if (n > header && (frame[6] & 3) == 0) // one raw data block
        sbr_probe_block(p, frame + header, n - header);
}

void sbr_probe_packet(SbrProbe *p, const uint8_t *data, size_t n)
{
    if (aacd_host_adts_sync(data, n))
        sbr_probe_adts_frame(p, data, n);
    else
        sbr_probe_block(p, data, n);
}

bool sbr_probe_found(const SbrProbe &p)
{
    return p.blocks >= 4 && p.with_sbr * 2 > p.blocks;
}
