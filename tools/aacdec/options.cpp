// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns argv into an Options record and prints the help text from the same table. parse_options
// walks the arguments from left to right; take_argument looks each one up in kOptions and runs the
// row's handler, which checks the value and stores it at once, so a later --rate replaces an
// earlier one. Checks that depend on several options wait for settle_options, after the last
// argument, and are skipped for --help and --version. A failure travels up as false with its
// message in err, and the first one ends the parse.
bool parse_u64(const char *s, uint64_t max, uint64_t *out)
{
    // strtoull would take a sign and turn "-1" into 18446744073709551615, so a leading sign is
    // refused first.
    if (s == nullptr || *s == '\0' || *s == '-' || *s == '+')
        return false;
    // strtoull reports overflow through errno and does not reset it on success.
    errno = 0;
    char *end = nullptr;
    // Base 0 follows the prefix: "0x10" is 16 and "010" is 8.
    unsigned long long v = strtoull(s, &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    *out = v;
    return true;
}

// A number of seconds such as "0", "1" or "2.5", from 0 to max.
bool parse_seconds(const char *s, double max, double *out)
{
    // Requiring a digit or a dot in front keeps out the signs, blanks, "inf" and "nan" that strtod
    // accepts.
    if (s == nullptr || !((*s >= '0' && *s <= '9') || *s == '.'))
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = strtod(s, &end);
    // A lone "." passes the first test but converts nothing, which end == s catches.
    if (errno != 0 || end == s || *end != '\0' || !(v >= 0 && v <= max))
        return false;
    *out = v;
    return true;
}

// Gives 0 to 15, or -1 for anything else, so callers test for a negative result.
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
    // The first digit of an unfinished pair, or -1 when the next digit starts a new byte.
    int hi = -1;
    for (; *s; ++s) {
        // Separators are skipped even inside a pair, so "1:2" is the single byte 0x12.
        if (*s == ' ' || *s == ':' || *s == '-')
            continue;
        int d = hex_digit(*s);
        if (d < 0)
            return false;
        if (hi < 0) {
            hi = d;
        } else {
            // For "1210" the digits 1 and 2 give 1 << 4 | 2 = 0x12, then 1 and 0 give 0x10.
            out->push_back(static_cast<uint8_t>(hi << 4 | d));
            hi = -1;
        }
    }
    // An odd number of digits leaves hi set and fails, as do no bytes at all or more than 64.
    return hi < 0 && !out->empty() && out->size() <= 64;
}

// Accepts "random", "random:SEED" or a byte count. Only six characters are compared at first, so
// the seventh decides: the end of the string, a colon before the seed, or a refusal, as for
// "randomly".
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
    // Zero parses but is refused; the upper bound makes the cast to uint32_t below lossless.
    if (!parse_u64(s, 0xFFFFFFFFu, &v) || v == 0)
        return false;
    o->chunk_mode = ChunkMode::Fixed;
    o->chunk_size = static_cast<uint32_t>(v);
    return true;
}

// ---- One handler per option that takes a value ----------------------------

bool fail_with(std::string *err, const std::string &msg)
{
    *err = msg;
    // Returning false here lets a handler store its message and fail in one return statement.
    return false;
}

// Takes any text. The unnamed error parameter is there to match the handler type in OptionRow.
bool set_output(Options *o, const char *v, std::string *)
{
    o->output = v;
    return true;
}

bool set_output_format(Options *o, const char *v, std::string *err)
{
    if (strcmp(v, "wav") == 0) o->output_kind = OutputKind::Wav;
    else if (strcmp(v, "s16le") == 0) o->output_kind = OutputKind::S16le;
    else return fail_with(err, std::string("unknown output format '") + v + "' (wav or s16le)");
    // Keeps settle_options from choosing the kind by the file name's extension.
    o->output_kind_given = true;
    return true;
}

bool set_order(Options *o, const char *v, std::string *err)
{
    if (strcmp(v, "wav") == 0) o->order = ChannelOrder::Wav;
    else if (strcmp(v, "native") == 0) o->order = ChannelOrder::Native;
    else return fail_with(err, std::string("unknown channel order '") + v + "' (wav or native)");
    return true;
}

