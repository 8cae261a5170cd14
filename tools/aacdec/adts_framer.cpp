// SPDX-License-Identifier: GPL-2.0-or-later
#include "adts_framer.h"

#include "aacd_host_loop.h"

namespace {

constexpr size_t kReadSize = 65536;

// Bytes without a frame that are handed out before a frame is found.
constexpr size_t kMaxJunk = 65536;

bool fill(AdtsFramer *f, size_t want, std::string *err)
{
    while (!f->eof && f->buf.size() < want) {
        size_t old = f->buf.size();
        f->buf.resize(old + kReadSize);
        long r = tag_skip_read(f->tags, f->in, f->buf.data() + old, kReadSize, false, err);
        if (r < 0)
            return false;
        f->buf.resize(old + static_cast<size_t>(r));
        if (r == 0)
            f->eof = true;
    }
    return true;
}

} // namespace

uint32_t adts_frame_length(const uint8_t *p, size_t n)
{
    const uint32_t len = aacd_host_adts_frame_length(p, n);
    if (len == 0 || ((p[2] >> 2) & 0xF) > 12)
        return 0;
    uint32_t header = (p[1] & 1) ? 7 : 9;
    return len > header ? len : 0;
}

int adts_next_frame(AdtsFramer *f, std::vector<uint8_t> *out, std::string *err)
{
    out->clear();
    if (!fill(f, 16, err))
        return -1;
    if (f->buf.empty())
        return 0;
    size_t pos = 0;
    for (;;) {
        if (pos >= kMaxJunk)
            break; // no frame in sight: the junk goes out alone
        if (!fill(f, pos + 16, err))
            return -1;
        if (pos + 7 > f->buf.size()) {
            pos = f->buf.size(); // no further frame: the rest goes out as it is
            break;
        }
        uint32_t len = adts_frame_length(f->buf.data() + pos, f->buf.size() - pos);
        if (len == 0) {
            ++pos;
            continue;
        }
        if (!fill(f, pos + len + 7, err))
            return -1;
        // A frame counts when the next one follows it (or the input ends
        // with it); otherwise the sync word was a false one.
        size_t end = pos + len;
        if (end > f->buf.size()) {
            pos = f->buf.size(); // truncated last frame: hand it out as it is
            break;
        }
        if (end == f->buf.size() || adts_frame_length(f->buf.data() + end, f->buf.size() - end) > 0 ||
            f->buf.size() - end < 7) {
            pos = end;
            break;
        }
        ++pos;
    }
    out->assign(f->buf.begin(), f->buf.begin() + pos);
    f->buf.erase(f->buf.begin(), f->buf.begin() + pos);
    return out->empty() ? 0 : 1;
}
