// SPDX-License-Identifier: GPL-2.0-or-later
// pcm_compare: compares two 16-bit PCM files (WAV or raw little-endian) and
// prints how far apart they are; also describes a WAV file.
//
//   pcm_compare info FILE.wav
//       prints: format=<1|65534> channels=N rate=R bits=16 mask=0xM frames=F
//   pcm_compare cmp A B [--channels N] [--skip-a F] [--skip-b F] [--map i,j,..]
//                       [--max-diff D] [--max-rms R] [--length-slack F]
//                       [--min-snr DB]
//       compares frame by frame; channel c of A against channel map[c] of B.
//       Prints frames, max difference, RMS and the signal-to-noise ratio of
//       B against the difference (dB; "inf" when identical); exit 0 when
//       within the limits (default: identical, same length; --min-snr
//       replaces the difference limits), 1 otherwise, 2 on bad use.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The header fields stay 0 for a raw file, so channels == 0 means "not known from the file" to
// main, which then needs --channels or the other file's count.
struct Pcm {
    bool wav = false;
    uint32_t format = 0, channels = 0, rate = 0, bits = 0, mask = 0;
    // Interleaved: channel c of frame f is at index f * channels + c.
    std::vector<int16_t> samples;
};

// Assembled byte by byte, so neither the host's byte order nor alignment matters: bytes 34 12 give
// 0x1234.
uint32_t rd16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t rd32(const uint8_t *p) { return rd16(p) | (rd16(p + 2) << 16); }

// On failure returns false with the reason in *err. A file without the RIFF/WAVE signature is not
// an error: all of it is taken as samples.
bool load(const char *path, Pcm *out, std::string *err)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        *err = std::string(path) + ": cannot open";
        return false;
    }
    std::vector<uint8_t> b;
    uint8_t tmp[65536];
    size_t n;
    while ((n = fread(tmp, 1, sizeof tmp, f)) > 0)
        b.insert(b.end(), tmp, tmp + n);
    fclose(f);
    size_t data_at = 0, data_len = b.size();
    if (b.size() >= 12 && memcmp(b.data(), "RIFF", 4) == 0 && memcmp(b.data() + 8, "WAVE", 4) == 0) {
        out->wav = true;
        size_t at = 12;
        bool have_data = false;
        while (at + 8 <= b.size()) {
            uint32_t len = rd32(&b[at + 4]);
            if (memcmp(&b[at], "fmt ", 4) == 0 && at + 8 + 16 <= b.size()) {
                const uint8_t *p = &b[at + 8];
                out->format = rd16(p);
                out->channels = rd16(p + 2);
                out->rate = rd32(p + 4);
                out->bits = rd16(p + 14);
                // 0xFFFE (65534) is the extensible format; its channel mask is at byte 20 of the
                // chunk body, so 24 bytes of the body must be present in the file. For other
                // formats mask stays 0.
                if (out->format == 0xFFFE && len >= 40 && at + 8 + 24 <= b.size())
                    out->mask = rd32(p + 20);
            } else if (memcmp(&b[at], "data", 4) == 0) {
                data_at = at + 8;
                data_len = len;
                // Written as a subtraction because data_at is at most b.size() here (the loop
                // checked at + 8), so it cannot wrap.
                if (data_len > b.size() - data_at)
                    data_len = b.size() - data_at; // streamed WAV: size unknown
                have_data = true;
                // The walk ends at the first data chunk; a fmt chunk behind it would not be seen.
                break;
            }
            // Chunks are padded to an even length: one with len 5 advances by 8 + 5 + 1 = 14
            // bytes.
            at += 8 + len + (len & 1);
        }
        if (!have_data) {
            *err = std::string(path) + ": WAV without a data chunk";
            return false;
        }
    }
    // An odd last byte is dropped: 7 bytes give 3 samples.
    out->samples.resize(data_len / 2);
    for (size_t i = 0; i < out->samples.size(); ++i)
        out->samples[i] = static_cast<int16_t>(rd16(&b[data_at + 2 * i]));
    return true;
}

