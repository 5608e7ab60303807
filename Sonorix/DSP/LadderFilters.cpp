/*
 * Five resonant low-pass filters, each turning one input sample into one output sample per compute
 * call. Init wipes the whole record and sets default parameters, so callers set their own
 * afterwards; compute reads them from the record on each call. Four of the filters keep derived
 * coefficients until a parameter differs from its stored previous value, while the diode ladder
 * derives them for each sample. Cutoffs pass through one clamp before any formula uses them. Each
 * compute ends by testing its result and clears the filter's state when the test fails, because a
 * NaN in a feedback loop would otherwise stay there.
 */
#include "Sonorix/DSP/LadderFilters.hpp"

#include "Sonorix/DSP/ParameterClamp.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kThermal = 2.5e-5; // V of the transistor ladder

float rate(const sp_data *sp) noexcept
{
    return static_cast<float>(sp->sample_rate);
}

float cutoffOf(const sp_data *sp, float f) noexcept
{
    return sp::detail::clampFrequency(f, rate(sp));
}

/// Odd-symmetric saturator: linear below 0.5, ±1 from 4, tanh between.
double saturate(double x) noexcept
{
    // NaN fails both comparisons and leaves tanh as NaN, so the caller's final test still sees it.
    const double a = std::fabs(x);
    if (a < 0.5)
        return x;
    if (a >= 4.0)
        return std::copysign(1.0, x);
    return std::tanh(x);
}

/// tanh in double, rounded to single: the same float as the library's tanh (every float was
/// tried), at about two thirds of its cost. An odd series near 0 (to x^13: its remainder is
/// below 1e-19 of it there), else one exponential, both within 3e-15 of tanh relatively; only
/// where that leaves the rounding in doubt (fewer than one in a million) is the library asked.
float roundedTanh(float x) noexcept
{
    const double d = x;
    const double a = std::fabs(d);
    double t = 0.0;
    if (a < 0.0625) {
        constexpr double series[] = {-1.0 / 3.0,    2.0 / 15.0,         -17.0 / 315.0,
                                     62.0 / 2835.0, -1382.0 / 155925.0, 21844.0 / 6081075.0};
        // Horner's scheme in d², from the highest term down.
        const double x2 = d * d;
        double sum = series[5];
        for (int k = 4; k >= 0; --k)
            sum = series[k] + x2 * sum;
        t = d * (1.0 + x2 * sum); // keeps the sign of a zero
    } else if (a < 20.0) {
        // tanh d = (e^2d − 1) / (e^2d + 1); for d = 1 that is 6.389 / 8.389 = 0.7616. Near 0 the
        // subtraction would cancel most digits, which is why small inputs take the series.
        const double e = std::exp(2.0 * d);
        t = (e - 1.0) / (e + 1.0);
    } else { // 1 in single precision from there on; NaN stays NaN
        return std::isnan(x) ? x : std::copysign(1.0f, x);
    }
    // The margin is wider than the error of either branch. If both ends of the interval round to
    // one float, the true value does too.
    const double doubt = 1e-14 * std::fabs(t);
    const float low = static_cast<float>(t - doubt);
    if (low == static_cast<float>(t + doubt))
        return low;
    return static_cast<float>(std::tanh(d));
}

/// The prewarped one-pole gain g = tan(π f / sr) of the trapezoidal integrators.
double prewarped(const sp_data *sp, float cutoff) noexcept
{
    const double T = 1.0 / sp->sample_rate;
    const double wd = kTwoPi * cutoffOf(sp, cutoff);
    // The factors of T cancel, leaving the tangent: 1000 Hz at 44100 Hz gives about 0.0714.
    return T * ((2.0 / T) * std::tan(wd * T / 2.0)) / 2.0;
}

} // namespace

// Transistor ladder.

