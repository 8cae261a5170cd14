// SPDX-License-Identifier: GPL-2.0-or-later
// Tags in bare AAC streams: an ID3v2 tag in front (or between two joined
// streams, or appended), APEv2 and ID3v1 tags (and Lyrics3) at the end, as
// tag editors write them. They are no audio: aacdec takes them out of the
// bytes it hands the library, so that a tag is neither a failed frame nor
// part of one. The filter works on a stream cut anywhere and holds a tag
// header's worth of bytes, and at most 64 KiB of bytes between two frames,
// whatever size a tag claims.
//
// Where a tag may start: at the very front; in an ADTS stream, where a frame
// ends or in bytes between frames (an APEv2 footer takes the bytes held in
// front of it as its items when its size says so); and, for a regular file,
// the tags that end the file, found from its tail before decoding (which
// also finds tags behind a cut last frame).
#ifndef AACDEC_TAG_SKIP_H
#define AACDEC_TAG_SKIP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input.h"

struct TagSkip {
    bool adts = false;            // walk ADTS frames: tags may follow any frame
    uint64_t tail_start = UINT64_MAX; // the end-of-file tags begin here (regular files)
    uint64_t pos = 0;             // stream bytes seen
    uint64_t frame_left = 0;      // bytes of the current frame still to pass
    uint64_t tag_left = 0;        // bytes of the current tag still to drop
    bool frames_seen = false;     // a frame header has been passed
    std::vector<uint8_t> hold;    // bytes not yet told apart (at most a header's worth)
    std::vector<uint8_t> junk;    // bytes between frames, held until what follows tells
    uint64_t junk_run = 0;        // bytes of the current run between frames (held or not)
    std::vector<uint8_t> out;     // bytes that pass, not yet handed out
    uint64_t passed = 0;          // bytes that passed, in all
    // Where bytes were dropped: (bytes passed before, bytes dropped), for
    // telling input positions from those of the bytes handed on.
    std::vector<std::pair<uint64_t, uint64_t>> drops;
    size_t out_at = 0;
    bool eof = false;
    // What was dropped, for the summary and the messages.
    uint64_t tags = 0;
    uint64_t tag_bytes = 0;
    std::string kinds;            // of the tags met in the stream, in order
    std::string tail_kinds;       // of the end-of-file tags
    std::string last_kind;        // "ID3v2", "APEv2", "ID3v1", "Lyrics3"
    uint64_t last_start = 0;      // where the last tag starts, and ...
    uint64_t last_size = 0;       // ... how long it says it is
    bool ended_in_tag = false;    // the input ended before the tag did
};

// Finds the tags at the end of a regular file (fd, size) and sets
// tail_start. Reads the file's last bytes with pread: the input's own
// position is not touched.
void tag_skip_tail(TagSkip *t, int fd, uint64_t size);

// Reads up to n stream bytes with the tags taken out: like input_read
// (exactly n but at the end) when `full`, like input_read_some otherwise.
// 0 at the end, -1 on a read error.
long tag_skip_read(TagSkip *t, InputFile *in, uint8_t *dst, size_t n, bool full, std::string *err);

// The input position of the byte handed on at `offset` (counted over the
// bytes that passed).
uint64_t tag_skip_input_offset(const TagSkip &t, uint64_t offset);

// The line that says what was dropped, empty when nothing was.
std::string tag_skip_summary(const TagSkip &t);

#endif