bool set_format(Options *o, const char *v, std::string *err)
{
    if (strcmp(v, "auto") == 0) o->format = InputFormat::Auto;
    else if (strcmp(v, "adts") == 0) o->format = InputFormat::Adts;
    else if (strcmp(v, "adif") == 0) o->format = InputFormat::Adif;
    else if (strcmp(v, "raw") == 0) o->format = InputFormat::Raw;
    else if (strcmp(v, "container") == 0) o->format = InputFormat::Container;
    else return fail_with(err, std::string("unknown input format '") + v + "' (auto, adts, adif, raw or container)");
    // Marks an explicit choice, even of auto, so that --asc does not switch the format to raw.
    o->format_given = true;
    return true;
}

bool set_asc(Options *o, const char *v, std::string *err)
{
    // parse_hex_bytes is content with one byte; the minimum of two is enforced here.
    if (!parse_hex_bytes(v, &o->asc) || o->asc.size() < 2)
        return fail_with(err, std::string("--asc wants at least two bytes in hex, e.g. 1210; got '") + v + "'");
    return true;
}

bool set_rate(Options *o, const char *v, std::string *err)
{
    uint64_t n = 0;
    // Zero has to be refused separately, because 0 in Options means that no rate was given.
    if (!parse_u64(v, 1000000, &n) || n == 0)
        return fail_with(err, std::string("bad --rate '") + v + "'");
    o->rate = static_cast<uint32_t>(n);
    return true;
}

bool set_channels(Options *o, const char *v, std::string *err)
{
    uint64_t n = 0;
    // Within the bound of 8, zero (which stands for "not given") and 7 are refused, leaving 1 to 6
    // and 8.
    if (!parse_u64(v, 8, &n) || n == 0 || n == 7)
        return fail_with(err, std::string("bad --channels '") + v + "' (1 to 6, or 8)");
    o->channels = static_cast<uint32_t>(n);
    return true;
}

bool set_chunk(Options *o, const char *v, std::string *err)
{
    if (!parse_chunk(v, o))
        return fail_with(err, std::string("bad --chunk '") + v + "' (N > 0, random or random:SEED)");
    return true;
}

bool set_track(Options *o, const char *v, std::string *err)
{
    uint64_t n = 0;
    // Index 0 is valid here; "not given" is -1. The bound of 1048576 fits an int.
    if (!parse_u64(v, 1u << 20, &n))
        return fail_with(err, std::string("bad --track '") + v + "'");
    o->track = static_cast<int>(n);
    return true;
}

bool set_downmix(Options *o, const char *v, std::string *err)
{
    if (strcmp(v, "stereo") != 0)
        return fail_with(err, std::string("unknown downmix '") + v + "' (stereo)");
    o->downmix_stereo = true;
    return true;
}

bool set_library(Options *o, const char *v, std::string *)
{
    o->library = v;
    return true;
}

bool set_progress_after(Options *o, const char *v, std::string *err)
{
    if (!parse_seconds(v, 86400, &o->progress_after))
        return fail_with(err, std::string("bad --progress-after '") + v + "' (seconds, 0 to 86400)");
    return true;
}

// ---- And one per switch ---------------------------------------------------------

void set_help(Options *o) { o->help = true; }
void set_version(Options *o) { o->version = true; }
void set_info(Options *o) { o->info = true; }
void set_framed(Options *o) { o->framed = true; }
// gapless is already true by default; gapless_given records that it was asked for.
void set_gapless(Options *o) { o->gapless = true; o->gapless_given = true; }
// Clears the request as well, so the later of the two switches wins: after "--gapless
// --no-gapless" both fields are false.
void set_no_gapless(Options *o) { o->gapless = false; o->gapless_given = false; }
void set_strict(Options *o) { o->strict = true; }
void set_library_buffers(Options *o) { o->library_buffers = true; }
void set_verbose(Options *o) { o->verbose = true; }
void set_quiet(Options *o) { o->quiet = true; }
void set_no_progress(Options *o) { o->progress = false; }

// One row per option: its names, how it is applied (a switch, or a handler
// of its value) and its lines of --help, which print_usage writes in the
// rows' order. A row without names is a heading of the help text.
struct OptionRow {
    const char *name;
    const char *alias;                                    // "-o", or null
    void (*flag)(Options *);                              // a switch
    bool (*value)(Options *, const char *, std::string *); // an option with a value
    const char *help;
};

