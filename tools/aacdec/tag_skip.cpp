// SPDX-License-Identifier: GPL-2.0-or-later
#include "tag_skip.h"

#include <unistd.h>

#include <cstring>

#include "adts_framer.h"
#include "dec/id3v2.h"

namespace {

constexpr size_t kApeSize = 32;      // an APEv2 header or footer
constexpr size_t kId3v1Size = 128;
constexpr uint32_t kApeIsHeader = 1u << 29;
constexpr uint32_t kApeHasHeader = 1u << 31;
// Bytes between frames held back in case an APEv2 footer follows them.
constexpr uint64_t kJunkHold = 65536;

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool starts(const uint8_t *p, size_t n, const char *magic)
{
    const size_t m = strlen(magic);
    return n >= m && memcmp(p, magic, m) == 0;
}

// The n bytes at p could still grow into `magic` (they are a prefix of it).
bool could_start(const uint8_t *p, size_t n, const char *magic)
{
    const size_t m = strlen(magic);
    return n < m && memcmp(p, magic, n) == 0;
}

// An ID3v2 header as tag writers make it: version 2 to 4, a seven-bit size.
bool id3_plausible(const uint8_t *p)
{
    return p[3] >= 2 && p[3] <= 4 && p[4] != 0xFF && ((p[6] | p[7] | p[8] | p[9]) & 0x80) == 0;
}

// The whole tag from its header: the size the library skips by, plus the
// footer that version 4 may announce.
uint64_t id3_whole_length(const uint8_t *p)
{
    return uint64_t(id3_tag_length(p)) + (p[3] == 4 && (p[5] & 0x10) ? AACD_ID3_HEADER_SIZE : 0);
}

enum class What { NeedMore, Tag, Frame, Pass };

struct Verdict {
    What what = What::Pass;
    uint64_t length = 1;
    const char *kind = nullptr;
    uint64_t items = 0;           // an APEv2 footer: the item bytes in front of it
};

Verdict need_more() { return Verdict{What::NeedMore, 0, nullptr}; }
Verdict tag(uint64_t length, const char *kind) { return Verdict{What::Tag, length, kind}; }

// What starts at p (n bytes available; `final`: no more follow).
Verdict classify(const TagSkip *t, bool front, const uint8_t *p, size_t n, bool final)
{
    if (n == 0)
        return final ? Verdict{What::Pass, 0, nullptr} : need_more();
    const bool walk = t->adts; // frames are looked for from the first byte on
    if (walk && p[0] == 0xFF) {
        // A frame header's first byte begins none of the tags: straight to
        // the header (every frame of a stream comes here).
        if (n < 7 && !final)
            return need_more();
        const uint32_t len = adts_frame_length(p, n);
        return len > 0 ? Verdict{What::Frame, len, nullptr} : Verdict{};
    }
    // Only a header that tag writers could have made is taken for a tag;
    // any other "ID3" goes on to the library, which has its own rule for
    // a stream's first bytes.
    if (front || walk) {
        if (could_start(p, n, "ID3"))
            return final ? Verdict{} : need_more();
        if (starts(p, n, "ID3")) {
            if (n < AACD_ID3_HEADER_SIZE)
                return final ? Verdict{} : need_more();
            if (id3_plausible(p))
                return tag(id3_whole_length(p), "ID3v2");
        }
    }
    if (!walk)
        return Verdict{What::Pass, front ? 1 : n, nullptr}; // past the front: all of it
    if (t->frames_seen && (could_start(p, n, "APETAGEX") || could_start(p, n, "TAG")))
        return final ? Verdict{} : need_more();
    if (starts(p, n, "APETAGEX") && t->frames_seen) {
        if (n < kApeSize)
            return final ? Verdict{} : need_more();
        const uint32_t version = le32(p + 8), size = le32(p + 12), flags = le32(p + 20);
        if (version == 1000 || version == 2000) {
            if (flags & kApeIsHeader)
                return tag(kApeSize + uint64_t(size), "APEv2");
            Verdict v = tag(kApeSize, "APEv2");
            v.items = size >= kApeSize ? size - kApeSize : 0;
            return v;
        }
    }
    if (starts(p, n, "TAG") && t->frames_seen) {
        // ID3v1 is 128 bytes with nothing to check in them: it counts when
        // the stream ends right after it or a frame follows.
        if (n < kId3v1Size + 7 && !final)
            return need_more();
        if ((final && n == kId3v1Size) ||
            (n > kId3v1Size && adts_frame_length(p + kId3v1Size, n - kId3v1Size) > 0))
            return tag(kId3v1Size, "ID3v1");
    }
    if (n < 7 && p[0] == 0xFF && !final)
        return need_more();
    const uint32_t len = adts_frame_length(p, n);
    if (len > 0)
        return Verdict{What::Frame, len, nullptr};
    return Verdict{};
}

void note_tag(TagSkip *t, const char *kind, uint64_t start, uint64_t size)
{
    ++t->tags;
    t->kinds += (t->kinds.empty() ? "" : ", ") + std::string(kind);
    t->last_kind = kind;
    t->last_start = start;
    t->last_size = size;
}

void pass(TagSkip *t, const uint8_t *p, size_t n)
{
    t->out.insert(t->out.end(), p, p + n);
    t->passed += n;
}

void drop(TagSkip *t, uint64_t n)
{
    t->tag_bytes += n;
    if (!t->drops.empty() && t->drops.back().first == t->passed)
        t->drops.back().second += n;
    else if (t->drops.size() < 4096) // past that (a stream of tags), positions run early
        t->drops.emplace_back(t->passed, n);
}

// Held bytes between frames go on to the library after all.
void flush_junk(TagSkip *t)
{
    pass(t, t->junk.data(), t->junk.size());
    t->junk.clear();
    t->junk_run = 0;
}

// A tag begins at the position: its bytes are dropped as they come.
void begin_tag(TagSkip *t, const Verdict &v)
{
    const uint64_t junk = t->junk.size();
    if (v.items > 0 && v.items == junk) {
        // A footer whose items were the bytes held: one tag.
        t->junk.clear();
        t->junk_run = 0;
        drop(t, junk);
        note_tag(t, v.kind, t->pos - junk, v.length + junk);
    } else {
        flush_junk(t);
        note_tag(t, v.kind, t->pos, v.length);
    }
    t->tag_left = v.length;
}

// Bytes that are neither tag nor frame.
void take_junk(TagSkip *t, const uint8_t *p, size_t take)
{
    if (t->adts && t->frames_seen && t->junk_run < kJunkHold) {
        // Bytes between frames are held back (up to a limit): an APEv2
        // footer may follow and make them its items.
        t->junk.insert(t->junk.end(), p, p + take);
        t->junk_run += take;
    } else {
        // Too long a run to be the items of a footer: it all goes on.
        const uint64_t run = t->junk_run + take;
        flush_junk(t);
        t->junk_run = run;
        pass(t, p, take);
    }
}

// At a position inside neither a tag nor a frame: what starts there.
// Returns the bytes taken as junk; 0 with *more false when the bytes do not
// tell yet, 0 with *more true when a tag or a frame begins.
size_t take_next(TagSkip *t, const uint8_t *p, size_t avail, bool final, bool *more)
{
    *more = false;
    const bool front = !t->frames_seen && t->pos == t->tag_bytes; // nothing but tags so far
    const Verdict v = classify(t, front, p, avail, final);
    if (v.what == What::NeedMore)
        return 0;
    if (v.what == What::Tag) {
        begin_tag(t, v);
        *more = true;
        return 0;
    }
    if (v.what == What::Frame) {
        flush_junk(t);
        t->frames_seen = true;
        t->frame_left = v.length;
        *more = true;
        return 0;
    }
    const size_t take = v.length < avail ? static_cast<size_t>(v.length) : avail;
    if (take != 0)
        take_junk(t, p, take);
    return take;
}

// Runs the held bytes through; with `final` nothing is held back.
void filter(TagSkip *t, bool final)
{
    std::vector<uint8_t> &h = t->hold;
    size_t i = 0;
    while (i < h.size()) {
        size_t avail = h.size() - i;
        if (t->pos >= t->tail_start) {
            flush_junk(t);
            drop(t, avail); // the tags that end the file
            t->pos += avail;
            i += avail;
            break;
        }
        bool at_tail = false;
        if (t->tail_start - t->pos <= avail) {
            avail = static_cast<size_t>(t->tail_start - t->pos);
            at_tail = true;
        }
        size_t take = 0;
        if (t->tag_left > 0) {
            take = t->tag_left < avail ? static_cast<size_t>(t->tag_left) : avail;
            t->tag_left -= take;
            drop(t, take);
        } else if (t->frame_left > 0) {
            take = t->frame_left < avail ? static_cast<size_t>(t->frame_left) : avail;
            t->frame_left -= take;
            pass(t, h.data() + i, take);
        } else {
            bool more = false;
            take = take_next(t, h.data() + i, avail, final || at_tail, &more);
            if (more)
                continue;
            if (take == 0)
                break;
        }
        t->pos += take;
        i += take;
    }
    h.erase(h.begin(), h.begin() + static_cast<long>(i));
    if (final) {
        flush_junk(t);
        if (t->tag_left > 0)
            t->ended_in_tag = true;
    }
}

// Moves passing bytes to dst.
size_t hand_out(TagSkip *t, uint8_t *dst, size_t n)
{
    const size_t have = t->out.size() - t->out_at;
    const size_t k = n < have ? n : have;
    if (k == 0)
        return 0; // nothing to copy from (an empty vector's data() may be null)
    memcpy(dst, t->out.data() + t->out_at, k);
    t->out_at += k;
    if (t->out_at == t->out.size()) {
        t->out.clear();
        t->out_at = 0;
    }
    return k;
}

} // namespace

