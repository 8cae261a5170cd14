// SPDX-License-Identifier: GPL-2.0-or-later
#include "pcm_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Writes 16-bit PCM, bare or as WAV, to a file or standard output; with an empty path samples are
// accepted and dropped. pcm_writer_init opens the output at once, but the header waits for the
// first samples, so pcm_writer_set_format must come before pcm_writer_write. When the rate or
// channel count changes in a WAV file, the current part is closed and the next write opens a
// numbered one. Closing a part that can seek rewrites its header with the true sizes, so
// pcm_writer_finish has to end every run.
void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Copies exactly four characters without a terminator; t must hold at least that many.
void put_tag(std::vector<uint8_t> &b, const char *t)
{
    b.insert(b.end(), t, t + 4);
}

bool little_endian_host()
{
    // The lowest-addressed byte of the value 1 is 1 only where the low byte comes first.
    const uint16_t one = 1;
    uint8_t b;
    memcpy(&b, &one, 1);
    return b == 1;
}

// NAME.wav -> NAME.N.wav; NAME -> NAME.N
std::string part_path(const std::string &path, int part)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    std::string n = "." + std::to_string(part);
    // A dot before the last slash belongs to a directory: part 2 of "out.d/a" is "out.d/a.2", and
    // of "out.d/a.wav" it is "out.d/a.2.wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + n;
    return path.substr(0, dot) + n + path.substr(dot);
}

void put64(std::vector<uint8_t> &b, uint64_t v)
{
    put32(b, static_cast<uint32_t>(v));
    put32(b, static_cast<uint32_t>(v >> 32));
}

// Device and inode together identify a file, so another name or a link to the input is recognised
// too. An unknown identity matches nothing.
bool same_file(const FileIdentity &a, const struct stat &st)
{
    return a.known && a.dev == static_cast<uint64_t>(st.st_dev) && a.ino == static_cast<uint64_t>(st.st_ino);
}