// A named row sets exactly one of flag and value, and take_argument relies on that. Heading rows
// leave both null, and every row needs a help text because print_usage writes it unconditionally.
const OptionRow kOptions[] = {
    {nullptr, nullptr, nullptr, nullptr, "Output:\n"},
    {"--output", "-o", nullptr, set_output,
     "  -o, --output FILE      write PCM to FILE (- for standard output); without -o the\n"
     "                         stream is decoded and checked, nothing is written\n"},
    {"--output-format", "-f", nullptr, set_output_format,
     "  -f, --output-format F  wav (default) or s16le (raw 16-bit little-endian)\n"},
    {"--order", nullptr, nullptr, set_order,
     "      --order ORDER      wav: channels in WAV order with a channel mask (default);\n"
     "                         native: the core's order (AAC: centre first; a program config\n"
     "                         element's channels as it lists them), no mask\n"},
    {"--downmix", nullptr, nullptr, set_downmix,
     "      --downmix stereo   fold 3 to 6 channels to two (ITU-R BS.775: centre and\n"
     "                         surrounds at -3 dB, no LFE), clipped to 16 bits\n"},
    {"--gapless", nullptr, set_gapless, nullptr,
     "      --gapless          present what the stream states (the default): an MP4's edit\n"
     "                         list or else its iTunSMPB tag, FAAC's encoder delay\n"},
    {"--no-gapless", nullptr, set_no_gapless, nullptr,
     "      --no-gapless       write every decoded sample: no delay or padding trimmed, and\n"
     "                         every packet of an MP4, also past the end of its edit list\n"},
    {"--info", nullptr, set_info, nullptr,
     "      --info             describe the stream (kind, profile, rate, channels, duration,\n"
     "                         bit rate) without writing audio\n"},
    {nullptr, nullptr, nullptr, nullptr, "Input:\n"},
    {"--format", nullptr, nullptr, set_format,
     "      --format F         auto (default), adts, adif, raw or container\n"},
    {"--framed", nullptr, set_framed, nullptr,
     "      --framed           hand the library whole frames, one per buffer (ADTS, containers)\n"},
    {"--asc", nullptr, nullptr, set_asc,
     "      --asc HEX          AudioSpecificConfig of raw frames (implies --format raw)\n"},
    {"--rate", nullptr, nullptr, set_rate,
     "      --rate HZ          sample rate of raw frames without --asc\n"},
    {"--channels", nullptr, nullptr, set_channels,
     "      --channels N       channel count of raw frames without --asc (1-6 or 8)\n"},
    {"--chunk", nullptr, nullptr, set_chunk,
     "      --chunk N          feed the input in buffers of N bytes (default: reads of 64 KiB)\n"
     "      --chunk random[:SEED]  feed it in buffers of random sizes\n"},
    {"--track", nullptr, nullptr, set_track,
     "      --track N          container stream index to decode (default: first AAC track)\n"},
    {nullptr, nullptr, nullptr, nullptr, "Behaviour:\n"},
    {"--strict", nullptr, set_strict, nullptr,
     "      --strict           stop at the first failed frame; a cut last frame fails too\n"},
    {"--library", nullptr, nullptr, set_library,
     "      --library PATH     load this libaacd_wrap.so\n"},
    {"--library-buffers", nullptr, set_library_buffers, nullptr,
     "      --library-buffers  let the library obtain the output buffer of every frame\n"},
    {"--verbose", "-v", set_verbose, nullptr,
     "  -v, --verbose          report memory use and each format change\n"},
    {"--quiet", "-q", set_quiet, nullptr,
     "  -q, --quiet            no summary; errors only\n"},
    {"--no-progress", nullptr, set_no_progress, nullptr,
     "      --no-progress      no progress line on a terminal\n"},
    {"--progress-after", nullptr, nullptr, set_progress_after,
     "      --progress-after S show the progress line once decoding has taken S seconds\n"
     "                         (default 1; 0: from the first update)\n"},
    {"--help", "-h", set_help, nullptr,
     "  -h, --help             this text\n"},
    {"--version", nullptr, set_version, nullptr,
     "      --version          the versions of aacdec, the library and its core\n"},
};

// Names must match in full: "--output=FILE", shortened names and joined switches such as "-qv" are
// not found. Heading rows are passed over first, since strcmp must not be given their null name.
const OptionRow *find_option(const char *arg)
{
    for (const OptionRow &row : kOptions) {
        if (row.name != nullptr && (strcmp(arg, row.name) == 0 || (row.alias && strcmp(arg, row.alias) == 0)))
            return &row;
    }
    return nullptr;
}

