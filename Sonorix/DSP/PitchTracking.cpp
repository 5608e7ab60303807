/*
 * Estimates the pitch and level of a signal fed one sample at a time, and shifts pitch by sweeping
 * two crossfaded taps along a delay line. For tracking, compute stores scaled samples until a hop
 * is full, and the next call runs analyse, which leaves a level in a ring of 20 and, when the
 * evidence is strong enough, a new frequency. Analysis joins the current hop with the previous one
 * through the saved extended spectrum, so prev must survive from hop to hop. The shifter keeps its
 * line, write position and last delay in a separately allocated dsp record, which init must create
 * before compute gives sound.
 */
#include "Sonorix/DSP/PitchTracking.hpp"

#include "Sonorix/DSP/ParameterList.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

namespace {

struct Peak {
    float frequency; // half-bins
    // Spread, in half-bins, of the three frequency estimates made around the peak. A smaller
    // spread gives the peak a narrower, taller mark in the histogram and more weight in the final
    // mean.
    float width;
    float power;
    float loudness;
};

constexpr int kPartials = 16;
// Entry j is 48·log2(j + 1), the distance in histogram bins from a fundamental up to partial j +
// 1. The third partial lies 76.08 bins up, the sixteenth 192.
constexpr float kOnset[kPartials] = {0.0f,      48.0f,     76.0782f,  96.0f,     111.4525f, 124.0782f,
                                     134.7530f, 144.0f,    152.1564f, 159.4525f, 166.0527f, 172.0782f,
                                     177.6211f, 182.7530f, 187.5307f, 192.0f};
constexpr float kSilentLevel = -144.0f;
constexpr int kGuard = 20;       // guard floats around the extended spectra
constexpr int kSpectrumTail = 8; // the peak fit reads three half-bins past the last one

float *floats(sp_auxdata &aux) noexcept
{
    return static_cast<float *>(aux.data);
}

/// The extended spectrum: the hop-point transform unfolded with mirrored guards.
void extend(const float *spec, float *ext, int hop, int n) noexcept
{
    // The window has moved the transform by a quarter of its bin spacing, so for real input the
    // conjugated upper points fall halfway between the lower ones. With hop 64 (n = 128), m = 0
    // places point 0 at ext[10] and the conjugate of point 63, spec[126] and −spec[127], right
    // after it.
    for (int m = 0; m < hop / 2; ++m) {
        ext[10 + 4 * m] = spec[2 * m];
        ext[11 + 4 * m] = spec[2 * m + 1];
        ext[12 + 4 * m] = spec[n - 2 - 2 * m];
        ext[13 + 4 * m] = -spec[n - 1 - 2 * m];
    }
    // Conjugate mirrors on both sides let interpolate reach 10 floats before its first point and
    // 11 past its last without tests. They copy entries written by the loop above, so they come
    // after it.
    for (int j = 0; j < 10; j += 2) {
        ext[8 - j] = ext[10 + j];
        ext[9 - j] = -ext[11 + j];
    }
    for (int t = 0; t < 5; ++t) {
        ext[n + 10 + 2 * t] = ext[n + 8 - 2 * t];
        ext[n + 11 + 2 * t] = -ext[n + 9 - 2 * t];
    }
}

/// Half-bin interpolation from this frame's and the previous frame's extended spectra.
void interpolate(const float *ext, const float *prev, float *spec, int hop) noexcept
{
    constexpr float c1 = 0.613527f, c2 = -0.1511925f, c3 = 0.047663f, c4 = -0.011374f, c5 = 0.0012665f;
    constexpr float r = 0.7071067811865476f;
    // Each pass yields four half-bins of four floats: real, imaginary, then room for power and
    // running sum. Odd half-bins need no filter: the current hop starts half a window after the
    // previous one, which at these points is a turn by −i or +i, hence the swapped parts of S.
    // Even ones lie between known points and use the weighted neighbours.
    for (int i = 0; i < hop / 2; ++i) {
        const float *P = prev + 10 + 4 * i;
        const float *S = ext + 10 + 4 * i;
        const float re1 = c5 * (P[-9] + P[8] + S[-9] + S[8]) + c4 * (P[-8] + P[7] + S[-8] + S[7]) +
                          c3 * (-P[-5] - P[4] - S[-5] - S[4]) + c1 * (P[-1] + P[0] + S[-1] + S[0]) +
                          c2 * (-P[-4] - P[3] - S[-4] - S[3]);
        const float im1 = c5 * (P[-10] - P[9] + S[-10] - S[9]) + c4 * (P[6] - P[-7] - S[-7] + S[6]) +
                          c3 * (P[5] - P[-6] - S[-6] + S[5]) + c1 * (P[-2] - P[1] + S[-2] - S[1]) +
                          c2 * (P[-3] - P[2] + S[-3] - S[2]);
        const float re2 = c5 * (P[-7] + P[10] - S[-7] - S[10]) + c4 * (P[-6] + P[9] - S[-6] - S[9]) +
                          c3 * (-P[-3] - P[6] + S[-3] + S[6]) + c1 * (P[1] + P[2] - S[1] - S[2]) +
                          c2 * (-P[-2] - P[5] + S[-2] + S[5]);
        const float im2 = c5 * (P[-8] - P[11] - S[-8] + S[11]) + c4 * (P[8] - P[-5] + S[-5] - S[8]) +
                          c3 * (P[7] - P[-4] + S[-4] - S[7]) + c1 * (P[0] - P[3] - S[0] + S[3]) +
                          c2 * (P[-1] - P[4] - S[-1] + S[4]);
        float *h = spec + 16 * i;
        h[0] = r * (re1 + im1);
        h[1] = r * (re1 - im1);
        h[4] = P[0] + S[1];
        h[5] = P[1] - S[0];
        h[8] = r * (re2 + im2);
        h[9] = r * (re2 - im2);
        h[12] = P[2] - S[3];
        h[13] = P[3] + S[2];
    }
}

/// Frequency offset of a half-bin's peak from the curvature of its neighbourhood.
float curvature(const float *spec, int h, float power) noexcept
{
    auto R = [spec](int x) { return spec[4 * x]; };
    auto I = [spec](int x) { return spec[4 * x + 1]; };
    return ((R(h - 2) - R(h + 2)) * (2.0f * R(h) - R(h + 2) - R(h - 2)) +
            (I(h - 2) - I(h + 2)) * (2.0f * I(h) - I(h + 2) - I(h - 2))) /
           (2.0f * power);
}

void analyse(sp_ptrack *p) noexcept
{
    const int hop = p->hop;
    const int n = 2 * hop;
    float *signal = floats(p->signal);
    float *spec = floats(p->spectrum);
    float *ext = floats(p->ext_spectrum);
    float *prev = floats(p->prev);
    const float *window = floats(p->window_table);
    Peak *peaks = static_cast<Peak *>(p->peaks.data);

    // Advanced before any return, and each path below stores a level in the new slot, because
    // compute reads levels[hist_index].
    p->hist_index = (p->hist_index + 1) % 20;

    for (int k = 0; k < hop; ++k) {
        spec[2 * k] = signal[k] * window[2 * k];
        spec[2 * k + 1] = signal[k] * window[2 * k + 1];
    }
    sp_fft_cpx(&p->fft, spec, hop);
    // The order matters: interpolate overwrites spec, so extend must have unfolded it first, and
    // prev is replaced once interpolate has used the older hop.
    extend(spec, ext, hop, n);
    interpolate(ext, prev, spec, hop);
    std::copy(ext, ext + n + kGuard, prev);

    for (int h = 0; h < 3; ++h)
        spec[4 * h + 2] = spec[4 * h + 3] = 0.0f;
    float total = 0.0f;
    for (int h = 3; h < n - 2; ++h) {
        // Taking away half of the points one whole bin (two half-bins) to either side equals a
        // Hann window over both hops, done in the frequency domain.
        const float re = spec[4 * h] - 0.5f * (spec[4 * h - 8] + spec[4 * h + 8]);
        const float im = spec[4 * h + 1] - 0.5f * (spec[4 * h - 7] + spec[4 * h + 9]);
        spec[4 * h + 2] = re * re + im * im;
        total += spec[4 * h + 2];
        spec[4 * h + 3] = total;
    }
    float db = 0.0f, loudness = 0.0f;
    if (!std::isfinite(total)) {
        p->levels[p->hist_index] = -92.3f; // an overflowing frame tells nothing
        return;
    }
    if (total > 1e-9f) {
        db = std::max(0.0f, 3.333f * std::log(total / float(n)));
        loudness = std::sqrt(std::sqrt(total));
    }
    p->levels[p->hist_index] = db - 92.3f;
    // A quiet frame updates the level but keeps the last frequency. With min_level 40 the limit is
    // an output level of 40 − 92.3 = −52.3 dB.
    if (!(db >= p->min_level))
        return;

    auto power = [spec](int h) { return spec[4 * h + 2]; };
    int found = 0;
    const int most = std::min(p->num_peaks, p->peak_capacity);
    for (int h = 3; h < n - 2 && found < most; ++h) {
        const float H = power(h), H1 = power(h - 1), H2 = power(h + 1);
        // Both neighbours need a real share of the power, since curvature divides by the power of
        // each of the three points.
        if (!(H >= H1 && H >= H2 && H1 >= 0.00001f * total && H2 >= 0.00001f * total))
            continue;
        const float f0 = curvature(spec, h, H);
        // The −1 and +1 make all three offsets relative to h. Offsets of 0.1, 0.2 and 0.3 give m =
        // 0.2, var = 0.01 and a width of 0.1.
        const float f1 = curvature(spec, h - 1, H1) - 1.0f;
        const float f2 = curvature(spec, h + 1, H2) + 1.0f;
        const float m = 0.333333333333f * (f0 + f1 + f2);
        const float var = 0.5f * ((f0 - m) * (f0 - m) + (f1 - m) * (f1 - m) + (f2 - m) * (f2 - m));
        // The allowed variance grows with the peak's share of the power: a peak with 1% of the
        // total may reach 0.1. The negated test also drops NaN.
        if (!(var >= 1e-30f) || var * total > 10.0f * H)
            continue;
        peaks[found++] = Peak{std::max(float(h) + m, 4.0f), std::sqrt(var), H, std::sqrt(std::sqrt(H))};
    }

    // Histogram of implied fundamentals, 48 bins an octave, in the extended spectrum's room.
    const int bins = 48 * (std::bit_width(static_cast<unsigned>(n)) - 1 - 2);
    float *histogram = ext + 10;
    std::fill(histogram, histogram + bins, 0.0f);
    const int lowest = -10, highest = 4 * n + 9; // the room inside ext
    for (int i = 0; i < found; ++i) {
        const Peak &pk = peaks[i];
        // 69.249 is 48 / ln 2, so this is 48·log2(frequency) − 96: half-bin 4 falls on bin 0 and
        // half-bin 8 on bin 48.
        const float pit = 69.24936196f * std::log(pk.frequency) - 96.0f;
        const float bw = 275.00292190604523f * pk.width / pk.frequency;
        const float put = std::max(bw, 2.0f), wgt = std::max(bw, 1.0f);
        const float a = 4.0f * pk.loudness / loudness;
        for (int j = 0; j < kPartials; ++j) {
            // Bin of the fundamental if this peak were partial j + 1. A peak at half-bin 24 has
            // pit 124.08; as third partial it implies bin 48, which is half-bin 8.
            const float bin = pit - kOnset[j];
            if (!(bin < float(bins)))
                continue;
            const double firstExact = std::trunc(double(bin) + 0.5 - 0.5 * double(put));
            // Onsets grow with j, so later partials would land lower still and the loop can end.
            if (firstExact < -10.0)
                break;
            const double lastExact = std::trunc(double(bin) + 0.5 + 0.5 * double(put));
            if (!std::isfinite(firstExact) || !std::isfinite(lastExact))
                continue;
            // Limited as a double before the cast, since converting an out-of-range value to int
            // is undefined. Slots outside 0 … bins − 1 may be written, but the search below skips
            // them.
            const int first = std::max(lowest, static_cast<int>(std::min(firstExact, double(highest))));
            const int last = static_cast<int>(std::min(lastExact, double(highest)));
            // Higher partials count for less: with partial_offset 7, j = 7 scores half as much as
            // j = 0.
            const float score = 30.0f * a / ((float(j) + p->partial_offset) * wgt);
            for (int k = first; k <= last; ++k) {
                // A parabola around the implied bin. With put = 2 and bin = 48, slots 47 to 49 are
                // raised, the outer two by three quarters of the score.
                const float off = float(k) - bin;
                histogram[k] += score * (1.0f - off * off / (put * put));
            }
        }
    }
    int best = -1;
    float bestValue = 0.0f;
    for (int k = 0; k < bins; ++k)
        if (histogram[k] > bestValue) {
            bestValue = histogram[k];
            best = k;
        }
    // Inverse of the pit formula: bin 48 gives half-bin 8. With no peaks best is −1, and the
    // acceptance test below returns before the result matters.
    const float fput = std::exp((float(best) + 96.0f) / 69.24936196f);

    int counted = 0, low = 0;
    float pw = 0.0f, D = 0.0f, N = 0.0f;
    for (int i = 0; i < found; ++i) {
        const Peak &pk = peaks[i];
        const float q = pk.frequency / fput;
        if (!(q >= 0.5f && q < 16.5f))
            continue; // p = truncation(q + 0.5) outside 1 … 16
        const int harmonic = static_cast<int>(q + 0.5f);
        // Keeps peaks within 2.3% of a whole multiple. For fput = 8, a peak at 24.3 is harmonic 3
        // and 1.25% off, so it stays; one at 25 is 4.2% off and goes.
        if (!(std::fabs(1.0f - q / float(harmonic)) < 0.023f))
            continue;
        ++counted;
        if (harmonic < 8)
            ++low;
        pw += pk.power;
        // The floor of 0.03 stops one very narrow peak from outweighing the rest. At equal width,
        // harmonic 2 has a quarter of the weight of harmonic 1.
        const float s = std::max(pk.width, 0.03f) * float(harmonic);
        const float w = 1.0f / (s * s);
        D += w;
        N += w * pk.frequency / float(harmonic);
    }
    // Passing takes either more than three low harmonics and more than six in all, or 1% of the
    // total power. Both mean at least one counted peak, so D is above 0 in the division.
    if ((low <= 3 || counted <= 6) && pw < 0.01f * total)
        return;
    const float estimate = N / D;
    if (estimate >= 5.0f) {
        // A half-bin is sr / (4·hop) Hz: at 44100 Hz and hop 512 that is 21.53 Hz, so an estimate
        // of 20 gives about 430.7 Hz.
        const float frequency = (p->sr / (4.0f * float(hop))) * estimate;
        if (std::isfinite(frequency))
            p->frequency = frequency;
    }
}

} // namespace

