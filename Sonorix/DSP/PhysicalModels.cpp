#include "Sonorix/DSP/PhysicalModels.hpp"

#include "Sonorix/DSP/ParameterClamp.hpp"
#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using sp::detail::saturatingCast;

constexpr int32_t kMinimumLength = 64;
// The phase counts 1/256 samples in 32 bits: the longest table it can address.
constexpr int32_t kMaximumLength = std::numeric_limits<int32_t>::max() / 256 - 1;

float *points(sp_pluck *p) noexcept
{
    return static_cast<float *>(p->table.data);
}

// Out of line: a pluck is rare, and inlined its loop made every sample save more registers.
[[gnu::noinline]] void refill(sp_data *sp, sp_pluck *p) noexcept
{
    float *t = points(p);
    for (int32_t i = 0; i < p->length; ++i)
        t[i] = static_cast<float>(2.0 * sp_rand(sp) / 2147483648.0 - 1.0);
    p->phase = 0;
}

/// One pass of a two-point average along the string.
void smooth(sp_pluck *p) noexcept
{
    float *t = points(p);
    float prev = t[0];
    t[0] = t[p->length];
    for (int32_t j = 1; j <= p->length; ++j) {
        prev = (prev + t[j]) / 2.0f;
        t[j] = prev;
    }
}

} // namespace

// Plucked string.