void tag_skip_tail(TagSkip *t, int fd, uint64_t size)
{
    uint64_t end = size;
    std::string kinds; // from the last one back
    auto found = [&](const char *kind, uint64_t whole) {
        end -= whole;
        kinds = kinds.empty() ? std::string(kind) : std::string(kind) + ", " + kinds;
        ++t->tags;
    };
    uint8_t b[kId3v1Size];
    auto at = [&](size_t n, uint64_t from) {
        return from <= end && end - from >= n && pread(fd, b, n, static_cast<off_t>(from)) == static_cast<ssize_t>(n);
    };
    for (int guard = 0; guard < 8 && end > 0; ++guard) {
        if (end >= kId3v1Size && at(kId3v1Size, end - kId3v1Size) && starts(b, 3, "TAG")) {
            found("ID3v1", kId3v1Size);
            continue;
        }
        if (end >= kApeSize && at(kApeSize, end - kApeSize) && starts(b, kApeSize, "APETAGEX")) {
            const uint32_t version = le32(b + 8), tag_size = le32(b + 12), flags = le32(b + 20);
            const uint64_t whole = uint64_t(tag_size) + ((flags & kApeHasHeader) ? kApeSize : 0);
            if ((version == 1000 || version == 2000) && !(flags & kApeIsHeader) && tag_size >= kApeSize &&
                whole <= end) {
                found("APEv2", whole);
                continue;
            }
        }
        if (end >= AACD_ID3_HEADER_SIZE && at(AACD_ID3_HEADER_SIZE, end - AACD_ID3_HEADER_SIZE) &&
            starts(b, 3, "3DI") && id3_plausible(b)) {
            const uint64_t whole = id3_tag_length(b) + AACD_ID3_HEADER_SIZE;
            if (whole <= end) {
                found("ID3v2", whole);
                continue;
            }
        }
        // Lyrics3 v2: its size in six digits, then "LYRICS200".
        if (end >= 15 && at(15, end - 15) && memcmp(b + 6, "LYRICS200", 9) == 0) {
            uint64_t len = 0;
            bool digits = true;
            for (int k = 0; k < 6; ++k) {
                digits = digits && b[k] >= '0' && b[k] <= '9';
                len = len * 10 + uint64_t(b[k] - '0');
            }
            if (digits && len + 15 <= end) {
                found("Lyrics3", len + 15);
                continue;
            }
        }
        break;
    }
    if (end < size) {
        t->tail_start = end;
        t->tail_kinds = kinds;
    }
}