int sp_ptrack_create(sp_ptrack **p)
{
    return sp::detail::createRecord(p);
}

int sp_ptrack_destroy(sp_ptrack **p)
{
    if (*p) {
        sp_ptrack *t = *p;
        for (sp_auxdata *aux :
             {&t->signal, &t->prev, &t->window_table, &t->spectrum, &t->ext_spectrum, &t->peaks})
            sp_auxdata_free(aux);
        sp_fft_destroy(&t->fft);
    }
    return sp::detail::destroyRecord(p);
}

int sp_ptrack_init(sp_data *sp, sp_ptrack *p, int hop, int peaks)
{
    p->hop = 0; // a refused record computes nothing
    p->frequency = 100.0f;
    p->hist_index = 0;
    std::fill(std::begin(p->levels), std::end(p->levels), kSilentLevel);
    p->prev_level = NAN; // the amplitude is worked out on the first compute
    const long n = 2L * hop;
    // The range is tested before the cast to unsigned, so a negative hop is refused. Hops of 64 to
    // 4096 pass.
    if (n < 128 || n > 8192 || !std::has_single_bit(static_cast<unsigned long>(n))) {
        std::fputs("Woops\n", stderr);
        return SP_NOT_OK;
    }
    if (peaks < 1)
        return SP_NOT_OK;
    const int capacity = std::min<int>(peaks, int(n));
    const auto bytes = [](long floatsCount) { return uint64_t(floatsCount) * sizeof(float); };
    // The chain stops at the first failure with hop still 0; buffers obtained by then stay in the
    // record for sp_ptrack_destroy.
    const bool allocated = sp_auxdata_alloc(&p->signal, bytes(hop)) == SP_OK &&
                           sp_auxdata_alloc(&p->prev, bytes(n + kGuard)) == SP_OK &&
                           sp_auxdata_alloc(&p->window_table, bytes(2L * hop)) == SP_OK &&
                           sp_auxdata_alloc(&p->spectrum, bytes(4 * n + kSpectrumTail * 4)) == SP_OK &&
                           sp_auxdata_alloc(&p->ext_spectrum, bytes(4 * n + kGuard)) == SP_OK &&
                           sp_auxdata_alloc(&p->peaks, uint64_t(capacity + 1) * sizeof(Peak)) == SP_OK;
    if (!allocated)
        return SP_NOT_OK;
    sp_fft_init(&p->fft, std::bit_width(static_cast<unsigned>(hop)) - 1);
    if (p->fft.M < 0)
        return SP_NOT_OK;
    float *window = floats(p->window_table);
    // Table of e^(−iπk/n), which turns the real samples complex and moves the transform by the
    // quarter bin that extend relies on.
    for (int k = 0; k < hop; ++k) {
        const double x = std::numbers::pi * double(k) / double(n);
        window[2 * k] = static_cast<float>(std::cos(x));
        window[2 * k + 1] = static_cast<float>(-std::sin(x));
    }
    p->size = float(hop);
    p->num_peaks = peaks;
    p->peak_capacity = capacity;
    p->count = 0;
    p->sr = float(sp->sample_rate);
    p->min_level = 40.0f;
    p->max_level = 50.0f;
    p->partial_offset = 7.0f;
    p->input_scale = 32768.0f;
    p->prev_freq = 100.0f;
    // Set last, so that compute stores and analyses samples only once the buffers, transform and
    // settings are ready.
    p->hop = hop;
    return SP_OK;
}

