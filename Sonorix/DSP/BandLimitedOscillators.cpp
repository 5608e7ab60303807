#include "Sonorix/DSP/BandLimitedOscillators.hpp"

#include "Sonorix/DSP/ParameterList.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxRate = 192000;
constexpr float kLowestFrequency = 23.4489f; // keeps the delay of a period within the line
constexpr float kMaxDelay = 2047.0f;
constexpr uint32_t kLineMask = SP_BL_DELAY_SIZE - 1;
constexpr float kLeak = 0.999f;

int32_t clampedRate(const sp_data *sp)
{
    return std::clamp<int32_t>(sp->sample_rate, 1, kMaxRate);
}

/// Delays above the line's reach, and NaN, read the longest delay; negative ones none.
float clampDelay(float D) noexcept
{
    if (D > 0.0f)
        return D < kMaxDelay ? D : kMaxDelay;
    return D <= 0.0f ? 0.0f : kMaxDelay;
}

/// The differentiated parabola of the naive sawtooth at F, shared by the pulse and triangle.
template <class State> float parabolicSaw(State *d, float F) noexcept
{
    d->phase = std::fmod(F * d->sample_period + d->previous_phase, 1.0f);
    const float s = 2.0f * d->phase - 1.0f;
    d->square = s * s;
    return (d->quarter_rate / F) * (d->square - d->previous_square) * static_cast<float>(d->previous_started);
}

/// Writes `x` into the line and reads it back `D` samples late, linearly interpolated.
template <class State> float delayed(State *d, float x, float D) noexcept
{
    D = clampDelay(D);
    const uint32_t whole = sp::detail::saturatingCast<uint32_t>(D);
    const float a = static_cast<float>(whole) + 1.0f - D;
    const float b = D - static_cast<float>(whole);
    const uint32_t w = static_cast<uint32_t>(d->write_position);
    d->line[w & kLineMask] = x;
    return a * d->line[(w - whole) & kLineMask] + b * d->line[(w - whole - 1u) & kLineMask];
}

template <class State> void advance(State *d) noexcept
{
    d->write_position = static_cast<int32_t>(static_cast<uint32_t>(d->write_position) + 1u);
    d->previous_phase = d->phase;
    d->previous_square = d->square;
    d->started = 1;
    d->previous_started = d->started;
}

/// A second init clears the state it already has: re-initialising a voice on the render
/// thread neither allocates nor leaks.
template <class Record, class State> int allocateState(Record *p)
{
    if (p->dsp) {
        std::memset(static_cast<void *>(p->dsp), 0, sizeof(State));
        return SP_OK;
    }
    p->dsp = static_cast<State *>(std::calloc(1, sizeof(State)));
    return p->dsp ? SP_OK : SP_NOT_OK;
}

/// The inner state of the pulse or triangle with the constants both derive from R.
template <class Record, class State> State *delayLineState(sp_data *sp, Record *p)
{
    if (!allocateState<Record, State>(p))
        return nullptr;
    State *d = p->dsp;
    d->raw_sample_rate = static_cast<float>(sp->sample_rate);
    d->rate_float = static_cast<float>(clampedRate(sp));
    d->quarter_rate = 0.25f * d->rate_float;
    d->sample_period = 1.0f / d->rate_float;
    d->freq = 440.0f;
    d->amp = 1.0f;
    return d;
}

template <class Record> int destroyWithState(Record **p)
{
    if (*p)
        std::free((*p)->dsp);
    return sp::detail::destroyRecord(p);
}

} // namespace

// Sawtooth.

int sp_blsaw_create(sp_blsaw **p)
{
    return sp::detail::createRecord(p);
}

int sp_blsaw_destroy(sp_blsaw **p)
{
    return destroyWithState(p);
}

int sp_blsaw_init(sp_data *sp, sp_blsaw *p)
{
    if (!allocateState<sp_blsaw, sp_blsaw_dsp>(p))
        return SP_NOT_OK;
    sp_blsaw_dsp *d = p->dsp;
    d->gate = 0.25f;
    d->raw_sample_rate = static_cast<float>(sp->sample_rate);
    d->rate = clampedRate(sp);
    d->rate_float = static_cast<float>(d->rate);
    d->two_by_rate = 2.0f / d->rate_float;
    d->freq = 440.0f;
    d->amp = 1.0f;
    p->freq = &d->freq;
    p->amp = &d->amp;
    p->args[0] = p->freq;
    p->args[1] = p->amp;
    p->arg_count = 2;
    return SP_OK;
}