namespace {

// The usual case, nothing held back or waiting and no tag being dropped:
// the r bytes just read into p are walked where they are, and whole ADTS
// frames stay in place. Returns how many passed; from the first byte that
// is not a frame's (a tag, bytes between frames, a header not yet whole,
// the end-of-file tags near) the filter takes over with the same state.
// Nothing passes that the filter would not have passed.
size_t pass_in_place(TagSkip *t, const uint8_t *p, size_t r)
{
    size_t i = 0;
    while (i < r) {
        const size_t avail = r - i;
        if (t->pos >= t->tail_start || t->tail_start - t->pos <= avail)
            break;
        if (t->frame_left == 0) {
            const bool front = !t->frames_seen && t->pos == t->tag_bytes;
            const Verdict v = classify(t, front, p + i, avail, false);
            if (v.what != What::Frame)
                break;
            t->junk_run = 0;  // as flush_junk leaves it (nothing is held)
            t->frames_seen = true;
            t->frame_left = v.length;
        }
        // The frame (or what of it this read holds) passes at once.
        const size_t take = t->frame_left < avail ? static_cast<size_t>(t->frame_left) : avail;
        t->frame_left -= take;
        t->passed += take;  // as pass() counts them
        t->pos += take;
        i += take;
    }
    return i;
}

} // namespace

