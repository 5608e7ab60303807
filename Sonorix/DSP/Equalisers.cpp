/*
 * Runs recursive audio filters one sample at a time, keeping each filter's settings, coefficients
 * and history in its record. A record goes through create, init, repeated compute calls and
 * destroy; init restores the defaults and clears the history. Most compute functions compare the
 * settings with the copies they last used and work out the costly coefficients again only when one
 * differs. The string, all-pass and comb filters also own a delay line, which init allocates and
 * destroy releases. The history belongs to one signal, so two channels need two records.
 */
#include "Sonorix/DSP/Equalisers.hpp"

#include "Sonorix/DSP/DelayLine.hpp"
#include "Sonorix/DSP/ParameterClamp.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSixtyDecibels = 6.9078; // ln 1000
// With kSixtyDecibels this is reached when rev_time falls below about 0.1875 × loop_time: a comb
// of 0.1 s gets no feedback for times under about 0.01875 s.
constexpr float kLowestCombExponent = -36.8413615f;
// Tied to the division by 20 in sp_streson_init: a period at this frequency is sr / 20 samples,
// the whole line. Lowering one without the other would ask for a longer delay than the line holds.
constexpr float kLowestStringFrequency = 20.0f;
// Lower limits of the modal resonator: its α = sr / (2π f) and its damping scale / q.
constexpr float kLowestModeFrequency = 1e-3f;
constexpr float kLowestModeQ = 1e-3f;
constexpr float kShortestFormantTime = 1e-6f; // seconds

float rate(const sp_data *sp) noexcept
{
    return static_cast<float>(sp->sample_rate);
}

float twoPiOverRate(const sp_data *sp) noexcept
{
    return static_cast<float>(2.0 * kPi / sp->sample_rate);
}

/// A non-finite output means the recursion ran away: the caller clears its state.
bool ranAway(float y) noexcept
{
    return !std::isfinite(y);
}

} // namespace

// Parametric equaliser.