int sp_blsaw_compute(sp_data *, sp_blsaw *p, float *, float *out) noexcept
{
    sp_blsaw_dsp *d = p->dsp;
    const float f = d ? d->freq : 0.0f;
    // The period R / f is infinite or undefined: nothing to count within.
    if (f == 0.0f || !std::isfinite(f)) {
        *out = 0.0f;
        return d ? SP_OK : SP_NOT_OK;
    }
    d->phase = std::fmod(d->previous_phase + 1.0f, d->rate_float / f);
    const float s = (f * d->two_by_rate) * d->phase - 1.0f;
    d->square = s * s;
    *out = (d->amp / f) * static_cast<float>(d->rate) * (d->square - d->previous_square) * d->previous_gate;
    d->previous_phase = d->phase;
    d->previous_square = d->square;
    d->previous_gate = d->gate;
    return SP_OK;
}

// Pulse.

int sp_blsquare_create(sp_blsquare **p)
{
    return sp::detail::createRecord(p);
}

int sp_blsquare_destroy(sp_blsquare **p)
{
    return destroyWithState(p);
}

int sp_blsquare_init(sp_data *sp, sp_blsquare *p)
{
    sp_blsquare_dsp *d = delayLineState<sp_blsquare, sp_blsquare_dsp>(sp, p);
    if (!d)
        return SP_NOT_OK;
    d->width = 0.5f;
    sp::detail::ParameterList parameters(p->args, p->arg_count, 3);
    parameters.declare("frequency", &d->freq, 440.0f, 0.0f, 20000.0f, 0.0001f);
    parameters.declare("amp", &d->amp, 1.0f, 0.0f, 1.0f, 0.00001f);
    parameters.declare("width", &d->width, 0.5f, 0.0f, 1.0f, 0.0f);
    p->freq = p->args[0];
    p->amp = p->args[1];
    p->width = p->args[2];
    return SP_OK;
}

int sp_blsquare_compute(sp_data *, sp_blsquare *p, float *, float *out) noexcept
{
    sp_blsquare_dsp *d = p->dsp;
    if (!d) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // An infinite frequency would leave NaN in the phase for good: hold the state instead.
    if (!std::isfinite(d->freq)) [[unlikely]] {
        *out = 0.0f;
        return SP_OK;
    }
    const float F = std::max(d->freq, kLowestFrequency);
    const float saw = parabolicSaw(d, F);
    const float z = delayed(d, saw, d->rate_float * (d->width / F));
    *out = d->amp * (saw - z);
    advance(d);
    return SP_OK;
}

// Triangle.

int sp_bltriangle_create(sp_bltriangle **p)
{
    return sp::detail::createRecord(p);
}

int sp_bltriangle_destroy(sp_bltriangle **p)
{
    return destroyWithState(p);
}

int sp_bltriangle_init(sp_data *sp, sp_bltriangle *p)
{
    sp_bltriangle_dsp *d = delayLineState<sp_bltriangle, sp_bltriangle_dsp>(sp, p);
    if (!d)
        return SP_NOT_OK;
    d->rate = clampedRate(sp);
    d->four_by_rate = 4.0f / d->rate_float;
    d->half_rate = 0.5f * d->rate_float;
    p->freq = &d->freq;
    p->amp = &d->amp;
    p->args[0] = p->freq;
    p->args[1] = p->amp;
    p->arg_count = 2;
    return SP_OK;
}

int sp_bltriangle_compute(sp_data *, sp_bltriangle *p, float *, float *out) noexcept
{
    sp_bltriangle_dsp *d = p->dsp;
    if (!d) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (!std::isfinite(d->freq)) [[unlikely]] {
        *out = 0.0f;
        return SP_OK;
    }
    const float F = std::max(d->freq, kLowestFrequency);
    // The gain follows the given frequency, so a low one is quieter rather than clamped.
    const float gain = d->four_by_rate * (d->freq * d->amp);
    const float saw = parabolicSaw(d, F);
    const float z = delayed(d, saw, d->half_rate / F);
    d->integral = kLeak * d->previous_integral + saw - z;
    *out = gain * d->integral;
    d->previous_integral = d->integral;
    advance(d);
    return SP_OK;
}
