// SPDX-License-Identifier: GPL-2.0-or-later
// Writing decoded PCM: WAV (PCM for one or two channels, WAVE_FORMAT_EXTENSIBLE
// with a channel mask above two) or raw signed 16-bit little-endian.
//
// A WAV file holds one format. When the stream's sample rate or channel count
// changes in mid-stream, a WAV going to a file is closed and the PCM goes on
// into a new file, NAME.2.wav, NAME.3.wav, ...; a WAV going to standard
// output cannot be split, so writing stops there with an error. Raw output
// goes on in the one file and the change is reported.
//
// A WAV file that can be rewound reserves room for an RF64 size record
// (a JUNK chunk, as other tools write it): when its data passes 4 GiB the
// header becomes RF64 (EBU Tech 3306) with 64-bit sizes; below that it is
// a plain RIFF WAV.
#ifndef AACDEC_PCM_WRITER_H
#define AACDEC_PCM_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"

struct PcmFormat {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint32_t channel_mask = 0;   // 0: no speaker positions stated
};

// What the output must not be: the input, by device and inode.
struct FileIdentity {
    bool known = false;
    uint64_t dev = 0, ino = 0;
};

struct PcmWriter {
    std::string path;            // as given: a file, "-", or empty (decode only)
    FileIdentity input;          // the input, which no output may overwrite
    OutputKind kind = OutputKind::Wav;
    FILE *file = nullptr;
    bool to_stdout = false;
    bool seekable = false;
    PcmFormat format;            // of the file being written
    bool started = false;        // a format has been set
    uint64_t data_bytes = 0;     // PCM bytes in the current file
    bool header_written = false; // the current file has its header
    bool reserve_ds64 = false;   // the current file's header has room for RF64 sizes
    bool created_empty = false;  // the first file did not exist before: removed when nothing is written
    int part = 1;                // 1 for the first file, 2 for NAME.2.wav ...
    std::vector<std::string> written; // every file made, in order
    int stdout_fd = -1;          // where "-" writes (standard output set aside)
    bool stdout_used = false;    // stdout_fd has been handed to a FILE (closed with it)
};

// Opens the output before anything is decoded, so that an output that
// cannot be written is an error before the work, and refuses an output
// that is the input (whatever path names it). The header follows with
// the first PCM. When the output is "-", the PCM goes to a duplicate of
// standard output.
// *same_as_input tells a refused output apart from an I/O error.
bool pcm_writer_init(PcmWriter *w, const std::string &path, OutputKind kind, const FileIdentity &input,
                     bool *same_as_input, std::string *err);

// Called for every format announced. The file opens with the first PCM
// after it; a change of rate or channel count after PCM has been written
// closes a WAV file so that the next PCM opens NAME.N.wav. Returns false
// with a message when the output cannot follow (a WAV on standard output).
bool pcm_writer_set_format(PcmWriter *w, const PcmFormat &f, std::string *err);

// Appends interleaved samples in host byte order. *opened receives the name
// of a NAME.N.wav file that this write opened, empty otherwise.
bool pcm_writer_write(PcmWriter *w, const int16_t *samples, size_t count, std::string *opened, std::string *err);

// Completes the header (when the file can be rewound) and closes. A first
// file that aacdec created and that received nothing is removed.
bool pcm_writer_finish(PcmWriter *w, std::string *err);

// The WAV header for a format and a data size (UINT64_MAX: unknown, as on
// a pipe). With reserve_ds64 the header has room for RF64's sizes: a JUNK
// chunk while the sizes fit 32 bits, the ds64 chunk and an RF64 header
// once they do not; both are the same length.
std::vector<uint8_t> wav_header(const PcmFormat &f, uint64_t data_bytes, bool reserve_ds64);

#endif
