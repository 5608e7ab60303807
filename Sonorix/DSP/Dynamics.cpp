/*
 * Scales a signal by a gain drawn from a smoothed measure of its own level or of a second signal,
 * one sample per compute; the RMS follower puts out the measure itself. The smoothed values live
 * in the record and each compute feeds on the previous one, so calls must come in sample order and
 * each signal needs its own record. Init has to run before the first compute. The compressor,
 * limiter and balancer clear their state when a value stops being finite, because a recursive
 * smoother would otherwise carry it into every later sample.
 */
#include "Sonorix/DSP/Dynamics.hpp"

#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/DSP/ParameterClamp.hpp"
#include "Sonorix/DSP/ParameterList.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kSmoothingHz = 10.0f;
constexpr float kLowestRatio = 1e-6f; // 1 / ratio is the slope above threshold

/// The power smoothers' coefficients for a half-power point of 10 Hz.
template <class Smoother> void initSmoothing(sp_data *sp, Smoother *p)
{
    p->half_power = kSmoothingHz;
    // The corner as an angle per sample: 2π · 10 / 48000 is about 0.00131 radians.
    const float angle = static_cast<float>(2.0 * std::numbers::pi * kSmoothingHz / sp->sample_rate);
    p->c2 = sp::detail::tonePole(angle);
    // The two coefficients sum to 1, so a steady power passes through unchanged.
    p->c1 = 1.0f - p->c2;
}

} // namespace

// Compressor.

int sp_compressor_create(sp_compressor **p)
{
    return sp::detail::createRecord(p);
}

int sp_compressor_destroy(sp_compressor **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}

int sp_compressor_init(sp_data *sp, sp_compressor *p)
{
    // Releases the block of an earlier init, so dsp must be null or come from here. The parameters
    // live in this block, so pointers to them must be fetched again after each init.
    std::free(p->dsp);
    p->dsp = static_cast<sp_compressor_dsp *>(std::calloc(1, sizeof(sp_compressor_dsp)));
    if (!p->dsp)
        return SP_NOT_OK;
    sp_compressor_dsp *d = p->dsp;
    d->raw_sample_rate = sp->sample_rate;
    // At least 1, because both reciprocals below divide by it.
    d->rate = static_cast<float>(std::clamp<int32_t>(sp->sample_rate, 1, 192000));
    d->two_by_rate = 2.0f / d->rate;
    d->one_by_rate = 1.0f / d->rate;
    d->ratio = 1.0f;
    d->threshold = 0.0f;
    d->attack = 0.1f;
    d->release = 0.1f;
    sp::detail::ParameterList parameters(p->args, p->arg_count, 4);
    parameters.declare("ratio", &d->ratio, 1.0f, 1.0f, 20.0f, 0.1f);
    parameters.declare("threshold", &d->threshold, 0.0f, -100.0f, 0.0f, 0.1f);
    parameters.declare("attack", &d->attack, 0.1f, 0.0f, 1.0f, 0.001f);
    parameters.declare("release", &d->release, 0.1f, 0.0f, 1.0f, 0.001f);
    // These indices follow the order of the declare calls above; change them together.
    p->ratio = p->args[0];
    p->threshold = p->args[1];
    p->attack = p->args[2];
    p->release = p->args[3];
    return SP_OK;
}

// Follows the rectified input, turns the excess over the threshold into a gain in dB and smooths
// that gain before applying it. Coefficients are worked out on every call, so a parameter write
// acts on the next sample. A time of 0 gives a coefficient of 0, an immediate jump.
int sp_compressor_compute(sp_data *, sp_compressor *p, float *in, float *out) noexcept
{
    sp_compressor_dsp *d = p->dsp;
    if (!d) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    const float x = *in;
    const float level = std::fabs(x);
    const float a_att = static_cast<float>(std::exp(-double(d->one_by_rate) / d->attack));
    const float a_rel = static_cast<float>(std::exp(-double(d->one_by_rate) / d->release));
    const float a_knee = static_cast<float>(std::exp(-double(d->two_by_rate) / d->attack));
    // A level below the last envelope is falling and takes the release; otherwise the attack
    // applies.
    const float c = d->previous_decision > level ? a_rel : a_att;
    d->envelope = c * d->previous_envelope + (1.0f - c) * level;
    d->decision = d->envelope;
    // An envelope of 0 gives minus infinity dB, which the maximum turns into no excess.
    const float over =
        std::max(static_cast<float>(20.0 * std::log10(double(d->envelope))) - d->threshold, 0.0f);
    const float ratio = sp::detail::atLeast(d->ratio, kLowestRatio);
    // Ratio 4, threshold −20 dB and an envelope at 0 dB give an excess of 20, and the gain settles
    // at (0.25 − 1) · 20 = −15 dB.
    d->gain_db = (1.0f / ratio - 1.0f) * (1.0f - a_knee) * over + a_knee * d->previous_gain_db;
    float y = static_cast<float>(std::pow(10.0, 0.05 * d->gain_db)) * x;
    if (!std::isfinite(y) || !std::isfinite(d->envelope) || !std::isfinite(d->gain_db)) {
        d->envelope = d->decision = d->gain_db = 0.0f;
        y = 0.0f;
    }
    d->previous_envelope = d->envelope;
    d->previous_decision = d->decision;
    d->previous_gain_db = d->gain_db;
    *out = y;
    return SP_OK;
}