int sp_ptrack_compute(sp_data *, sp_ptrack *p, float *in, float *freq, float *amp) noexcept
{
    if (p->hop > 0) {
        // The full buffer is analysed on the following call, before its sample is stored: with hop
        // 512, call 513 runs the analysis and then writes slot 0.
        if (p->count == p->hop) {
            analyse(p);
            p->count = 0;
        }
        // Tested after scaling, so a finite input that overflows here is also stored as 0.
        const float x = p->input_scale * *in;
        floats(p->signal)[p->count++] = std::isfinite(x) ? x : 0.0f;
    }
    *freq = p->frequency;
    const float level = p->levels[p->hist_index];
    if (!(level == p->prev_level)) { // the level changes once a hop; NaN never stays
        p->prev_level = level;
        // Decibels to linear, 10^(level / 20): −52.3 dB gives about 0.0024.
        p->amplitude = std::exp(level / 20.0f * std::numbers::ln10_v<float>);
    }
    *amp = p->amplitude;
    return p->hop > 0 ? SP_OK : SP_NOT_OK;
}

// Pitch shifter.

namespace {

constexpr float kLongestWindow = float(SP_PSHIFT_LINE / 2 - 2); // both taps inside the line

float heldWindow(float w) noexcept
{
    // The NaN test comes first because clamp would let NaN through; infinities are held to the
    // limits.
    return std::isnan(w) ? 1.0f : std::clamp(w, 1.0f, kLongestWindow);
}

float tap(const sp_pshift_dsp *d, float delay) noexcept
{
    constexpr uint32_t mask = SP_PSHIFT_LINE - 1;
    // Linear interpolation between two stored samples: a delay of 2.25 takes 0.75 of the sample 2
    // back and 0.25 of the one 3 back. The unsigned subtraction may wrap, which the mask tolerates
    // as the line length is a power of two.
    const uint32_t e = sp::detail::saturatingCast<uint32_t>(delay);
    const float a = d->line[(d->write_position - e) & mask];
    const float b = d->line[(d->write_position - e - 1) & mask];
    return a * (float(e) + 1.0f - delay) + b * (delay - float(e));
}

} // namespace

