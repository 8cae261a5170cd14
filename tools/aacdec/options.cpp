// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool parse_u64(const char *s, uint64_t max, uint64_t *out)
{
    if (s == nullptr || *s == '\0' || *s == '-' || *s == '+')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(s, &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    *out = v;
    return true;
}

// A number of seconds such as "0", "1" or "2.5", from 0 to max.
bool parse_seconds(const char *s, double max, double *out)
{
    if (s == nullptr || !((*s >= '0' && *s <= '9') || *s == '.'))
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = strtod(s, &end);
    if (errno != 0 || end == s || *end != '\0' || !(v >= 0 && v <= max))
        return false;
    *out = v;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "1210", "12 10", "0x1210" and "12:10" are all accepted.
bool parse_hex_bytes(const char *s, std::vector<uint8_t> *out)
{
    out->clear();
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    int hi = -1;
    for (; *s; ++s) {
        if (*s == ' ' || *s == ':' || *s == '-')
            continue;
        int d = hex_digit(*s);
        if (d < 0)
            return false;
        if (hi < 0) {
            hi = d;
        } else {
            out->push_back(static_cast<uint8_t>(hi << 4 | d));
            hi = -1;
        }
    }
    return hi < 0 && !out->empty() && out->size() <= 64;
}

bool parse_chunk(const char *s, Options *o)
{
    uint64_t v = 0;
    if (strncmp(s, "random", 6) == 0) {
        o->chunk_mode = ChunkMode::Random;
        if (s[6] == '\0')
            return true;
        if (s[6] != ':' || !parse_u64(s + 7, UINT64_MAX, &v))
            return false;
        o->chunk_seed = v;
        o->chunk_seed_given = true;
        return true;
    }
    if (!parse_u64(s, 0xFFFFFFFFu, &v) || v == 0)
        return false;
    o->chunk_mode = ChunkMode::Fixed;
    o->chunk_size = static_cast<uint32_t>(v);
    return true;
}

} // namespace

void print_usage(const char *prog)
{
    printf(
        "Usage: %s [options] INPUT\n"
        "Decodes AAC (ADTS, ADIF, raw frames, or a container: MP4/M4A, MKV, MPEG-TS, FLV)\n"
        "through libaacd_wrap.so to WAV or raw PCM. INPUT may be - for standard input.\n"
        "\n"
        "Output:\n"
        "  -o, --output FILE      write PCM to FILE (- for standard output); without -o the\n"
        "                         stream is decoded and checked, nothing is written\n"
        "  -f, --output-format F  wav (default) or s16le (raw 16-bit little-endian)\n"
        "      --order ORDER      wav: channels in WAV order with a channel mask (default);\n"
        "                         native: the core's order (AAC: centre first; a program config\n"
        "                         element's channels as it lists them), no mask\n"
        "      --downmix stereo   fold 3 to 6 channels to two (ITU-R BS.775: centre and\n"
        "                         surrounds at -3 dB, no LFE), clipped to 16 bits\n"
        "      --gapless          present what the stream states (the default): an MP4's edit\n"
        "                         list or else its iTunSMPB tag, FAAC's encoder delay\n"
        "      --no-gapless       write every decoded sample: no delay or padding trimmed, and\n"
        "                         every packet of an MP4, also past the end of its edit list\n"
        "      --info             describe the stream (kind, profile, rate, channels, duration,\n"
        "                         bit rate) without writing audio\n"
        "Input:\n"
        "      --format F         auto (default), adts, adif, raw or container\n"
        "      --framed           hand the library whole frames, one per buffer (ADTS, containers)\n"
        "      --asc HEX          AudioSpecificConfig of raw frames (implies --format raw)\n"
        "      --rate HZ          sample rate of raw frames without --asc\n"
        "      --channels N       channel count of raw frames without --asc (1-6 or 8)\n"
        "      --chunk N          feed the input in buffers of N bytes (default: reads of 64 KiB)\n"
        "      --chunk random[:SEED]  feed it in buffers of random sizes\n"
        "      --track N          container stream index to decode (default: first AAC track)\n"
        "Behaviour:\n"
        "      --strict           stop at the first failed frame; a cut last frame fails too\n"
        "      --library PATH     load this libaacd_wrap.so\n"
        "      --library-buffers  let the library obtain the output buffer of every frame\n"
        "  -v, --verbose          report memory use and each format change\n"
        "  -q, --quiet            no summary; errors only\n"
        "      --no-progress      no progress line on a terminal\n"
        "      --progress-after S show the progress line once decoding has taken S seconds\n"
        "                         (default 1; 0: from the first update)\n"
        "  -h, --help             this text\n"
        "      --version          the versions of aacdec, the library and its core\n"
        "\n"
        "Exit status: 0 stream decoded without failure; 1 failed frames, an undecodable\n"
        "stream or a memory leak; 2 bad options; 3 input or output error; 4 library not loaded;\n"
        "128 + the signal (130, 143) when SIGINT or SIGTERM stopped decoding.\n",
        prog);
}

bool parse_options(int argc, char **argv, Options *o, std::string *err)
{
    auto need = [&](int &i, const char *name) -> const char * {
        if (i + 1 >= argc) {
            *err = std::string("option ") + name + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    bool have_input = false;
    bool format_given = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char *v = nullptr;
        uint64_t n = 0;
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            o->help = true;
        } else if (strcmp(a, "--version") == 0) {
            o->version = true;
        } else if (strcmp(a, "--info") == 0) {
            o->info = true;
        } else if (strcmp(a, "-o") == 0 || strcmp(a, "--output") == 0) {
            if (!(v = need(i, a))) return false;
            o->output = v;
        } else if (strcmp(a, "-f") == 0 || strcmp(a, "--output-format") == 0) {
            if (!(v = need(i, a))) return false;
            if (strcmp(v, "wav") == 0) o->output_kind = OutputKind::Wav;
            else if (strcmp(v, "s16le") == 0) o->output_kind = OutputKind::S16le;
            else { *err = std::string("unknown output format '") + v + "' (wav or s16le)"; return false; }
            o->output_kind_given = true;
        } else if (strcmp(a, "--order") == 0) {
            if (!(v = need(i, a))) return false;
            if (strcmp(v, "wav") == 0) o->order = ChannelOrder::Wav;
            else if (strcmp(v, "native") == 0) o->order = ChannelOrder::Native;
            else { *err = std::string("unknown channel order '") + v + "' (wav or native)"; return false; }
        } else if (strcmp(a, "--format") == 0) {
            if (!(v = need(i, a))) return false;
            if (strcmp(v, "auto") == 0) o->format = InputFormat::Auto;
            else if (strcmp(v, "adts") == 0) o->format = InputFormat::Adts;
            else if (strcmp(v, "adif") == 0) o->format = InputFormat::Adif;
            else if (strcmp(v, "raw") == 0) o->format = InputFormat::Raw;
            else if (strcmp(v, "container") == 0) o->format = InputFormat::Container;
            else { *err = std::string("unknown input format '") + v + "' (auto, adts, adif, raw or container)"; return false; }
            format_given = true;
        } else if (strcmp(a, "--framed") == 0) {
            o->framed = true;
        } else if (strcmp(a, "--asc") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_hex_bytes(v, &o->asc) || o->asc.size() < 2) {
                *err = std::string("--asc wants at least two bytes in hex, e.g. 1210; got '") + v + "'";
                return false;
            }
        } else if (strcmp(a, "--rate") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_u64(v, 1000000, &n) || n == 0) { *err = std::string("bad --rate '") + v + "'"; return false; }
            o->rate = static_cast<uint32_t>(n);
        } else if (strcmp(a, "--channels") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_u64(v, 8, &n) || n == 0 || n == 7) {
                *err = std::string("bad --channels '") + v + "' (1 to 6, or 8)";
                return false;
            }
            o->channels = static_cast<uint32_t>(n);
        } else if (strcmp(a, "--chunk") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_chunk(v, o)) { *err = std::string("bad --chunk '") + v + "' (N > 0, random or random:SEED)"; return false; }
        } else if (strcmp(a, "--track") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_u64(v, 1u << 20, &n)) { *err = std::string("bad --track '") + v + "'"; return false; }
            o->track = static_cast<int>(n);
        } else if (strcmp(a, "--downmix") == 0) {
            if (!(v = need(i, a))) return false;
            if (strcmp(v, "stereo") != 0) { *err = std::string("unknown downmix '") + v + "' (stereo)"; return false; }
            o->downmix_stereo = true;
        } else if (strcmp(a, "--gapless") == 0) {
            o->gapless = true;
            o->gapless_given = true;
        } else if (strcmp(a, "--no-gapless") == 0) {
            o->gapless = false;
            o->gapless_given = false;
        } else if (strcmp(a, "--strict") == 0) {
            o->strict = true;
        } else if (strcmp(a, "--library") == 0) {
            if (!(v = need(i, a))) return false;
            o->library = v;
        } else if (strcmp(a, "--library-buffers") == 0) {
            o->library_buffers = true;
        } else if (strcmp(a, "-v") == 0 || strcmp(a, "--verbose") == 0) {
            o->verbose = true;
        } else if (strcmp(a, "-q") == 0 || strcmp(a, "--quiet") == 0) {
            o->quiet = true;
        } else if (strcmp(a, "--no-progress") == 0) {
            o->progress = false;
        } else if (strcmp(a, "--progress-after") == 0) {
            if (!(v = need(i, a))) return false;
            if (!parse_seconds(v, 86400, &o->progress_after)) {
                *err = std::string("bad --progress-after '") + v + "' (seconds, 0 to 86400)";
                return false;
            }
        } else if (a[0] == '-' && a[1] != '\0') {
            *err = std::string("unknown option '") + a + "'";
            return false;
        } else {
            if (have_input) {
                *err = std::string("more than one input: '") + o->input + "' and '" + a + "'";
                return false;
            }
            o->input = a;
            have_input = true;
        }
    }
    if (o->help || o->version)
        return true;
    if (!have_input) {
        *err = "no input file (use - for standard input)";
        return false;
    }
    if (!o->asc.empty() && !format_given)
        o->format = InputFormat::Raw;
    if (o->format == InputFormat::Raw && o->asc.empty() && (o->rate == 0 || o->channels == 0)) {
        *err = "raw frames need --asc HEX, or --rate and --channels";
        return false;
    }
    if (o->format != InputFormat::Raw && o->format != InputFormat::Auto && o->format != InputFormat::Container
        && !o->asc.empty()) {
        *err = "--asc only applies to raw frames";
        return false;
    }
    if (!o->output_kind_given && !o->output.empty()) {
        const std::string &p = o->output;
        auto ends = [&](const char *ext) {
            size_t n = strlen(ext);
            return p.size() > n && p.compare(p.size() - n, n, ext) == 0;
        };
        if (ends(".raw") || ends(".pcm") || ends(".s16le"))
            o->output_kind = OutputKind::S16le;
    }
    if (o->info && !o->output.empty()) {
        *err = "--info writes no audio; leave out -o";
        return false;
    }
    if (o->quiet)
        o->verbose = false;
    return true;
}