int sp_moogladder_create(sp_moogladder **p)
{
    return sp::detail::createRecord(p);
}
int sp_moogladder_destroy(sp_moogladder **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_moogladder_init(sp_data *, sp_moogladder *p)
{
    *p = sp_moogladder{};
    p->freq = 1000.0f;
    p->res = 0.4f;
    // compute never stores a resonance below 0, so −1 differs from any and the first call derives
    // the coefficients.
    p->prev_res = -1.0f;
    return SP_OK;
}

int sp_moogladder_compute(sp_data *sp, sp_moogladder *p, float *in, float *out) noexcept
{
    const float r = p->res > 0.0f ? p->res : 0.0f; // NaN counts as 0 too
    if (p->freq != p->prev_freq || r != p->prev_res) {
        p->prev_freq = p->freq;
        const double fc = double(cutoffOf(sp, p->freq)) / sp->sample_rate;
        // Halved because each sample runs the ladder twice, so one pass covers half a sample.
        const double f = 0.5 * fc;
        const double fcr = 1.873 * fc * fc * fc + 0.4955 * fc * fc - 0.649 * fc + 0.9988;
        p->amp_correction = static_cast<float>(-3.9364 * fc * fc + 1.8409 * fc + 0.9968);
        // The share of the way a stage moves in one pass, about 0.068 for 1000 Hz at 44100 Hz. The
        // division by kThermal undoes the scaling at the saturators, so small signals pass at
        // their own level.
        p->tuning = static_cast<float>((1.0 - std::exp(-kTwoPi * f * fcr)) / kThermal);
        p->prev_res = r;
    }
    // Four equal one-pole stages together pass a quarter of the signal at the cutoff, so a
    // resonance of 1 brings the loop near self-oscillation.
    const float res4 = 4.0f * p->prev_res * p->amp_correction;
    const float x = *in;
    for (int pass = 0; pass < 2; ++pass) {
        const float u = x - res4 * p->delay[5];
        // tanh_stage[0] still holds the value of the previous pass here; the loop below renews it
        // from the new delay[0].
        p->delay[0] += p->tuning * (static_cast<float>(saturate(u * kThermal)) - p->tanh_stage[0]);
        for (int k = 1; k < 4; ++k) {
            p->tanh_stage[k - 1] = static_cast<float>(saturate(p->delay[k - 1] * kThermal));
            // The stage's own saturated value from the previous pass, not yet overwritten because
            // the loop stores at k − 1. The last stage has no stored value and computes it here.
            const float term =
                k < 3 ? p->tanh_stage[k] : static_cast<float>(saturate(p->delay[3] * kThermal));
            p->delay[k] += p->tuning * (p->tanh_stage[k - 1] - term);
        }
        // Averaging the last two outputs delays the feedback by half a pass. This must come before
        // delay[4] takes the new value.
        p->delay[5] = (p->delay[3] + p->delay[4]) / 2.0f;
        p->delay[4] = p->delay[3];
    }
    float y = p->delay[5];
    if (!std::isfinite(y)) {
        std::fill(std::begin(p->delay), std::end(p->delay), 0.0f);
        std::fill(std::begin(p->tanh_stage), std::end(p->tanh_stage), 0.0f);
        y = 0.0f;
    }
    *out = y;
    return SP_OK;
}

// Korg 35.

namespace {

void korgCoefficients(sp_data *sp, sp_wpkorg35 *p) noexcept
{
    const double g = prewarped(sp, p->cutoff);
    // The part of a one-pole's input that reaches its output within the same sample. A cutoff at a
    // quarter of the rate gives g = 1 and G = 0.5.
    const double G = g / (1.0 + g);
    const double K = p->res;
    p->lp1_gain = p->lp2_gain = p->hp_gain = static_cast<float>(G);
    p->lp2_fb = static_cast<float>((K - K * G) / (1.0 + g));
    p->hp_fb = static_cast<float>(-1.0 / (1.0 + g));
    // Solves the feedback loop without a delay: the input sum is divided by 1 minus what returns
    // within the sample. With G = 0.5 and K = 1 that is 1 / 0.75, or 4/3.
    p->alpha = static_cast<float>(1.0 / (1.0 - K * G + K * G * G));
}

} // namespace

int sp_wpkorg35_create(sp_wpkorg35 **p)
{
    return sp::detail::createRecord(p);
}
int sp_wpkorg35_destroy(sp_wpkorg35 **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_wpkorg35_init(sp_data *sp, sp_wpkorg35 *p)
{
    *p = sp_wpkorg35{};
    p->lp1_gain = p->lp2_gain = p->lp2_fb = 1.0f;
    // The previous values equal the defaults because the coefficients are derived right here;
    // compute repeats that only after the caller changes one.
    p->cutoff = p->prev_cutoff = 1000.0f;
    p->res = p->prev_res = 1.0f;
    korgCoefficients(sp, p);
    return SP_OK;
}

int sp_wpkorg35_compute(sp_data *sp, sp_wpkorg35 *p, float *in, float *out) noexcept
{
    if (p->cutoff != p->prev_cutoff || p->res != p->prev_res)
        korgCoefficients(sp, p);
    const float x = *in;
    // Trapezoidal integrator: the output is state + v and the new state is state + 2v. From state
    // 0, input 1 with gain 0.5 gives output 0.5 and state 1.
    float v = (x - p->lp1_state) * p->lp1_gain;
    const float y1 = v + p->lp1_state;
    p->lp1_state = y1 + v;

    // What the two later stages' stored states add to the loop. It has to be read before either
    // state is updated below.
    const float s = p->hp_state * p->hp_fb + p->lp2_state * p->lp2_fb;
    float u = p->alpha * (y1 + s);
    // Saturation sits inside the loop, so it also limits the resonance. At 0 or below the loop
    // stays linear.
    if (p->saturation > 0.0f)
        u = static_cast<float>(std::tanh(double(p->saturation) * u));

    v = (u - p->lp2_state) * p->lp2_gain;
    const float lp2 = v + p->lp2_state;
    p->lp2_state = lp2 + v;
    const float y = lp2 * p->res;

    // The high-pass stage lies in the feedback path: only its state is kept, and it acts through
    // `s` on the next sample.
    v = (y - p->hp_state) * p->hp_gain;
    p->hp_state = 2.0f * v + p->hp_state;

    // Scaling by res and back is the identity for res > 0; at 0 it would mute the filter, so
    // res ≤ 0 gives the low-pass itself, the limit as res falls to 0.
    float result = p->res > 0.0f ? y * static_cast<float>(1.0 / double(p->res)) : lp2;
    p->prev_cutoff = p->cutoff;
    p->prev_res = p->res;
    if (!std::isfinite(result)) {
        p->lp1_state = p->lp2_state = p->hp_state = 0.0f;
        result = 0.0f;
    }
    *out = result;
    return SP_OK;
}

// Diode ladder.

namespace {

void diodeCoefficients(sp_data *sp, sp_diode *p) noexcept
{
    const double g = prewarped(sp, p->freq);
    // Worked from the last stage to the first, since each stage is loaded by the one after it. For
    // g = 1: G4 = 0.25, G3 = 0.2667, G2 = 0.2679, G1 = 0.5773, and their product, the loop gain,
    // is about 0.0103.
    const double G4 = 0.5 * g / (1.0 + g);
    const double G3 = 0.5 * g / (1.0 + g - 0.5 * g * G4);
    const double G2 = 0.5 * g / (1.0 + g - 0.5 * g * G3);
    const double G1 = g / (1.0 + g - g * G2);
    p->loop_gain = static_cast<float>(G4 * G3 * G2 * G1);
    // Entry i is the product of the gains of the stages after i, through which that stage's stored
    // state reaches the output; the last has none and takes 1.
    const double sg[4] = {G4 * G3 * G2, G4 * G3, G4, 1.0};
    const double beta[4] = {1.0 / (1.0 + g - g * G2), 1.0 / (1.0 + g - 0.5 * g * G3),
                            1.0 / (1.0 + g - 0.5 * g * G4), 1.0 / (1.0 + g)};
    const double gamma[3] = {1.0 + G1 * G2, 1.0 + G2 * G3, 1.0 + G3 * G4};
    const double delta[3] = {g, 0.5 * g, 0.5 * g};
    const double eps[3] = {G2, G3, G4};
    for (int i = 0; i < 4; ++i) {
        p->sg[i] = static_cast<float>(sg[i]);
        p->alpha[i] = static_cast<float>(g / (1.0 + g));
        p->beta[i] = static_cast<float>(beta[i]);
    }
    // Three entries only: the last stage has no successor, so gamma[3] and eps[3] keep the 1 and 0
    // that init gave them.
    for (int i = 0; i < 3; ++i) {
        p->gamma[i] = static_cast<float>(gamma[i]);
        p->delta[i] = static_cast<float>(delta[i]);
        p->eps[i] = static_cast<float>(eps[i]);
    }
}

// The signal stage i hands back to the stage before it, made of its stored state and the feedback
// it receives itself.
float fbout(const sp_diode *p, int i) noexcept
{
    return p->beta[i] * (p->z[i] + p->fb[i] * p->delta[i]);
}

} // namespace

int sp_diode_create(sp_diode **p)
{
    return sp::detail::createRecord(p);
}
int sp_diode_destroy(sp_diode **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_diode_init(sp_data *sp, sp_diode *p)
{
    *p = sp_diode{};
    for (int i = 0; i < 4; ++i) {
        p->alpha[i] = 1.0f;
        p->beta[i] = -1.0f;
        p->gamma[i] = 1.0f;
        p->eps[i] = i < 3 ? 1.0f : 0.0f;
        // The first stage takes its input whole, the inner ones take half.
        p->a0[i] = i == 0 ? 1.0f : 0.5f;
    }
    p->freq = 1000.0f;
    diodeCoefficients(sp, p);
    return SP_OK;
}

int sp_diode_compute(sp_data *sp, sp_diode *p, float *in, float *out) noexcept
{
    p->k = 17.0f * p->res;
    diodeCoefficients(sp, p);
    // From the end backwards, since each value needs the fb entry set just before it.
    p->fb[2] = fbout(p, 3);
    p->fb[1] = fbout(p, 2);
    p->fb[0] = fbout(p, 1);
    const float sigma =
        p->sg[0] * fbout(p, 0) + p->sg[1] * fbout(p, 1) + p->sg[2] * fbout(p, 2) + p->sg[3] * fbout(p, 3);
    // The output depends on itself within the sample: u = in − k · (sigma + loop_gain · u), solved
    // here for u. With g = 1 and res = 1 the divisor is 1 + 17 · 0.0103, about 1.175.
    float u = (*in - p->k * sigma) / (1.0f + p->k * p->loop_gain);
    for (int i = 0; i < 4; ++i) {
        // fbout reads z[i], so it must run before the new state is stored. `u` then carries this
        // stage's output to the next one.
        const float xin = u * p->gamma[i] + p->fb[i] + p->eps[i] * fbout(p, i);
        const float v = (p->a0[i] * xin - p->z[i]) * p->alpha[i];
        u = v + p->z[i];
        p->z[i] = v + u;
    }
    if (!std::isfinite(u)) {
        std::fill(std::begin(p->z), std::end(p->z), 0.0f);
        std::fill(std::begin(p->fb), std::end(p->fb), 0.0f);
        u = 0.0f;
    }
    *out = u;
    return SP_OK;
}

// TB-303 style.

namespace {

// The stable settings reach about 9 at the top cutoffs, and below 20 inside.
constexpr float kRunawayOutput = 10.0f;
constexpr float kRunawayStage = 1000.0f;

} // namespace

int sp_tbvcf_create(sp_tbvcf **p)
{
    return sp::detail::createRecord(p);
}
int sp_tbvcf_destroy(sp_tbvcf **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_tbvcf_init(sp_data *sp, sp_tbvcf *p)
{
    *p = sp_tbvcf{};
    p->cutoff = 500.0f;
    p->res = 0.8f;
    p->distortion = 2.0f;
    p->asymmetry = 0.5f;
    p->sr = rate(sp);
    p->inv_sr = static_cast<float>(1.0 / sp->sample_rate);
    // No sample rate equals −1, so the first compute derives the coefficients.
    p->prev_rate = -1;
    return SP_OK;
}

int sp_tbvcf_compute(sp_data *sp, sp_tbvcf *p, float *in, float *out) noexcept
{
    constexpr float h = 0.001f;
    const float x = *in;
    const float distortion = sp::detail::atLeast(p->distortion, 0.0f); // √ of it below
    if (p->cutoff != p->prev_cutoff || p->res != p->prev_res || p->distortion != p->prev_distortion ||
        p->sr != p->prev_sr || p->inv_sr != p->prev_inv_sr || sp->sample_rate != p->prev_rate) {
        // A square root, a power and two divisions, only when a parameter changes (NaN: always).
        p->q1 = p->res / (1.0f + static_cast<float>(std::sqrt(double(distortion))));
        const float f1 =
            static_cast<float>(std::pow(double(cutoffOf(sp, p->cutoff) * 260.0f / (1.0f + 0.5f * p->q1)), 0.58));
        p->q = 0.0005f * p->q1 * f1 * f1;
        // As init sets them, sr and inv_sr cancel and this is f1 / 8. For 500 Hz with the default
        // settings f1 is about 846 and fc about 106.
        p->fc = (p->sr / 8.0f) * (f1 * p->inv_sr);
        p->prev_cutoff = p->cutoff;
        p->prev_res = p->res;
        p->prev_distortion = p->distortion;
        p->prev_sr = p->sr;
        p->prev_inv_sr = p->inv_sr;
        p->prev_rate = sp->sample_rate;
    }
    const float q1 = p->q1, q = p->q, fc = p->fc;
    // The asymmetry weakens the feedback for negative output: at 0.5 the divisor is about 1.02 for
    // y = 1 but about 11 for y = −1.
    const float fdbk = q * p->y / (1.0f + static_cast<float>(std::exp(-3.0 * double(p->y))) * p->asymmetry);
    // Three explicit steps of size h. Each stage uses the value just computed for the one before
    // it, while the feedback uses y of the last sample, so the order of these lines is part of the
    // sound.
    p->y1 = p->y1 + h * ((x - p->y1) * fc - fdbk);
    // d is −2y, so the cubic pulls y2 against the output ever harder as it grows, while the y2
    // term beside it pushes outwards. Distortion 0 removes both.
    const float d = -0.1f * p->y * 20.0f;
    const float ad = (d * d * d + p->y2) * 100.0f * distortion;
    p->y2 = p->y2 + h * ((p->y1 - p->y2) * fc + ad);
    p->y = p->y + h * ((p->y2 - p->y) * fc);
    float y = (1.0f + q1) * (p->y * fc / 1000.0f) * 3.2f;
    // Distortion above the tuning (at low cutoffs any) makes the inner stage grow, and the
    // cubic's explicit step then overshoots further each sample, on to infinity. Wherever the
    // filter is stable its output stays below kRunawayOutput and its stages below
    // kRunawayStage, so clearing it past them changes nothing there. NaN fails too.
    if (!(std::fabs(y) < kRunawayOutput) || !(std::fabs(p->y1) < kRunawayStage) ||
        !(std::fabs(p->y2) < kRunawayStage)) {
        p->y = p->y1 = p->y2 = 0.0f;
        y = 0.0f;
    }
    *out = y;
    return SP_OK;
}

// Three-pole.

int sp_lpf18_create(sp_lpf18 **p)
{
    return sp::detail::createRecord(p);
}
int sp_lpf18_destroy(sp_lpf18 **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_lpf18_init(sp_data *sp, sp_lpf18 *p)
{
    *p = sp_lpf18{};
    p->cutoff = 1000.0f;
    p->res = 0.8f;
    p->distortion = 2.0f;
    p->inv_sr = static_cast<float>(1.0 / sp->sample_rate);
    p->prev_rate = -1;
    return SP_OK;
}

int sp_lpf18_compute(sp_data *sp, sp_lpf18 *p, float *in, float *out) noexcept
{
    if (p->cutoff != p->prev_cutoff || p->res != p->prev_res || p->distortion != p->prev_distortion ||
        p->inv_sr != p->prev_inv_sr || sp->sample_rate != p->prev_rate) { // only on a change (NaN: always)
        // The cutoff as a fraction of half the sample rate: 1000 Hz at 44100 Hz gives about 0.045.
        const float kfcn = 2.0f * cutoffOf(sp, p->cutoff) * p->inv_sr;
        p->kp = ((-2.7528f * kfcn + 3.0429f) * kfcn + 1.718f) * kfcn - 0.9984f;
        const float kp1 = p->kp + 1.0f;
        // Half of 1 + kp makes each stage pass a constant signal at gain 1, whatever the cutoff.
        p->kp1h = 0.5f * kp1;
        p->kres = p->res * (((-2.7079f * kp1 + 10.963f) * kp1 - 14.934f) * kp1 + 8.4974f);
        // The drive into the output tanh. It is 1 without distortion, and about 7.05 for
        // distortion 2, res 0.8 and 1000 Hz at 44100 Hz.
        p->value = 1.0f + p->distortion * (1.5f + 2.0f * p->res * (1.0f - kfcn));
        p->prev_cutoff = p->cutoff;
        p->prev_res = p->res;
        p->prev_distortion = p->distortion;
        p->prev_inv_sr = p->inv_sr;
        p->prev_rate = sp->sample_rate;
    }
    const float kp = p->kp, kp1h = p->kp1h, kres = p->kres, value = p->value;
    // The feedback comes from the last sample's third stage. The tanh holds it within ±1, so high
    // resonance cannot make the loop grow without bound.
    const float in1 = *in - roundedTanh(kres * p->stage3);
    // Each stage needs its input's present and previous value and its own last output. The stored
    // stages are therefore still the old ones here and are replaced only after all three are
    // computed.
    const float s1 = kp1h * (p->prev_in + in1) - kp * p->stage1;
    const float s2 = kp1h * (p->stage1 + s1) - kp * p->stage2;
    const float s3 = kp1h * (p->stage2 + s2) - kp * p->stage3;
    float y = roundedTanh(value * s3);
    p->stage1 = s1;
    p->stage2 = s2;
    p->stage3 = s3;
    p->prev_in = in1;
    // tanh turns an infinite s3 into a finite ±1, so testing y alone would miss a state that has
    // overflowed.
    if (!std::isfinite(y) || !std::isfinite(s3)) {
        p->stage1 = p->stage2 = p->stage3 = p->prev_in = 0.0f;
        y = 0.0f;
    }
    *out = y;
    return SP_OK;
}