int usage()
{
    fprintf(stderr, "usage: pcm_compare info FILE | cmp A B [--channels N] [--skip-a F] [--skip-b F] "
                    "[--map i,j,...] [--max-diff D] [--max-rms R] [--length-slack F]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    std::string err;
    if (strcmp(argv[1], "info") == 0) {
        Pcm p;
        if (!load(argv[2], &p, &err)) {
            fprintf(stderr, "%s\n", err.c_str());
            return 2;
        }
        if (!p.wav) {
            fprintf(stderr, "%s: not a WAV file\n", argv[2]);
            return 1;
        }
        printf("format=%u channels=%u rate=%u bits=%u mask=0x%x frames=%zu\n", p.format, p.channels, p.rate, p.bits,
               p.mask, p.channels ? p.samples.size() / p.channels : 0);
        return 0;
    }
    if (strcmp(argv[1], "cmp") != 0 || argc < 4)
        return usage();
    Pcm a, b;
    if (!load(argv[2], &a, &err) || !load(argv[3], &b, &err)) {
        fprintf(stderr, "%s\n", err.c_str());
        return 2;
    }
    // A's header goes first, then B's; --channels overrides both, but is checked against the WAV
    // headers below.
    uint32_t ch = a.channels ? a.channels : (b.channels ? b.channels : 0);
    long skip_a = 0, skip_b = 0, slack = 0;
    double max_rms = 0, min_snr = 0;
    bool by_snr = false;
    long max_diff = 0;
    std::vector<int> map;
    for (int i = 4; i < argc; ++i) {
        std::string o = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char *v = argv[++i];
        if (o == "--channels") ch = static_cast<uint32_t>(atoi(v));
        else if (o == "--skip-a") skip_a = atol(v);
        else if (o == "--skip-b") skip_b = atol(v);
        else if (o == "--max-diff") max_diff = atol(v);
        else if (o == "--max-rms") max_rms = atof(v);
        else if (o == "--length-slack") slack = atol(v);
        else if (o == "--min-snr") { min_snr = atof(v); by_snr = true; }
        else if (o == "--map") {
            // atoi stops at the comma, so "1,0" gives {1, 0}: A's channel 0 is compared with B's
            // channel 1.
            for (const char *p = v; *p;) {
                map.push_back(atoi(p));
                const char *c = strchr(p, ',');
                if (!c) break;
                p = c + 1;
            }
        } else return usage();
    }
    if (ch == 0) {
        fprintf(stderr, "channel count unknown: give --channels\n");
        return 2;
    }
    // Only after the options, since --channels may have changed ch. The default map is the
    // identity.
    if (map.empty())
        for (uint32_t c = 0; c < ch; ++c) map.push_back(static_cast<int>(c));
    if (map.size() != ch) {
        fprintf(stderr, "--map needs %u entries\n", ch);
        return 2;
    }
    // A raw file has no count of its own to contradict ch, so only WAV files are checked.
    if ((a.wav && b.wav && a.channels != b.channels) || (a.wav && a.channels != ch) || (b.wav && b.channels != ch)) {
        printf("channel counts differ: %u and %u\n", a.channels, b.channels);
        return 1;
    }
    if (a.wav && b.wav && a.rate != b.rate) {
        printf("sample rates differ: %u and %u\n", a.rate, b.rate);
        return 1;
    }
    // Lengths in whole frames after the skip: 10 samples of 2 channels with a skip of 1 leave 4.
    long fa = static_cast<long>(a.samples.size() / ch) - skip_a;
    long fb = static_cast<long>(b.samples.size() / ch) - skip_b;
    if (fa < 0) fa = 0;
    if (fb < 0) fb = 0;
    long frames = fa < fb ? fa : fb;
    long worst = 0, worst_at = -1;
    double sum = 0, energy = 0;
    for (long f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < ch; ++c) {
            long vb = b.samples[(f + skip_b) * ch + map[c]];
            long d = long(a.samples[(f + skip_a) * ch + c]) - vb;
            if (d < 0) d = -d;
            // The strict comparison keeps the first frame with the largest difference, counted
            // after the skips; it stays -1 when nothing differs.
            if (d > worst) { worst = d; worst_at = f; }
            sum += double(d) * double(d);
            energy += double(vb) * double(vb);
        }
    // The mean is over samples, not frames: one stereo frame with differences 3 and 4 gives
    // sqrt(25 / 2) = 3.5355.
    double rms = frames > 0 ? std::sqrt(sum / (double(frames) * ch)) : 0;
    // B is the reference signal. An energy 10000 times the squared error gives 40 dB; no error at
    // all gives infinity, which also avoids dividing by zero.
    double snr = sum > 0 ? 10 * std::log10(energy / sum) : INFINITY;
    printf("frames a=%ld b=%ld compared=%ld channels=%u max_diff=%ld (at frame %ld) rms=%.4f snr=%.1f dB\n", fa, fb,
           frames, ch, worst, worst_at, rms, snr);
    // The 1e-12 absorbs rounding in rms. With --min-snr, max_diff and max_rms are not looked at.
    bool close = by_snr ? snr >= min_snr : worst <= max_diff && rms <= max_rms + 1e-12;
    // The slack applies to the lengths left after the skips. Zero frames must fail explicitly, as
    // worst and rms would both be 0 and pass.
    bool ok = close && labs(fa - fb) <= slack && frames > 0;
    if (frames == 0)
        printf("nothing to compare\n");
    return ok ? 0 : 1;
}