int sp_pareq_create(sp_pareq **p)
{
    return sp::detail::createRecord(p);
}
int sp_pareq_destroy(sp_pareq **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_pareq_init(sp_data *sp, sp_pareq *p)
{
    *p = sp_pareq{};
    p->freq = 1000.0f;
    p->gain = 1.0f;
    p->q = 0.707f;
    // Differs from the defaults above, so the first compute works out the coefficients.
    p->prev_freq = p->prev_gain = p->prev_q = -1.0f;
    p->two_pi_over_sr = twoPiOverRate(sp);
    return SP_OK;
}

int sp_pareq_compute(sp_data *sp, sp_pareq *p, float *in, float *out) noexcept
{
    if (p->freq != p->prev_freq || p->gain != p->prev_gain || p->q != p->prev_q) {
        p->prev_freq = p->freq;
        p->prev_gain = p->gain;
        p->prev_q = p->q;
        const double w = double(p->two_pi_over_sr) * sp::detail::clampFrequency(p->freq, rate(sp));
        const double gain = p->gain, q = p->q;
        // Truncation of a float to a small int; NaN and out-of-range values are peaking.
        const float m = std::trunc(p->mode);
        double b0, b1, b2, a0, a1, a2;
        if (m == 1.0f || m == 2.0f) {
            // The high shelf is the low shelf mirrored about a quarter of the sample rate: the
            // angle becomes π − w and the odd coefficients b1 and a1 change sign.
            const bool high = m == 2.0f;
            const double S = std::sqrt(2.0 * gain);
            const double K = std::tan((high ? kPi - w : w) / 2.0);
            // At 0 Hz the low shelf's coefficient sums are 4V over 4K², which is the gain; at half
            // the rate both are 4, so the gain there is 1.
            const double V = gain * K * K;
            b0 = 1.0 + S * K + V;
            b1 = (high ? -2.0 : 2.0) * (V - 1.0);
            b2 = 1.0 - S * K + V;
            a0 = 1.0 + K / q + K * K;
            a1 = (high ? -2.0 : 2.0) * (K * K - 1.0);
            a2 = 1.0 - K / q + K * K;
        } else {
            // At the centre frequency only the K / q terms remain, and their ratio is the gain. At
            // 0 Hz both sums are 4K², so the level there is unchanged.
            const double K = std::tan(w / 2.0);
            b0 = 1.0 + gain * K / q + K * K;
            b1 = 2.0 * (K * K - 1.0);
            b2 = 1.0 - gain * K / q + K * K;
            a0 = 1.0 + K / q + K * K;
            a1 = 2.0 * (K * K - 1.0);
            a2 = 1.0 - K / q + K * K;
        }
        // Dividing by a0 makes the leading denominator coefficient 1, which is why the record has
        // no a0 and the recursion needs no division.
        p->b0 = static_cast<float>(b0 / a0);
        p->b1 = static_cast<float>(b1 / a0);
        p->b2 = static_cast<float>(b2 / a0);
        p->a1 = static_cast<float>(a1 / a0);
        p->a2 = static_cast<float>(a2 / a0);
    }
    const float x = *in;
    // Paired so that equal numerator and denominator cancel exactly: gain 1 passes x as it is.
    float y = p->b0 * x + (p->b1 * p->x1 - p->a1 * p->y1) + (p->b2 * p->x2 - p->a2 * p->y2);
    if (ranAway(y)) {
        // Both input and output history go, as a single non-finite value in either would spoil the
        // next outputs too. The current input is not stored.
        p->x1 = p->x2 = p->y1 = p->y2 = 0.0f;
        *out = 0.0f;
        return SP_OK;
    }
    // The older slot is filled first; the other order would leave two copies of the newest sample.
    p->x2 = p->x1;
    p->x1 = x;
    p->y2 = p->y1;
    p->y1 = y;
    *out = y;
    return SP_OK;
}

// Equaliser band.

namespace {

void eqfilCoefficients(sp_data *sp, sp_eqfil *p) noexcept
{
    const float sr = rate(sp);
    p->prev_freq = p->freq;
    p->prev_bandwidth = p->bandwidth;
    p->cos_coef = static_cast<float>(std::cos(2.0 * kPi * sp::detail::clampFrequency(p->freq, sr) / sr));
    p->tan_coef = static_cast<float>(std::tan(kPi * sp::detail::clampFrequency(p->bandwidth, sr) / sr));
}

} // namespace

int sp_eqfil_create(sp_eqfil **p)
{
    return sp::detail::createRecord(p);
}
int sp_eqfil_destroy(sp_eqfil **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_eqfil_init(sp_data *sp, sp_eqfil *p)
{
    *p = sp_eqfil{};
    p->freq = 1000.0f;
    p->bandwidth = 125.0f;
    p->gain = 2.0f;
    // Computed here rather than through impossible previous values, so the coefficients already
    // match the defaults before the first compute.
    eqfilCoefficients(sp, p);
    return SP_OK;
}

int sp_eqfil_compute(sp_data *sp, sp_eqfil *p, float *in, float *out) noexcept
{
    if (p->bandwidth != p->prev_bandwidth || p->freq != p->prev_freq)
        eqfilCoefficients(sp, p);
    // a sets the width and d the centre of the all-pass. A bandwidth of 125 Hz at 44100 Hz gives
    // tan_coef ≈ 0.0089 and a ≈ 0.982. The gain enters neither, so a change of gain needs no new
    // coefficients.
    const float a = (1.0f - p->tan_coef) / (1.0f + p->tan_coef);
    const float d = (1.0f + a) * p->cos_coef;
    const float x = *in;
    const float w = x + d * p->z1 - a * p->z2;
    // At freq the all-pass inverts the signal, so x − ap is 2x and the output becomes gain · x. At
    // 0 Hz ap equals x and the difference vanishes.
    const float ap = a * w - d * p->z1 + p->z2;
    // 0.5·((x + ap) + gain·(x − ap)) written around x, so gain 1 gives x exactly.
    float y = x + 0.5f * (p->gain - 1.0f) * (x - ap);
    // w is tested as well as y because w is what enters the history.
    if (ranAway(w) || ranAway(y)) {
        p->z1 = p->z2 = 0.0f;
        y = 0.0f;
    } else {
        p->z2 = p->z1;
        p->z1 = w;
    }
    *out = y;
    return SP_OK;
}

// Two-pole resonator.

int sp_reson_create(sp_reson **p)
{
    return sp::detail::createRecord(p);
}
int sp_reson_destroy(sp_reson **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_reson_init(sp_data *sp, sp_reson *p)
{
    *p = sp_reson{};
    p->freq = 4000.0f;
    p->bandwidth = 1000.0f;
    // The bandwidth is compared by magnitude, so a negative value here cannot match it and the
    // first compute sets c3.
    p->prev_freq = p->prev_bandwidth = -100.0f;
    p->two_pi_over_sr = twoPiOverRate(sp);
    return SP_OK;
}

int sp_reson_compute(sp_data *sp, sp_reson *p, float *in, float *out) noexcept
{
    const float b = std::fabs(p->bandwidth);
    bool changed = false;
    if (p->freq != p->prev_freq) {
        p->prev_freq = p->freq;
        p->cos_freq = static_cast<float>(
            std::cos(double(sp::detail::clampFrequency(p->freq, rate(sp))) * p->two_pi_over_sr));
        changed = true;
    }
    if (b != p->prev_bandwidth) {
        p->prev_bandwidth = b;
        // c3 is the square of the pole radius. A bandwidth of 1000 Hz at 44100 Hz gives about
        // 0.867; a bandwidth of 0 gives 1, a resonance that does not decay.
        p->c3 = static_cast<float>(std::exp(-double(b) * p->two_pi_over_sr));
        changed = true;
    }
    // c2 depends on both the cosine and c3, so a change of either one refreshes it.
    if (changed) {
        p->c2 = 4.0f * p->c3 * p->cos_freq / (p->c3 + 1.0f);
        p->c1 = 1.0f;
    }
    float y = p->c1 * *in + p->c2 * p->y1 - p->c3 * p->y2;
    if (ranAway(y)) {
        // Together with y = 0 this empties the whole history, since the shift below copies y1 into
        // y2.
        p->y1 = 0.0f;
        y = 0.0f;
    }
    p->y2 = p->y1;
    p->y1 = y;
    *out = y;
    return SP_OK;
}

// Modal resonator.

int sp_mode_create(sp_mode **p)
{
    return sp::detail::createRecord(p);
}
int sp_mode_destroy(sp_mode **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_mode_init(sp_data *sp, sp_mode *p)
{
    *p = sp_mode{};
    p->freq = 500.0f;
    p->q = 50.0f;
    p->prev_freq = p->prev_q = -1.0f;
    p->sr = rate(sp);
    return SP_OK;
}

int sp_mode_compute(sp_data *, sp_mode *p, float *in, float *out) noexcept
{
    if (p->freq != p->prev_freq || p->q != p->prev_q) {
        const double f = std::clamp(sp::detail::atLeast(p->freq, kLowestModeFrequency), kLowestModeFrequency,
                                    sp::detail::kBelowNyquist * p->sr);
        const double q = sp::detail::atLeast(p->q, kLowestModeQ);
        // For the defaults at 44100 Hz, alpha ≈ 14.04 and beta ≈ 197.05, giving a0 ≈ 0.00507, a1 ≈
        // −1.9935 and a2 ≈ 0.9986. An a2 this close to 1 is what makes the mode ring for long.
        const double alpha = p->sr / (2.0 * kPi * f);
        const double beta = alpha * alpha;
        const double scale = alpha / 2.0;
        const double a0 = 1.0 / (beta + scale / q);
        p->scale = static_cast<float>(scale);
        p->a0 = static_cast<float>(a0);
        p->a1 = static_cast<float>((1.0 - 2.0 * beta) * a0);
        p->a2 = static_cast<float>((beta - scale / q) * a0);
        p->prev_freq = p->freq;
        p->prev_q = p->q;
    }
    float y = p->a0 * p->x1 - p->a1 * p->y1 - p->a2 * p->y2;
    if (ranAway(y)) {
        p->y1 = 0.0f;
        y = 0.0f;
    }
    p->x1 = *in;
    p->y2 = p->y1;
    p->y1 = y;
    // The history keeps the unscaled y, as the recursion expects. If only this product overflows,
    // the output is 0 but the resonator keeps ringing.
    const float scaled = p->scale * y;
    *out = ranAway(scaled) ? 0.0f : scaled;
    return SP_OK;
}

// Formant filter.

int sp_fofilt_create(sp_fofilt **p)
{
    return sp::detail::createRecord(p);
}
int sp_fofilt_destroy(sp_fofilt **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_fofilt_init(sp_data *sp, sp_fofilt *p)
{
    *p = sp_fofilt{};
    p->freq = 1000.0f;
    p->attack = 0.007f;
    p->decay = 0.04f;
    p->two_pi_over_sr = twoPiOverRate(sp);
    p->prev_rate = -1;
    return SP_OK;
}

int sp_fofilt_compute(sp_data *sp, sp_fofilt *p, float *in, float *out) noexcept
{
    // A sine, a cosine and two powers: worked out again only when a parameter changes (NaN always).
    if (p->freq != p->prev_freq || p->attack != p->prev_attack || p->decay != p->prev_decay ||
        p->two_pi_over_sr != p->prev_two_pi_over_sr || sp->sample_rate != p->prev_rate) {
        const double sr = sp->sample_rate;
        const double ang = double(p->two_pi_over_sr) * sp::detail::clampFrequency(p->freq, rate(sp));
        // Lies between −4 and −2, so the exponents below are negative and both radii stay below 1
        // for a positive rate. At 1000 Hz and 44100 Hz it is about −2.858: a decay of 0.04 s, or
        // 1764 samples, gives r1 ≈ 0.9963, and an attack of 0.007 s gives r2 ≈ 0.9789.
        const double fsc = std::sin(ang) - 3.0;
        p->cosine = static_cast<float>(std::cos(ang));
        p->r1 = static_cast<float>(
            std::pow(10.0, fsc / (double(sp::detail::atLeast(p->decay, kShortestFormantTime)) * sr)));
        p->r2 = static_cast<float>(
            std::pow(10.0, fsc / (double(sp::detail::atLeast(p->attack, kShortestFormantTime)) * sr)));
        p->prev_freq = p->freq;
        p->prev_attack = p->attack;
        p->prev_decay = p->decay;
        p->prev_two_pi_over_sr = p->two_pi_over_sr;
        p->prev_rate = sp->sample_rate;
    }
    const float r1 = p->r1, r2 = p->r2, cosine = p->cosine;
    const float x = *in;
    const float w1 = x + 2.0f * r1 * cosine * p->delay[0] - r1 * r1 * p->delay[1];
    // Must come before the shift, while delay[1] still holds the value from two samples ago.
    // Subtracting it removes 0 Hz and half the sample rate.
    const float y1 = w1 - p->delay[1];
    p->delay[1] = p->delay[0];
    p->delay[0] = w1;
    const float w2 = x + 2.0f * r2 * cosine * p->delay[2] - r2 * r2 * p->delay[3];
    const float y2 = w2 - p->delay[3];
    p->delay[3] = p->delay[2];
    p->delay[2] = w2;
    // An impulse enters both resonators equally, so the output starts at 0 and rises as the attack
    // resonator dies away, leaving the slower one.
    float y = y1 - y2;
    if (ranAway(y)) {
        std::fill(std::begin(p->delay), std::end(p->delay), 0.0f);
        y = 0.0f;
    }
    *out = y;
    return SP_OK;
}

// String resonator.

int sp_streson_create(sp_streson **p)
{
    return sp::detail::createRecord(p);
}

int sp_streson_destroy(sp_streson **p)
{
    // The line is released first because its descriptor lives inside the record that is about to
    // go.
    if (*p)
        sp::detail::releaseLine((*p)->line);
    return sp::detail::destroyRecord(p);
}

int sp_streson_init(sp_data *sp, sp_streson *p)
{
    // Saved across the reset, which would otherwise lose the pointer to a line from an earlier
    // init. The record must therefore hold a valid or empty descriptor on entry.
    const sp_auxdata line = p->line;
    *p = sp_streson{};
    p->line = line;
    p->freq = 440.0f;
    p->feedback = 0.8f;
    p->prev_rate = -1;
    const int32_t size = sp->sample_rate > 0 ? sp->sample_rate / 20 : 0;
    if (sp::detail::allocateLine(p->line, uint64_t(size)) != SP_OK)
        return SP_NOT_OK;
    // Set only after the allocation succeeds, so a failed init leaves 0 and compute refuses to
    // run.
    p->size = size;
    return SP_OK;
}

int sp_streson_compute(sp_data *sp, sp_streson *p, float *in, float *out) noexcept
{
    float *line = sp::detail::samples(p->line);
    if (!line || p->size <= 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // From 20 Hz (the line's length) to just below half the rate, where the period is 2.
    if (p->freq != p->prev_freq || sp->sample_rate != p->prev_rate) { // two divisions, only on a change
        const float sr = rate(sp);
        const float f = std::clamp(sp::detail::atLeast(p->freq, kLowestStringFrequency), kLowestStringFrequency,
                                   sp::detail::kBelowNyquist * sr);
        const float T = sr / f;
        // The averaging of two samples below delays by half a sample, so the line supplies trunc(T
        // − 0.5) and the all-pass the rest. For 440 Hz at 44100 Hz, T ≈ 100.227, delay = 99, frac
        // ≈ 0.727 and the coefficient is about 0.158.
        p->delay = std::min(sp::detail::saturatingCast<int32_t>(T - 0.5f), p->size);
        const float frac = T - (float(p->delay) + 0.5f);
        p->allpass_coef = (1.0f - frac) / (1.0f + frac);
        p->prev_freq = p->freq;
        p->prev_rate = sp->sample_rate;
    }
    const int32_t n = p->delay;
    const float a = p->allpass_coef;
    // Adding size first keeps the index from going negative, and one subtraction is enough to wrap
    // it. With size 2205, a delay of 99 and write_pos 10 it reads slot 2116. A delay equal to size
    // reads the oldest sample just before it is overwritten.
    p->read_pos = p->size - n + p->write_pos;
    if (p->read_pos >= p->size)
        p->read_pos -= p->size;
    const float w = *in + line[p->read_pos];
    const float s = (p->lp_state + w) / 2.0f;
    p->lp_state = w;
    float y = p->ap_state + s * a;
    p->ap_state = s - y * a;
    const float fed = y * p->feedback;
    // The product can overflow while y is still finite, so both are tested before anything is
    // written to the line.
    if (ranAway(y) || ranAway(fed)) {
        sp::detail::clearLine(p->line);
        p->lp_state = p->ap_state = 0.0f;
        y = 0.0f;
    } else {
        line[p->write_pos] = fed;
    }
    if (++p->write_pos >= p->size)
        p->write_pos = 0;
    *out = y;
    return SP_OK;
}

// Reverberating all-pass and comb filters.

namespace {

template <class Filter> int initLoop(sp_data *sp, Filter *p, float loop_time)
{
    const sp_auxdata line = p->line;
    *p = Filter{};
    p->line = line;
    p->rev_time = 3.5f;
    p->loop_time = loop_time;
    // Rounds to the nearest sample: 0.0001 s at 44100 Hz is 4.41 samples, so the line holds 4.
    const uint32_t size = sp::detail::saturatingCast<uint32_t>(double(rate(sp)) * loop_time + 0.5);
    if (sp::detail::allocateLine(p->line, size) != SP_OK)
        return SP_NOT_OK;
    p->size = size;
    return SP_OK;
}

template <class Filter> int destroyLoop(Filter **p)
{
    if (*p)
        sp::detail::releaseLine((*p)->line);
    return sp::detail::destroyRecord(p);
}

/// Clears a loop whose output ran away and gives 0.
template <class Filter> float guardLoop(Filter *p, float y) noexcept
{
    if (!ranAway(y))
        return y;
    // The position and coefficient stay, so the loop carries on from silence at the next sample.
    sp::detail::clearLine(p->line);
    return 0.0f;
}

} // namespace

int sp_allpass_create(sp_allpass **p)
{
    return sp::detail::createRecord(p);
}
int sp_allpass_destroy(sp_allpass **p)
{
    return destroyLoop(p);
}
int sp_allpass_init(sp_data *sp, sp_allpass *p, float loop_time)
{
    return initLoop(sp, p, loop_time);
}

int sp_allpass_compute(sp_data *, sp_allpass *p, float *in, float *out) noexcept
{
    float *line = sp::detail::samples(p->line);
    // An empty size is refused here also because the position is wrapped by a division by size.
    if (!line || p->size == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (p->prev_rev_time != p->rev_time) {
        p->prev_rev_time = p->rev_time;
        // Each trip round the loop multiplies by coef, reaching 1/1000 after rev_time. A loop of
        // 0.1 s with 3.5 s gives about 0.821, and 35 trips reach −60 dB.
        const float coef = static_cast<float>(std::exp(-kSixtyDecibels * p->loop_time / p->rev_time));
        p->coef = std::isnan(coef) ? 0.0f : coef; // a NaN time feeds nothing back
    }
    // The slot at pos was written size samples ago; it must be read before the new value replaces
    // it.
    const float d = line[p->pos];
    const float z = p->coef * d + *in;
    line[p->pos] = z;
    *out = guardLoop(p, d - p->coef * z);
    p->pos = (p->pos + 1) % p->size;
    return SP_OK;
}

int sp_comb_create(sp_comb **p)
{
    return sp::detail::createRecord(p);
}
int sp_comb_destroy(sp_comb **p)
{
    return destroyLoop(p);
}
int sp_comb_init(sp_data *sp, sp_comb *p, float loop_time)
{
    return initLoop(sp, p, loop_time);
}

int sp_comb_compute(sp_data *, sp_comb *p, float *in, float *out) noexcept
{
    float *line = sp::detail::samples(p->line);
    if (!line || p->size == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (p->prev_rev_time != p->rev_time) {
        p->prev_rev_time = p->rev_time;
        const float e = static_cast<float>(-kSixtyDecibels * p->loop_time / p->rev_time);
        // Below the exponent whose power underflows, and for a NaN time: no feedback.
        p->coef = !(e >= kLowestCombExponent) ? 0.0f : static_cast<float>(std::exp(double(e)));
    }
    const float d = line[p->pos];
    // The output is the sample from one loop ago and tells nothing about this sum. The sum is
    // therefore tested itself, or a non-finite value would stay in the line for a whole loop
    // before being noticed.
    line[p->pos] = p->coef * d + *in;
    *out = guardLoop(p, ranAway(line[p->pos]) ? line[p->pos] : d);
    p->pos = (p->pos + 1) % p->size;
    return SP_OK;
}

// Hilbert transformer.

int sp_hilbert_create(sp_hilbert **p)
{
    return sp::detail::createRecord(p);
}
int sp_hilbert_destroy(sp_hilbert **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_hilbert_init(sp_data *sp, sp_hilbert *p)
{
    // Pole frequencies, in units of 15 Hz: the sine chain, then the cosine chain.
    static constexpr double poles[12] = {0.3609, 2.7412, 11.1573, 44.7581, 179.6242, 798.4578,
                                         1.2524, 5.5671, 22.3423, 89.6271, 364.7914, 2770.1114};
    *p = sp_hilbert{};
    for (int j = 0; j < 12; ++j) {
        const double rc = 1.0 / (2.0 * kPi * poles[j] * 15.0);
        // Equals π · f / sr for a pole at f Hz. The first pole, 5.4135 Hz, gives a coefficient of
        // about −0.9992 at 44100 Hz; the last gives alpha above 1 and a positive coefficient. The
        // magnitude stays below 1 for a positive rate, and a new rate needs another init.
        const double alpha = (1.0 / rc) * 0.5 * (1.0 / sp->sample_rate);
        p->coef[j] = static_cast<float>(-(1.0 - alpha) / (1.0 + alpha));
    }
    return SP_OK;
}

namespace {

// Runs x through six first-order all-pass sections in series, starting at index first (0 or 6).
// Each section keeps its own last input and output, so the two chains share no history.
float allpassChain(sp_hilbert *p, int first, float x) noexcept
{
    for (int j = first; j < first + 6; ++j) {
        const float y = p->coef[j] * (x - p->y1[j]) + p->x1[j];
        p->x1[j] = x;
        p->y1[j] = y;
        x = y;
    }
    return x;
}

} // namespace

// Both chains receive the same sample and change only its phase. The input is read again after
// out2 is written, so out2 must not point to the input.
int sp_hilbert_compute(sp_data *, sp_hilbert *p, float *in, float *out1, float *out2) noexcept
{
    *out2 = allpassChain(p, 0, *in);
    *out1 = allpassChain(p, 6, *in);
    return SP_OK;
}