int sp_pluck_create(sp_pluck **p)
{
    return sp::detail::createRecord(p);
}
int sp_pluck_destroy(sp_pluck **p)
{
    if (*p)
        sp_auxdata_free(&(*p)->table);
    return sp::detail::destroyRecord(p);
}
int sp_pluck_init(sp_data *sp, sp_pluck *p, float init_freq)
{
    p->length = 0; // a refused record computes 0
    if (!(init_freq > 0.0f))
        return SP_NOT_OK; // sr / f undefined
    const double periods = static_cast<double>(sp->sample_rate) / init_freq;
    const int32_t length = std::max(saturatingCast<int32_t>(periods), kMinimumLength);
    if (length > kMaximumLength)
        return SP_NOT_OK;
    if (sp_auxdata_alloc(&p->table, (static_cast<uint64_t>(length) + 1) * sizeof(float)) != SP_OK)
        return SP_NOT_OK;
    p->amplitude = 0.5f;
    p->freq = init_freq;
    p->init_freq = init_freq;
    p->length = p->max_length = length;
    p->phase_scale = static_cast<float>(length * 256 + 128) / static_cast<float>(sp->sample_rate);
    p->silent = 1;
    refill(sp, p);
    return SP_OK;
}
int sp_pluck_compute(sp_data *sp, sp_pluck *p, float *trigger, float *out) noexcept
{
    if (p->length == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (*trigger != 0.0f) {
        p->silent = 0;
        refill(sp, p);
    }
    if (p->silent) {
        *out = 0.0f;
        return SP_OK;
    }
    const float *t = points(p);
    const int32_t k = p->phase >> 8;
    const float fraction = static_cast<float>(p->phase & 255) / 256.0f;
    // The table stays within ±1, so only a non-finite amplitude could let NaN or infinity
    // out (tested on the exponent bits: the cheapest test here).
    if ((std::bit_cast<uint32_t>(p->amplitude) & 0x7f800000u) != 0x7f800000u) [[likely]]
        *out = p->amplitude * (t[k] + (t[k + 1] - t[k]) * fraction);
    else
        *out = 0.0f;
    // A negative or NaN frequency counts as 0; any step, however large, wraps fully into the
    // table (one smoothing pass for the sample that wrapped).
    const int64_t period = int64_t{p->length} * 256;
    int64_t phase = int64_t{p->phase} + saturatingCast<int32_t>(p->freq * p->phase_scale);
    if (phase >= period) {
        phase %= period;
        smooth(p);
    }
    p->phase = static_cast<int32_t>(phase);
    return SP_OK;
}

// Water drops.

namespace {

struct Resonance {
    float radiansPerHz; // 2π / sr, rounded to float first
    float sampleRate;
};

Resonance resonance(const sp_data *sp) noexcept
{
    return {static_cast<float>(2.0 * std::numbers::pi / sp->sample_rate),
            static_cast<float>(sp->sample_rate)};
}

/// −1.997 cos(2π f / sr). The frequency is held inside 0 … sr/2: beyond it the swept centres
/// alias, their coefficients jump from sample to sample and the resonators can pump up to
/// infinity.
float resonatorCoefficient(float f, const Resonance &r) noexcept
{
    const float held = sp::detail::clampFrequency(f, r.sampleRate);
    return static_cast<float>(-1.997 * std::cos(static_cast<double>(r.radiansPerHz * held)));
}

/// Uniform in about −1 … 1.
float noise(sp_data *sp) noexcept
{
    return static_cast<float>((static_cast<double>(sp_rand(sp)) - 1073741823.5) * 0x1p-30);
}

/// A frequency, damping or energy parameter is followed only when it is set (not 0), finite
/// and new.
bool follows(float value, float remembered) noexcept
{
    return value != remembered && value != 0.0f && std::isfinite(value); // the usual case fails first
}

} // namespace

int sp_drip_create(sp_drip **p)
{
    return sp::detail::createRecord(p);
}
int sp_drip_destroy(sp_drip **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_drip_init(sp_data *sp, sp_drip *p, float energy_time)
{
    const Resonance w = resonance(sp);
    p->rate = sp->sample_rate;
    p->radians_per_hz = w.radiansPerHz;
    p->amplitude = 0.3f;
    p->energy_time = energy_time;
    p->intensity = 10.0f;
    p->damping_factor = 0.2f;
    p->energy_return = 0.0f;
    p->main_freq = 450.0f;
    p->first_freq = 600.0f;
    p->second_freq = 720.0f;
    p->prev_energy_return = 0.0f;
    p->energy = 60.000004f;
    p->out0 = p->out0_prev = p->out1 = p->out1_prev = p->out2 = p->out2_prev = 0.0f;
    p->c00 = resonatorCoefficient(450.0f, w);
    p->c10 = resonatorCoefficient(600.0f, w);
    p->c20 = resonatorCoefficient(750.0f, w);
    p->c01 = p->c11 = p->c21 = 0.99700224f;
    p->final_z0 = p->final_z1 = p->final_z2 = 0.0f;
    p->gain0 = p->gain1 = p->gain2 = 0.230258509516716f;
    p->center0 = 450.0f;
    p->center1 = 600.0f;
    p->center2 = 750.0f;
    p->sound_decay = 0.95f;
    p->system_decay = 0.996f;
    p->density = 10.0f;
    p->prev_main_freq = 450.0f;
    p->prev_first_freq = 600.0f;
    p->prev_second_freq = 750.0f;
    p->prev_damping = 0.0f;
    p->energy_left = saturatingCast<int32_t>(static_cast<float>(sp->sample_rate) * energy_time);
    return SP_OK;
}

namespace {

/// A swept resonator centre: rises while its drop still rings.
void sweep(float &gain, float &center, float &coefficient, float above, const Resonance &w) noexcept
{
    gain *= 0.9985f;
    if (gain > above) {
        center *= 1.0001f;
        coefficient = resonatorCoefficient(center, w);
    }
}

float resonate(float &y, float &previous, float input, float c0, float c1) noexcept
{
    const float next = input - c0 * y - c1 * previous;
    previous = y;
    y = next;
    return y;
}

} // namespace

int sp_drip_compute(sp_data *sp, sp_drip *p, float *trigger, float *out) noexcept
{
    if (*trigger != 0.0f)
        sp_drip_init(sp, p, p->energy_time);
    if (p->rate != sp->sample_rate) { // a division, only when the rate changes
        p->rate = sp->sample_rate;
        p->radians_per_hz = resonance(sp).radiansPerHz;
    }
    const Resonance w{p->radians_per_hz, static_cast<float>(sp->sample_rate)};

    if (follows(p->intensity, p->density))
        p->density = std::max(p->intensity, 1.0f);
    if (follows(p->main_freq, p->prev_main_freq)) {
        p->prev_main_freq = p->main_freq;
        p->c00 = resonatorCoefficient(p->main_freq, w);
    }
    if (follows(p->damping_factor, p->prev_damping)) {
        p->prev_damping = p->damping_factor;
        // Above 1 the energy would grow without end each sample.
        p->system_decay = std::clamp(0.996f + 0.002f * p->damping_factor, 0.0f, 1.0f);
    }
    if (follows(p->energy_return, p->prev_energy_return)) {
        p->prev_energy_return = p->energy_return;
        p->energy = std::min(p->energy + 0.1f * 2000.0f * p->energy_return, 2000.0f);
    }
    if (follows(p->first_freq, p->prev_first_freq)) {
        p->prev_first_freq = p->first_freq;
        p->c10 = resonatorCoefficient(p->first_freq, w);
    }
    if (follows(p->second_freq, p->prev_second_freq)) {
        p->prev_second_freq = p->second_freq;
        p->c20 = resonatorCoefficient(p->second_freq, w);
    }

    // The energy runs out once; the count stops at 0 rather than running on below it.
    float energy = p->energy;
    if (p->energy_left > 0) {
        if (p->energy_left == 1) {
            energy = 0.0f;
            p->energy = 0.0f;
        }
        p->energy_left -= 1;
    }

    if (p->density > static_cast<float>(sp_rand(sp) & 32767)) {
        const uint32_t j = sp_rand(sp) & 3;
        if (j == 0) {
            p->center0 = p->prev_first_freq * (0.75f + 0.25f * noise(sp));
            p->gain0 = std::fabs(noise(sp));
        } else if (j == 1) {
            p->center1 = p->prev_first_freq * (1.0f + 0.25f * noise(sp));
            p->gain1 = std::fabs(noise(sp));
        } else {
            p->center2 = p->prev_first_freq * (1.25f + 0.25f * noise(sp));
            p->gain2 = std::fabs(noise(sp));
        }
    }
    sweep(p->gain0, p->center0, p->c00, 0.001f, w);
    sweep(p->gain1, p->center1, p->c10, 0.0f, w);
    sweep(p->gain2, p->center2, p->c20, 0.001f, w);

    const float excitation = energy * p->system_decay * p->sound_decay * noise(sp);
    resonate(p->out0, p->out0_prev, p->gain0 * excitation, p->c00, p->c01);
    resonate(p->out1, p->out1_prev, p->gain1 * excitation, p->c10, p->c11);
    resonate(p->out2, p->out2_prev, p->gain2 * excitation, p->c20, p->c21);
    p->final_z2 = p->final_z1;
    p->final_z1 = p->final_z0;
    p->final_z0 = 4.0f * (p->gain0 * p->out0 + p->gain1 * p->out1 + p->gain2 * p->out2);
    *out = p->amplitude * 0.005f * (p->final_z2 - p->final_z0);
    p->energy = energy * p->system_decay;
    return SP_OK;
}

// Struck bar.

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// The update coefficients for decay time `t30` over the grid of `p->n` intervals.
void barCoefficients(const sp_data *sp, sp_bar *p, double t30) noexcept
{
    const double sr = sp->sample_rate;
    const double dt = 1.0 / sr;
    const double k = p->stiffness, b = p->high_freq_loss;
    const double sigma = 2.0 * sr * (std::pow(10.0, 3.0 * dt / t30) - 1.0);
    const double d = 1.0 + sigma * dt / 2.0;
    const double dx = 1.0 / p->n;
    const double dx2 = dx * dx, dx4 = dx2 * dx2;
    const double kk = k * k * dt * dt;
    p->s0 = static_cast<float>((2.0 - 6.0 * kk / dx4 - 2.0 * b * dt / dx2) / d);
    p->s1 = static_cast<float>((4.0 * kk / dx4 + b * dt / dx2) / d);
    p->s2 = static_cast<float>(-kk / (dx4 * d));
    p->t0 = static_cast<float>((-1.0 + 2.0 * b * dt / dx2 + sigma * dt / 2.0) / d);
    p->t1 = static_cast<float>(-b * dt / (dx2 * d));
}

bool validEnd(float end, int &rounded) noexcept
{
    if (end == 1.0f || end == 2.0f || end == 3.0f) { // as set, without a call every sample
        rounded = static_cast<int>(end);
        return true;
    }
    const float r = std::nearbyint(end); // half to even
    if (!(r >= 1.0f && r <= 3.0f))
        return false;
    rounded = static_cast<int>(r);
    return true;
}

} // namespace

int sp_bar_create(sp_bar **p)
{
    return sp::detail::createRecord(p);
}
int sp_bar_destroy(sp_bar **p)
{
    if (*p)
        sp_auxdata_free(&(*p)->grid);
    return sp::detail::destroyRecord(p);
}
int sp_bar_init(sp_data *sp, sp_bar *p, float stiffness, float high_freq_loss)
{
    p->n = 0; // a refused bar computes 0
    const double dt = 1.0 / sp->sample_rate;
    const double b = high_freq_loss;
    const double intervals = 1.0 / std::sqrt(dt * (b + std::hypot(b, 2.0 * double{stiffness})));
    if (!std::isfinite(intervals) || intervals < 1.0 ||
        intervals > double(std::numeric_limits<int32_t>::max() / 3 - 5))
        return SP_NOT_OK;
    const int32_t n = static_cast<int32_t>(intervals);
    if (sp_auxdata_alloc(&p->grid, 3ull * (static_cast<uint64_t>(n) + 5) * sizeof(float)) != SP_OK)
        return SP_NOT_OK;
    p->end_left = p->end_right = 1.0f;
    p->stiffness = stiffness;
    p->high_freq_loss = high_freq_loss;
    p->scan_speed = 0.23f;
    p->t30 = 3.0f;
    p->strike_pos = 0.2f;
    p->strike_vel = 500.0f;
    p->strike_width = 0.05f;
    p->n = n;
    auto *grid = static_cast<float *>(p->grid.data);
    p->w = grid;
    p->w1 = grid + (n + 5);
    p->w2 = grid + 2 * (n + 5);
    p->step = 0;
    p->pickup_step = -2;
    p->first = 0;
    barCoefficients(sp, p, 3.0);
    return SP_OK;
}
int sp_bar_compute(sp_data *sp, sp_bar *p, float *trigger, float *out) noexcept
{
    if (p->n == 0) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    if (*trigger != 0.0f) {
        p->first = 0;
        barCoefficients(sp, p, p->t30);
    }
    // Ends are checked here, on the render thread, where nothing is written to standard error.
    int left = 0, right = 0;
    if (!validEnd(p->end_left, left) || !validEnd(p->end_right, right))
        return SP_NOT_OK;

    const int32_t n = p->n;
    float *w = p->w, *w1 = p->w1, *w2 = p->w2;
    if (left == 1) {
        w1[2] = w1[3] = 0.0f;
    } else if (left == 2) {
        w1[2] = 0.0f;
        w1[1] = -w1[3];
    } else {
        w1[1] = 2.0f * w1[2] - w1[3];
        w1[0] = 3.0f * w1[1] - 3.0f * w1[2] + w1[3];
    }
    if (right == 1) {
        w1[n + 1] = w1[n + 2] = 0.0f;
    } else if (right == 2) {
        w1[n + 2] = 0.0f;
        w1[n + 3] = -w1[n + 1];
    } else {
        w1[n + 3] = 2.0f * w1[n + 2] - w1[n + 1];
        w1[n + 4] = 3.0f * w1[n + 3] - 3.0f * w1[n + 2] + w1[n + 1];
    }
    {
        // Three distinct steps of the grid; the coefficients in registers, not read back each point.
        const float s0 = p->s0, s1 = p->s1, s2 = p->s2, t0 = p->t0, t1 = p->t1;
        float *__restrict next = w;
        const float *__restrict now = w1, *__restrict before = w2;
        for (int32_t i = 0; i <= n; ++i) {
            next[i + 2] = s0 * now[i + 2] + s1 * (now[i + 3] + now[i + 1]) + s2 * (now[i + 4] + now[i]) +
                          t0 * before[i + 2] + t1 * (before[i + 3] + before[i + 1]);
        }
    }
    const double sr = sp->sample_rate;
    if (p->first == 0) {
        p->first = 1;
        const double width = p->strike_width;
        if (width > 0.0) { // a strike of no width touches nothing
            for (int32_t i = 0; i < n; ++i) {
                const double h = std::fabs(double(i) / n - p->strike_pos);
                if (h <= width)
                    w[i + 2] += static_cast<float>((1.0 / sr) * p->strike_vel * 0.5 *
                                                   (1.0 + std::cos(std::numbers::pi * h / width)));
            }
        }
    }

    // The pickup, sin((step + 1) θ) from the sines and cosines of step·θ and θ.
    bool rotate = int64_t{p->step} == int64_t{p->pickup_step} + 1 && (p->step & 1023) != 0;
    if (p->scan_speed != p->prev_scan_speed || sp->sample_rate != p->prev_rate) { // NaN: every sample
        p->theta = kTwoPi * p->scan_speed / sr;
        p->sin_theta = std::sin(p->theta);
        p->cos_theta = std::cos(p->theta);
        p->prev_scan_speed = p->scan_speed;
        p->prev_rate = sp->sample_rate;
        rotate = false;
    }
    if (rotate) {
        // One step on by the angle-sum identity: the drift over the 1024 steps between exact
        // values stays near 1e-13, where a sine and a cosine a sample cost a third of the bar.
        const double s = p->sin_step * p->cos_theta + p->cos_step * p->sin_theta;
        p->cos_step = p->cos_step * p->cos_theta - p->sin_step * p->sin_theta;
        p->sin_step = s;
    } else {
        const double a = double(p->step) * p->theta;
        p->sin_step = std::sin(a);
        p->cos_step = std::cos(a);
    }
    p->pickup_step = p->step;
    double q = 0.5 + 0.5 * (p->sin_step * p->cos_theta + p->cos_step * p->sin_theta);
    if (!std::isfinite(q))
        q = 0.5;
    const double x = n * q;
    const int32_t k = std::min(saturatingCast<int32_t>(x), n);
    const float f = static_cast<float>(x - k);
    float y = (1.0f - f) * w[k + 2] + f * w[k + 3];

    if (!std::isfinite(y)) {
        // Ran away: clear the bar rather than sound (or hold) infinities.
        std::fill_n(static_cast<float *>(p->grid.data), 3 * (static_cast<std::size_t>(n) + 5), 0.0f);
        y = 0.0f;
    }
    *out = y;

    if (p->step == std::numeric_limits<int32_t>::max()) {
        // Back by whole pickup periods (as near as a sample allows) instead of overflowing.
        const double period = p->scan_speed != 0.0f ? std::fabs(sr / p->scan_speed) : 0.0;
        const double kept = period > 1.0 && std::isfinite(period) ? std::fmod(double(p->step), period) : 0.0;
        p->step = static_cast<int32_t>(kept);
    }
    p->step += 1;
    p->w = w2;
    p->w2 = w1;
    p->w1 = w;
    return SP_OK;
}