int sp_pshift_create(sp_pshift **p)
{
    return sp::detail::createRecord(p);
}

int sp_pshift_destroy(sp_pshift **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}

int sp_pshift_init(sp_data *sp, sp_pshift *p)
{
    // A repeated init keeps the block it has and clears it, line included.
    if (!p->dsp)
        p->dsp = static_cast<sp_pshift_dsp *>(std::calloc(1, sizeof(sp_pshift_dsp)));
    sp_pshift_dsp *d = p->dsp;
    if (!d)
        return SP_NOT_OK;
    *d = sp_pshift_dsp{};
    d->sample_rate = float(sp->sample_rate);
    sp::detail::ParameterList parameters(p->args, p->arg_count, 3);
    parameters.declare("shift", &d->shift, 0.0f, -24.0f, 24.0f, 0.1f);
    parameters.declare("window", &d->window, 1000.0f, 50.0f, 10000.0f, 1.0f);
    parameters.declare("crossfade", &d->crossfade, 10.0f, 0.0f, 10000.0f, 1.0f);
    // compute reads these three fields on each call, so a change acts on the next sample.
    d->shift = 0.0f;
    d->window = 1000.0f;
    d->crossfade = 10.0f;
    p->shift = p->args[0];
    p->window = p->args[1];
    p->crossfade = p->args[2];
    return SP_OK;
}

