// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line options of aacdec: one plain record, filled by parse_options.
#ifndef AACDEC_OPTIONS_H
#define AACDEC_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

enum class InputFormat { Auto, Adts, Adif, Raw, Container };
enum class OutputKind { Wav, S16le };
enum class ChannelOrder { Wav, Native };
enum class ChunkMode { Reads, Fixed, Random };

struct Options {
    std::string input;              // path, or "-" for standard input
    std::string output;             // path, "-" for standard output, empty: decode only
    OutputKind output_kind = OutputKind::Wav;
    bool output_kind_given = false;
    ChannelOrder order = ChannelOrder::Wav;
    InputFormat format = InputFormat::Auto;
    bool format_given = false;      // --format on the command line
    bool framed = false;
    std::vector<uint8_t> asc;       // AudioSpecificConfig for raw frames
    uint32_t rate = 0;              // 0: not given
    uint32_t channels = 0;          // 0: not given
    ChunkMode chunk_mode = ChunkMode::Reads;
    uint32_t chunk_size = 0;        // ChunkMode::Fixed
    uint64_t chunk_seed = 0;        // ChunkMode::Random
    bool chunk_seed_given = false;
    int track = -1;                 // container stream index; -1: first AAC track
    // Trim to what the stream presents: an MP4's edit list (else iTunSMPB)
    // and FAAC's encoder delay. --no-gapless keeps every decoded sample.
    bool gapless = true;
    bool gapless_given = false;     // --gapless on the command line
    bool downmix_stereo = false;    // --downmix stereo
    bool strict = false;
    bool library_buffers = false;   // pass no output buffer: the library obtains one per frame
    std::string library;            // --library PATH
    bool verbose = false;
    bool quiet = false;
    bool progress = true;           // --no-progress turns the terminal progress line off
    double progress_after = 1.0;    // --progress-after: seconds of decoding before the line shows
    bool info = false;              // --info: describe the stream, write no audio
    bool help = false;
    bool version = false;
};

// Fills opts from argv. On a bad option returns false with a message in err.
bool parse_options(int argc, char **argv, Options *opts, std::string *err);

// The --help text.
void print_usage(const char *prog);

#endif