// The argument at argv[*i]: an option (its value, if it takes one, is the
// next argument, and *i moves past it) or the input.
bool take_argument(int argc, char **argv, int *i, Options *o, bool *have_input, std::string *err)
{
    const char *a = argv[*i];
    if (const OptionRow *row = find_option(a)) {
        // A row without a flag is taken to have a value handler, which is called below without a
        // further test.
        if (row->flag != nullptr) {
            row->flag(o);
            return true;
        }
        if (*i + 1 >= argc)
            return fail_with(err, std::string("option ") + a + " needs a value");
        // The increment steps onto the value, and the loop in parse_options then steps past it.
        // The value is taken whatever it looks like: "-o -" selects standard output, and "-o -q"
        // names a file "-q".
        return row->value(o, argv[++*i], err);
    }
    // A lone "-" is let through as the input. Other unmatched arguments with a leading dash are
    // errors, so a file named "-x" has to be given as "./-x".
    if (a[0] == '-' && a[1] != '\0')
        return fail_with(err, std::string("unknown option '") + a + "'");
    // A separate flag is used because an empty argument also counts as an input, and o->input
    // would not show it.
    if (*have_input)
        return fail_with(err, std::string("more than one input: '") + o->input + "' and '" + a + "'");
    o->input = a;
    *have_input = true;
    return true;
}

// The name must be longer than the extension, and case counts: "a.raw" ends with ".raw", while
// ".raw" alone and "a.RAW" do not.
bool ends_with(const std::string &s, const char *ext)
{
    const size_t n = strlen(ext);
    return s.size() > n && s.compare(s.size() - n, n, ext) == 0;
}

// What the options mean together, once all are read.
bool settle_options(Options *o, bool have_input, std::string *err)
{
    if (!have_input)
        return fail_with(err, "no input file (use - for standard input)");
    // Has to come before the two format checks below, which then see Raw when --asc was given
    // without --format.
    if (!o->asc.empty() && !o->format_given)
        o->format = InputFormat::Raw;
    // With --asc both numbers may be missing; without it one alone is not enough, so "--format raw
    // --rate 44100" fails.
    if (o->format == InputFormat::Raw && o->asc.empty() && (o->rate == 0 || o->channels == 0))
        return fail_with(err, "raw frames need --asc HEX, or --rate and --channels");
    // In effect this refuses --asc together with adts or adif.
    if (o->format != InputFormat::Raw && o->format != InputFormat::Auto && o->format != InputFormat::Container
        && !o->asc.empty())
        return fail_with(err, "--asc only applies to raw frames");
    // Without -f the extension picks raw output. Any other name, "-" included, keeps the default
    // of WAV.
    if (!o->output_kind_given && !o->output.empty()) {
        const std::string &p = o->output;
        if (ends_with(p, ".raw") || ends_with(p, ".pcm") || ends_with(p, ".s16le"))
            o->output_kind = OutputKind::S16le;
    }
    if (o->info && !o->output.empty())
        return fail_with(err, "--info writes no audio; leave out -o");
    // Quiet wins whatever the order of the two switches, because this runs after all arguments are
    // read.
    if (o->quiet)
        o->verbose = false;
    return true;
}

} // namespace

void print_usage(const char *prog)
{
    printf("Usage: %s [options] INPUT\n"
           "Decodes AAC (ADTS, ADIF, raw frames, or a container: MP4/M4A, MKV, MPEG-TS, FLV)\n"
           "through libaacd_wrap.so to WAV or raw PCM. INPUT may be - for standard input.\n"
           "\n",
           prog);
    // fputs writes the texts as they are, so a percent sign in a help line would need no escaping.
    for (const OptionRow &row : kOptions)
        fputs(row.help, stdout);
    fputs("\n"
          "Exit status: 0 stream decoded without failure; 1 failed frames, an undecodable\n"
          "stream or a memory leak; 2 bad options; 3 input or output error; 4 library not loaded;\n"
          "128 + the signal (130, 143) when SIGINT or SIGTERM stopped decoding.\n",
          stdout);
}

bool parse_options(int argc, char **argv, Options *o, std::string *err)
{
    bool have_input = false;
    // argv[0] is the program's name. The index goes by address because an option with a value uses
    // up two arguments.
    for (int i = 1; i < argc; ++i) {
        if (!take_argument(argc, argv, &i, o, &have_input, err))
            return false;
    }
    // These need no input file. The whole line has been read by now, so "--help --bogus" still
    // fails on the unknown option.
    if (o->help || o->version)
        return true;
    return settle_options(o, have_input, err);
}