// Peak limiter.

int sp_peaklim_create(sp_peaklim **p)
{
    return sp::detail::createRecord(p);
}
int sp_peaklim_destroy(sp_peaklim **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_peaklim_init(sp_data *, sp_peaklim *p)
{
    p->attack = 0.1f;
    p->release = 0.1f;
    // Differs from the times set above, so the first compute works out both coefficient pairs.
    p->prev_attack = p->prev_release = -100.0f;
    p->release_b0 = p->attack_b0 = 1.0f;
    p->release_a1 = p->attack_a1 = 0.0f;
    p->level = 0.0f;
    return SP_OK;
}

int sp_peaklim_compute(sp_data *sp, sp_peaklim *p, float *in, float *out) noexcept
{
    // Refreshed only when the time changes; a new sample rate alone does not trigger it.
    if (p->prev_attack != p->attack) {
        p->prev_attack = p->attack;
        const float c = static_cast<float>(std::exp(-1.0 / (double(p->attack) * sp->sample_rate)));
        p->attack_b0 = 1.0f - c;
        p->attack_a1 = c;
    }
    if (p->prev_release != p->release) {
        p->prev_release = p->release;
        const float c = static_cast<float>(std::exp(-1.0 / (double(p->release) * sp->sample_rate)));
        p->release_b0 = 1.0f - c;
        p->release_a1 = c;
    }
    const float x = std::fabs(*in);
    if (x > p->level)
        p->level += p->attack_b0 * (x - p->level);
    else
        p->level += p->release_b0 * (x - p->level);
    if (!std::isfinite(p->level)) {
        p->level = 0.0f;
        *out = 0.0f;
        return SP_OK;
    }
    // A level of 0 makes r infinite, and the gain 0 dB.
    const double r = std::pow(10.0, double(p->threshold) / 20.0) / p->level;
    // Threshold −12 dB and level 0.5 give r ≈ 0.251 / 0.5 = 0.502, a gain near −6 dB. A level
    // under the threshold gives a positive d, cut to 0 dB below. The floor joins the logarithm at
    // r = 0.00001, which is −100 dB.
    const double d = r > 0.00001 ? 20.0 * std::log10(r) : -100.0;
    const double gain_db = std::min(0.0, d);
    *out = static_cast<float>(*in * std::pow(10.0, gain_db / 20.0));
    return SP_OK;
}

// Balancer.

int sp_bal_create(sp_bal **p)
{
    return sp::detail::createRecord(p);
}
int sp_bal_destroy(sp_bal **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_bal_init(sp_data *sp, sp_bal *p)
{
    *p = sp_bal{};
    initSmoothing(sp, p);
    return SP_OK;
}

int sp_bal_compute(sp_data *, sp_bal *p, float *sig, float *comp, float *out) noexcept
{
    const float s = *sig, c = *comp;
    p->sig_power = p->c1 * s * s + p->c2 * p->sig_power;
    p->comp_power = p->c1 * c * c + p->c2 * p->comp_power;
    // The root turns a power ratio into an amplitude gain: 1 over 0.25 gives 2. A signal power of
    // 0 must not be the divisor, so the comparator's root stands alone.
    const float a = p->sig_power == 0.0f ? std::sqrt(p->comp_power) : std::sqrt(p->comp_power / p->sig_power);
    float y = s * p->prev_gain;
    p->prev_gain = a;
    if (!std::isfinite(y) || !std::isfinite(a)) {
        p->sig_power = p->comp_power = p->prev_gain = 0.0f;
        y = 0.0f;
    }
    *out = y;
    return SP_OK;
}

// RMS follower.

int sp_rms_create(sp_rms **p)
{
    return sp::detail::createRecord(p);
}
int sp_rms_destroy(sp_rms **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_rms_init(sp_data *sp, sp_rms *p)
{
    *p = sp_rms{};
    initSmoothing(sp, p);
    return SP_OK;
}

int sp_rms_compute(sp_data *, sp_rms *p, float *in, float *out) noexcept
{
    const float x = *in;
    // A steady 0.5 settles at a power of 0.25, whose root is 0.5 again.
    p->power = p->c1 * x * x + p->c2 * p->power;
    *out = std::sqrt(p->power);
    return SP_OK;
}