long tag_skip_read(TagSkip *t, InputFile *in, uint8_t *dst, size_t n, bool full, std::string *err)
{
    size_t got = 0;
    std::vector<uint8_t> raw;
    while (got < n) {
        got += hand_out(t, dst + got, n - got);
        if (got == n || (got > 0 && !full) || t->eof)
            break;
        const size_t held = t->hold.size();
        if (held < n - got && t->out.empty() && t->junk.empty() && t->tag_left == 0) {
            // Read straight into dst: the bytes that pass are not copied.
            // What the filter holds (the start of a header a read cut) goes
            // in front, so that a cut header does not send every later read
            // through the filter's buffers.
            uint8_t *at = dst + got;
            if (held != 0)
                memcpy(at, t->hold.data(), held);
            const long r = input_read_some(in, at + held, n - got - held, err);
            if (r < 0)
                return -1;
            if (r == 0) {
                t->eof = true;
                filter(t, true);  // the held bytes are still in hold
                continue;
            }
            const size_t have = held + static_cast<size_t>(r);
            const size_t passed = pass_in_place(t, at, have);
            t->hold.assign(at + passed, at + have);
            got += passed;
            if (!t->hold.empty())
                filter(t, false);
            continue;
        }
        raw.resize(n - got); // the reads the caller asked for, no larger
        const long r = input_read_some(in, raw.data(), raw.size(), err);
        if (r < 0)
            return -1;
        if (r == 0)
            t->eof = true;
        t->hold.insert(t->hold.end(), raw.begin(), raw.begin() + r);
        filter(t, t->eof);
    }
    return static_cast<long>(got);
}

uint64_t tag_skip_input_offset(const TagSkip &t, uint64_t offset)
{
    uint64_t at = offset;
    for (const auto &d : t.drops) {
        if (d.first > offset)
            break;
        at += d.second;
    }
    return at;
}

std::string tag_skip_summary(const TagSkip &t)
{
    if (t.tags == 0)
        return std::string();
    std::string kinds = t.kinds;
    if (!t.tail_kinds.empty())
        kinds += (kinds.empty() ? "" : ", ") + t.tail_kinds;
    return "tags skipped: " + kinds + " (" + std::to_string(t.tag_bytes) + " bytes)";
}