int sp_pshift_compute(sp_data *, sp_pshift *p, float *in, float *out) noexcept
{
    sp_pshift_dsp *d = p->dsp;
    if (!d) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const float w = heldWindow(d->window);
    const float r = std::exp2(d->shift * 0.0833333f);
    // Stored before the taps read, since a delay of 0 reads this very sample. A non-finite value
    // would otherwise return for as long as it stayed in the line.
    d->line[d->write_position & (SP_PSHIFT_LINE - 1)] = std::isfinite(*in) ? *in : 0.0f;
    // The delay moves by 1 − r per sample. At +12 semitones r is 2, the delay shrinks by 1 and the
    // tap passes two stored samples per output sample, an octave up.
    float delay = std::fmod(w + 1.0f - r + d->previous_d, w);
    // With w = 2, r = 4 and a previous delay of 0, fmod gives −1, which becomes 1.
    if (delay < 0.0f)
        delay += w; // a rise of more than a window still sweeps inside it
    // Without this reset a NaN would be kept in previous_d and spoil each later delay.
    if (!(delay >= 0.0f && delay < w))
        delay = 0.0f; // non-finite shift
    d->d = delay;
    const float ratio = delay / d->crossfade;
    const float g = ratio < 1.0f ? std::max(ratio, 0.0f) : 1.0f; // 0/0 counts as a finished fade
    // Hides the jump when the delay wraps. Near 0 the sound comes from the tap at w + delay, and
    // just below w, with the fade finished, from the tap at delay, so both sides of the wrap read
    // about w samples back. With crossfade 10 and delay 3 the mix is 0.3 to 0.7.
    const float y = g * tap(d, delay) + (1.0f - g) * tap(d, w + delay);
    *out = std::isfinite(y) ? y : 0.0f;
    d->write_position += 1;
    d->previous_d = delay;
    return SP_OK;
}
