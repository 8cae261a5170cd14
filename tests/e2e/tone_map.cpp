// SPDX-License-Identifier: GPL-2.0-or-later
// tone_map: which tone each channel of a 16-bit WAV file carries, to tell
// channel positions apart in streams made with one steady tone per channel.
//
//   tone_map tones FILE.wav
//       prints: channels=N mask=0xM tones=F1,F2,...  (one per channel, in
//       file order: the strongest frequency in Hz rounded to 10, or "-" for
//       a channel far quieter than the loudest one)
//   tone_map where FILE.wav F1,F2,...
//       for a stereo file (a downmix): where each given tone is heard,
//       prints: F1=L F2=LR F3=- ... (L, R, LR or - for neither)
// Exit 0, 1 when the file cannot be read or has no samples, 2 on bad use.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Wav {
    uint32_t channels = 0, rate = 0, mask = 0;
    std::vector<int16_t> samples;
};

uint32_t rd16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t rd32(const uint8_t *p) { return rd16(p) | (rd16(p + 2) << 16); }

bool load(const char *path, Wav *w)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(f);
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(&b[8], "WAVE", 4) != 0)
        return false;
    bool have_fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = rd32(&b[at + 4]);
        const size_t body = at + 8;
        if (memcmp(&b[at], "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size()) {
            if (rd16(&b[body + 14]) != 16)
                return false;
            w->channels = rd16(&b[body + 2]);
            w->rate = rd32(&b[body + 4]);
            if (rd16(&b[body]) == 0xFFFE && size >= 24 && body + 24 <= b.size())
                w->mask = rd32(&b[body + 20]);
            have_fmt = true;
        } else if (memcmp(&b[at], "data", 4) == 0 && have_fmt) {
            // A streamed header may state no length: the data runs to the end.
            size_t len = size;
            if (len == 0 || body + len > b.size())
                len = b.size() - body;
            w->samples.resize(len / 2);
            for (size_t i = 0; i < w->samples.size(); ++i)
                w->samples[i] = static_cast<int16_t>(rd16(&b[body + 2 * i]));
            return w->channels != 0 && w->rate != 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// A stretch from a third into the file, past the encoder's start-up.
struct Window {
    size_t first = 0, length = 0;
};

Window window_of(const Wav &w)
{
    const size_t frames = w.samples.size() / w.channels;
    Window win;
    win.first = frames / 3;
    win.length = frames - win.first < 8192 ? frames - win.first : 8192;
    return win;
}

// One channel over the window, Hann-weighted, in full-scale units.
struct Channel {
    std::vector<double> x;
    double weight = 0;  // sum of the window, so a full-scale sine reads about 1
};

Channel channel_of(const Wav &w, uint32_t c, const Window &win)
{
    Channel ch;
    ch.x.resize(win.length);
    for (size_t i = 0; i < win.length; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / win.length);
        ch.x[i] = hann * w.samples[(win.first + i) * w.channels + c] / 32768.0;
        ch.weight += hann;
    }
    return ch;
}

// Amplitude of frequency f in the channel (Goertzel).
double amplitude(const Channel &ch, uint32_t rate, double f)
{
    const double k = 2 * M_PI * f / rate, coeff = 2 * std::cos(k);
    double s1 = 0, s2 = 0;
    for (double x : ch.x) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power > 0 && ch.weight > 0 ? 2 * std::sqrt(power) / ch.weight : 0;
}

double rms(const Wav &w, uint32_t c, const Window &win)
{
    double sum = 0;
    for (size_t i = 0; i < win.length; ++i) {
        const double x = w.samples[(win.first + i) * w.channels + c];
        sum += x * x;
    }
    return win.length ? std::sqrt(sum / win.length) : 0;
}

// The strongest frequency of the channel: a 5 Hz scan, then 1 Hz steps.
double strongest(const Wav &w, uint32_t c, const Window &win)
{
    const Channel ch = channel_of(w, c, win);
    const double top = w.rate / 2.0 - 100 < 8000 ? w.rate / 2.0 - 100 : 8000;
    double best = 0, best_f = 0;
    for (double f = 30; f <= top; f += 5) {
        const double a = amplitude(ch, w.rate, f);
        if (a > best) {
            best = a;
            best_f = f;
        }
    }
    const double centre = best_f;
    for (double f = centre - 5; f <= centre + 5; f += 1) {
        const double a = amplitude(ch, w.rate, f);
        if (a > best) {
            best = a;
            best_f = f;
        }
    }
    return best_f;
}

int tones(const Wav &w)
{
    const Window win = window_of(w);
    double loudest = 0;
    std::vector<double> level(w.channels);
    for (uint32_t c = 0; c < w.channels; ++c) {
        level[c] = rms(w, c, win);
        loudest = level[c] > loudest ? level[c] : loudest;
    }
    printf("channels=%u mask=0x%x tones=", w.channels, w.mask);
    for (uint32_t c = 0; c < w.channels; ++c) {
        if (c)
            printf(",");
        // A channel 30 dB below the loudest holds no tone of its own (an
        // LFE filtered away, crosstalk).
        if (loudest == 0 || level[c] < loudest / 31.6)
            printf("-");
        else
            printf("%ld", std::lround(strongest(w, c, win) / 10) * 10);
    }
    printf("\n");
    return 0;
}

int where(const Wav &w, const char *list)
{
    if (w.channels != 2) {
        fprintf(stderr, "tone_map where: %u channels, not a stereo downmix\n", w.channels);
        return 1;
    }
    const Window win = window_of(w);
    const Channel left = channel_of(w, 0, win), right = channel_of(w, 1, win);
    bool first = true;
    for (const char *p = list; *p;) {
        const double f = atof(p);
        const double l = amplitude(left, w.rate, f), r = amplitude(right, w.rate, f);
        const double m = l > r ? l : r;
        // Heard: within 12 dB of the louder side and above -40 dBFS.
        const bool in_l = m > 0.01 && l > m / 4, in_r = m > 0.01 && r > m / 4;
        printf("%s%g=%s", first ? "" : " ", f, in_l && in_r ? "LR" : in_l ? "L" : in_r ? "R" : "-");
        first = false;
        const char *comma = strchr(p, ',');
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    printf("\n");
    return 0;
}

int usage()
{
    fprintf(stderr, "usage: tone_map tones FILE.wav | tone_map where FILE.wav F1,F2,...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const bool is_tones = strcmp(argv[1], "tones") == 0, is_where = strcmp(argv[1], "where") == 0;
    if ((!is_tones && !is_where) || (is_where && argc < 4))
        return usage();
    Wav w;
    if (!load(argv[2], &w) || w.samples.size() < w.channels * 64u) {
        fprintf(stderr, "tone_map: %s: not a 16-bit WAV file with samples\n", argv[2]);
        return 1;
    }
    return is_tones ? tones(w) : where(w, argv[3]);
}