// Opens the current part for writing; nothing is written yet. A zero-byte
// write asks the file whether it takes data at all (a read-only file of
// /proc opens but refuses every write).
bool open_part(PcmWriter *w, bool *same_as_input, std::string *err)
{
    struct stat st;
    if (w->to_stdout) {
        if (fstat(w->stdout_fd, &st) == 0 && S_ISREG(st.st_mode) && same_file(w->input, st)) {
            *same_as_input = true;
            *err = "standard output is the input file; not overwriting it";
            return false;
        }
        // The descriptor now goes to the FILE, whose fclose closes it. The mark keeps
        // pcm_writer_finish from closing it again and pcm_writer_write from opening it twice.
        w->stdout_used = true;
        w->file = fdopen(w->stdout_fd, "wb");
        if (w->file == nullptr) {
            *err = std::string("standard output: ") + strerror(errno);
            return false;
        }
    } else {
        std::string p = w->part == 1 ? w->path : part_path(w->path, w->part);
        // Must come before fopen, which creates a missing file and truncates an existing one, the
        // input included.
        const bool existed = stat(p.c_str(), &st) == 0;
        if (existed && same_file(w->input, st)) {
            *same_as_input = true;
            *err = p + " is the input file; not overwriting it";
            return false;
        }
        w->file = fopen(p.c_str(), "wb");
        if (w->file == nullptr) {
            *err = p + ": " + strerror(errno);
            return false;
        }
        w->written.push_back(p);
        if (w->part == 1)
            w->created_empty = !existed;
    }
    // Standard output redirected to a regular file counts as seekable as well.
    w->seekable = fstat(fileno(w->file), &st) == 0 && S_ISREG(st.st_mode);
    w->data_bytes = 0;
    w->header_written = false;
    if (write(fileno(w->file), "", 0) < 0) {
        *err = (w->to_stdout ? std::string("standard output") : w->written.back()) + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool write_header(PcmWriter *w, std::string *err)
{
    // Set for bare PCM too, where it only means that output has begun; pcm_writer_set_format reads
    // it that way.
    w->header_written = true;
    if (w->kind != OutputKind::Wav)
        return true;
    // Sizes are unknown until the end; a file that cannot be rewound
    // keeps the "unknown length" sizes that streaming readers accept.
    w->reserve_ds64 = w->seekable;
    // A size of 0 is a placeholder that close_part replaces; UINT64_MAX asks for the
    // unknown-length form, which stays.
    std::vector<uint8_t> h = wav_header(w->format, w->seekable ? 0 : UINT64_MAX, w->reserve_ds64);
    if (fwrite(h.data(), 1, h.size(), w->file) != h.size()) {
        *err = std::string("writing the WAV header: ") + strerror(errno);
        return false;
    }
    return true;
}

bool close_part(PcmWriter *w, std::string *err)
{
    // No open file is normal, for instance after a format change that no samples followed.
    if (w->file == nullptr)
        return true;
    bool ok = true;
    if (w->kind == OutputKind::Wav && w->seekable && w->started && !w->header_written)
        ok = write_header(w, err); // a format but no samples: an empty WAV
    if (ok && w->kind == OutputKind::Wav && w->seekable && w->header_written) {
        // The same format and ds64 choice give a header of the same length, so it covers the first
        // one exactly and leaves the samples alone.
        std::vector<uint8_t> h = wav_header(w->format, w->data_bytes, w->reserve_ds64);
        if (fflush(w->file) != 0 || fseek(w->file, 0, SEEK_SET) != 0 ||
            fwrite(h.data(), 1, h.size(), w->file) != h.size()) {
            *err = std::string("completing the WAV header: ") + strerror(errno);
            ok = false;
        }
    }
    // Buffered data may fail to reach the file only here. An earlier error keeps its message.
    if (fclose(w->file) != 0 && ok) {
        *err = std::string("closing the output: ") + strerror(errno);
        ok = false;
    }
    w->file = nullptr;
    return ok;
}

} // namespace

std::vector<uint8_t> wav_header(const PcmFormat &f, uint64_t data_bytes, bool reserve_ds64)
{
    const bool extensible = f.channels > 2;
    const uint32_t block_align = f.channels * 2;
    const uint32_t fmt_size = extensible ? 40 : 16;
    const uint32_t ds64_size = 28; // RIFF size, data size, sample count (64 bits each), table length
    // Stereo takes 12 + 8 + 16 + 8 = 44 bytes, or 80 with the 36 bytes of the reserved chunk.
    const uint64_t header_size = 12 + (reserve_ds64 ? 8 + ds64_size : 0) + 8 + fmt_size + 8;
    const bool unknown = data_bytes == UINT64_MAX;
    // The RIFF size leaves out the first 8 bytes of the file, hence the subtraction.
    const bool fits = !unknown && data_bytes + header_size - 8 <= 0xFFFFFFFFull;
    const bool rf64 = reserve_ds64 && !unknown && !fits;
    // Sizes beyond 32 bits (or unknown) are written as 0xFFFFFFFF; RF64
    // states the true ones in ds64.
    const uint32_t data32 = fits ? static_cast<uint32_t>(data_bytes) : 0xFFFFFFFFu;
    const uint32_t riff32 = fits ? static_cast<uint32_t>(data_bytes + header_size - 8) : 0xFFFFFFFFu;
    std::vector<uint8_t> b;
    put_tag(b, rf64 ? "RF64" : "RIFF");
    put32(b, riff32);
    put_tag(b, "WAVE");
    if (reserve_ds64) {
        // Readers skip a JUNK chunk. It holds the place so that a file grown past 32-bit sizes can
        // turn it into ds64 without moving the samples.
        put_tag(b, rf64 ? "ds64" : "JUNK");
        put32(b, ds64_size);
        put64(b, rf64 ? data_bytes + header_size - 8 : 0);
        put64(b, rf64 ? data_bytes : 0);
        // The sample count is per channel; the test avoids dividing by zero when there are no
        // channels.
        put64(b, rf64 && block_align > 0 ? data_bytes / block_align : 0);
        put32(b, 0);
    }
    put_tag(b, "fmt ");
    put32(b, fmt_size);
    put16(b, extensible ? 0xFFFE : 1);
    put16(b, f.channels);
    put32(b, f.sample_rate);
    put32(b, f.sample_rate * block_align);
    put16(b, block_align);
    put16(b, 16);
    if (extensible) {
        put16(b, 22);          // extension size
        put16(b, 16);          // valid bits per sample
        put32(b, f.channel_mask);
        // KSDATAFORMAT_SUBTYPE_PCM 00000001-0000-0010-8000-00aa00389b71
        static const uint8_t pcm_guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        b.insert(b.end(), pcm_guid, pcm_guid + 16);
    }
    put_tag(b, "data");
    put32(b, data32);
    return b;
}

bool pcm_writer_init(PcmWriter *w, const std::string &path, OutputKind kind, const FileIdentity &input,
                     bool *same_as_input, std::string *err)
{
    *same_as_input = false;
    w->path = path;
    w->kind = kind;
    w->input = input;
    w->to_stdout = path == "-";
    if (path.empty())
        return true;
    if (w->to_stdout) {
        // Text still buffered in stdout has to go out before PCM takes the same descriptor.
        fflush(stdout);
        // With a duplicate, closing the output leaves descriptor 1 open.
        w->stdout_fd = dup(STDOUT_FILENO);
        if (w->stdout_fd < 0) {
            *err = std::string("setting standard output aside: ") + strerror(errno);
            return false;
        }
    }
    return open_part(w, same_as_input, err);
}

bool pcm_writer_set_format(PcmWriter *w, const PcmFormat &f, std::string *err)
{
    if (!w->started || w->file == nullptr || !w->header_written) {
        // Nothing written at the previous format: the file opens with the
        // first PCM, at the format then current.
        w->format = f;
        w->started = true;
        return true;
    }
    const bool same_shape = f.sample_rate == w->format.sample_rate && f.channels == w->format.channels;
    if (same_shape || w->path.empty())
        return true; // a layout change alone keeps the file; the mask stays that of its header
    // Bare PCM has no header to contradict, so the new samples follow in the same file.
    if (w->kind == OutputKind::S16le) {
        w->format = f;
        return true;
    }
    if (w->to_stdout) {
        *err = "the stream changes to " + std::to_string(f.sample_rate) + " Hz, " + std::to_string(f.channels) +
               " channels in mid-stream; a WAV on standard output cannot follow (write to a file, which is "
               "split, or use -f s16le)";
        return false;
    }
    // Closing rewrites the header from w->format, so the old format must stay in place until this
    // is done.
    if (!close_part(w, err))
        return false;
    w->format = f;
    ++w->part;
    return true;
}

// count is in single 16-bit samples, not frames. opened receives a name only when this call starts
// a second or later part.
bool pcm_writer_write(PcmWriter *w, const int16_t *samples, size_t count, std::string *opened, std::string *err)
{
    opened->clear();
    if (w->path.empty() || count == 0)
        return true;
    if (!w->started) {
        *err = "PCM before any format";
        return false;
    }
    if (w->file == nullptr) {
        if (w->to_stdout && w->stdout_used) {
            *err = "standard output was already closed";
            return false;
        }
        bool same = false;
        if (!open_part(w, &same, err))
            return false;
        if (w->part > 1)
            *opened = w->written.back();
    }
    if (!w->header_written && !write_header(w, err))
        return false;
    size_t done;
    if (little_endian_host()) {
        done = fwrite(samples, 2, count, w->file);
    } else {
        std::vector<uint8_t> b(count * 2);
        for (size_t i = 0; i < count; ++i) {
            // Unsigned, so the shift works on the plain bit pattern: -2 becomes 0xFFFE and is
            // stored as FE FF.
            uint16_t v = static_cast<uint16_t>(samples[i]);
            b[2 * i] = v & 0xFF;
            b[2 * i + 1] = v >> 8;
        }
        done = fwrite(b.data(), 2, count, w->file);
    }
    if (done != count) {
        *err = std::string("writing PCM: ") + strerror(errno);
        return false;
    }
    // Counted only after a complete write, so the final header leaves out a block that failed.
    w->data_bytes += count * 2;
    return true;
}

bool pcm_writer_finish(PcmWriter *w, std::string *err)
{
    const bool nothing = w->part == 1 && !w->started;
    bool ok = close_part(w, err);
    // Without any format the file stayed empty. It is removed only if this run created it; one
    // that existed before is kept.
    if (nothing && w->created_empty && !w->written.empty()) {
        unlink(w->written.front().c_str());
        w->written.clear();
    }
    if (w->stdout_fd >= 0 && !w->stdout_used)
        close(w->stdout_fd); // never handed to a FILE
    w->stdout_fd = -1;
    return ok;
}
