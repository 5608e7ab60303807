/*
 * Turns draws of the shared generator, or steps of a private one, into noise samples and slowly
 * moving control values. An init sets the defaults and the random state that the first compute
 * builds on, so it has to run first. The line and spline modules hold a phase and the coefficients
 * of one segment; once the phase passes the end, a new segment starts from the old end value.
 * Shared draws are taken in a fixed order, so adding, dropping or swapping one changes the output
 * of the modules computed later.
 */
#include "Sonorix/DSP/Noise.hpp"

#include "Sonorix/DSP/Saturate.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>

namespace {

// One segment is 2^24 phase steps. Floats hold integers up to 2^24 exactly, so casting a masked
// phase to float loses nothing.
constexpr uint32_t kPhaseRange = 1u << 24;
constexpr uint32_t kPhaseMask = kPhaseRange - 1;
constexpr float kPhaseStep = 1.0f / 16777216.0f; // 2^−24
constexpr double kPrivateScale = 4.656612875245797e-10; // 1 / 2147483647

/// r × 2^−31 as a float product.
inline float u31(uint32_t r) noexcept
{
    // Draws from 2^31 − 64 upwards round to 2^31 in the cast, so the result can be exactly 1.
    return static_cast<float>(r) * 4.656612873077393e-10f;
}

/// r × 2^−31 in double, rounded once.
inline float u31d(uint32_t r) noexcept
{
    return static_cast<float>(static_cast<double>(r) * 0x1p-31);
}

/// The private generator's step and its unipolar value 0 … 1.
inline uint32_t privateStep(uint32_t s) noexcept
{
    // The arithmetic is modulo 2^32; unsigned operands make the wrap well defined.
    return s * 214013u + 2531011u;
}
inline float unipolar(uint32_t s) noexcept
{
    // The shift drops the lowest bit, which merely alternates between 0 and 1 in this generator,
    // and leaves 31 bits: s = 0x80000000 gives about 0.5.
    return static_cast<float>(static_cast<float>(s >> 1) * kPrivateScale);
}

/// The bipolar step and its value −1 … 1.
inline uint32_t bipolarStep(uint32_t s) noexcept
{
    return s * static_cast<uint32_t>(-214013) + 2531011u;
}
inline float bipolar(uint32_t s) noexcept
{
    // Reading the state as signed makes its upper half negative: 0x80000000 becomes −2147483648
    // and gives −1.
    return static_cast<float>(static_cast<float>(static_cast<int32_t>(s)) * kPrivateScale);
}

/// A rate's magnitude; NaN and infinities count as 0.
inline float rateMagnitude(float x) noexcept
{
    return std::isfinite(x) ? std::fabs(x) : 0.0f;
}

/// 24-bit phase step of a rate, saturated so that phase + step never overflows.
inline uint32_t phaseStep(float x) noexcept
{
    // The cast yields at most 2^31 − 1. Added to a phase below 2^24, that stays under 2^32, so
    // callers can detect the end of a segment by comparing the unmasked sum.
    return static_cast<uint32_t>(sp::detail::saturatingCast<int32_t>(x));
}

} // namespace

// White noise.

int sp_noise_create(sp_noise **p)
{
    return sp::detail::createRecord(p);
}
int sp_noise_destroy(sp_noise **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_noise_init(sp_data *, sp_noise *p)
{
    p->amp = 1.0f;
    return SP_OK;
}
// Stretches the unipolar draw to both signs: a draw of 0 gives −amp and one of 2^30 gives 0.
int sp_noise_compute(sp_data *sp, sp_noise *p, float *, float *out) noexcept
{
    *out = p->amp * (2.0f * u31d(sp_rand(sp)) - 1.0f);
    return SP_OK;
}

// Pink noise.

int sp_pinknoise_create(sp_pinknoise **p)
{
    return sp::detail::createRecord(p);
}
int sp_pinknoise_destroy(sp_pinknoise **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_pinknoise_init(sp_data *sp, sp_pinknoise *p)
{
    p->amp = 1.0f;
    p->white = 0;
    p->last_die = 0;
    p->seed = sp_rand(sp);
    p->total = 0;
    p->counter = 0;
    // `total` must equal the sum of the dice, because compute corrects it by one die's difference
    // and does not add them up again. Both therefore start from 0 together.
    std::fill(std::begin(p->dice), std::end(p->dice), 0u);
    return SP_OK;
}
int sp_pinknoise_compute(sp_data *, sp_pinknoise *p, float *, float *out) noexcept
{
    // Die k is rethrown when the counter has k trailing zero bits: die 0 every other sample,
    // die 6 every 64th. The sums wrap past 2^31, so they are kept in unsigned arithmetic.
    const uint32_t counter = static_cast<uint32_t>(p->counter);
    // The bit at 64 bounds the result, so the index stays within the seven dice: counter 4 gives k
    // = 2, while 0 and 64 give k = 6.
    const int k = std::countr_zero((counter & 63u) | 64u);
    // One generator step makes the die and a second, with other constants, the white value. Each
    // loses three bits, so seven dice and a white value sum to less than 8 × 2^29 = 2^32 and fit
    // the unsigned total.
    const uint32_t s1 = p->seed * 1664525u + 1013904223u;
    const uint32_t die = s1 >> 3;
    const uint32_t total = static_cast<uint32_t>(p->total) + die - p->dice[k];
    p->dice[k] = die;
    p->last_die = die;
    p->total = static_cast<int32_t>(total);
    const uint32_t s2 = s1 * 1103515245u + 12345u;
    p->seed = s2;
    p->white = s2 >> 3;
    // Places 0 … 2^32 on about −1.25 … 1.42. Truncating to 1/16384 steps and dividing by 32767
    // then roughly halves this, to about −0.63 … 0.71 before `amp`.
    const float v = static_cast<float>(total + p->white) * 6.2088173e-10f - 1.0f - 0.25f;
    *out = p->amp * (std::trunc(v * 16384.0f) / 32767.0f);
    const uint32_t next = counter + 1u;
    p->counter = static_cast<int32_t>(next == 0xffffffffu ? 0u : next);
    return SP_OK;
}

// Brownian noise.

int sp_brown_create(sp_brown **p)
{
    return sp::detail::createRecord(p);
}
int sp_brown_destroy(sp_brown **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_brown_init(sp_data *, sp_brown *p)
{
    p->running = 0.0f;
    return SP_OK;
}
int sp_brown_compute(sp_data *sp, sp_brown *p, float *, float *out) noexcept
{
    // A step that would leave ±8 is thrown again; from anywhere inside, at least half of
    // all steps are accepted.
    for (;;) {
        // A step lies in −0.5 … 0.5. Every rejected one uses up a shared draw, so the number of
        // draws per sample varies.
        const float step = (2.0f * u31(sp_rand(sp)) - 1.0f) * 0.5f;
        const float v = p->running + step;
        // The loop relies on `running` being within ±8 on entry: from beyond ±8.5 no step could be
        // accepted. Init starts it at 0 and just the accepted values are stored.
        if (v >= -8.0f && v <= 8.0f) {
            p->running = v;
            break;
        }
    }
    *out = p->running * 0.0625f;
    return SP_OK;
}

// Random impulses.

int sp_dust_create(sp_dust **p)
{
    return sp::detail::createRecord(p);
}
int sp_dust_destroy(sp_dust **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_dust_init(sp_data *sp, sp_dust *p)
{
    p->amp = 0.4f;
    p->density = 10.0f;
    p->bipolar = 0;
    // A cached density of 0 matches a threshold of 0, so the pair is valid from the start; the
    // default density of 10 differs and is worked out at the first compute.
    p->cached_density = 0.0f;
    p->cached_bipolar = 0;
    p->threshold = 0.0f;
    p->scale = 0.0f;
    p->sample_period = 1.0f / static_cast<float>(sp->sample_rate);
    p->last_random = sp_rand(sp);
    return SP_OK;
}
int sp_dust_compute(sp_data *sp, sp_dust *p, float *, float *out) noexcept
{
    // The scale depends on the mode too, so a change of either recomputes it.
    if (p->density != p->cached_density || p->bipolar != p->cached_bipolar) {
        // The chance of an impulse in one sample: 10 a second at 48000 Hz gives about 0.00021. The
        // scale stretches a draw below it to 0 … 1, or to 0 … 2 before the bipolar shift; a zero
        // threshold gets scale 0 instead of a division by zero.
        p->threshold = p->density * p->sample_period;
        p->scale = p->threshold > 0.0f ? (p->bipolar ? 2.0f : 1.0f) / p->threshold : 0.0f;
        p->cached_density = p->density;
        p->cached_bipolar = p->bipolar;
    }
    const uint32_t r = sp_rand(sp);
    p->last_random = r;
    const float u = u31(r);
    double value = 0.0;
    // The same draw decides on the impulse and sets its height. With a threshold of 0.0002, u =
    // 0.0001 gives 0.5, or 0 when bipolar.
    if (u < p->threshold) {
        value = static_cast<double>(p->scale) * static_cast<double>(u);
        if (p->bipolar)
            value -= 1.0;
    }
    *out = static_cast<float>(value * static_cast<double>(p->amp));
    return SP_OK;
}

// Random lines.

int sp_randi_create(sp_randi **p)
{
    return sp::detail::createRecord(p);
}
int sp_randi_destroy(sp_randi **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_randi_init(sp_data *sp, sp_randi *p)
{
    p->min = 0.0f;
    p->max = 1.0f;
    p->freq = 3.0f;
    p->phase = 0;
    // Phase steps per sample for 1 Hz: about 349.5 at 48000 Hz, so the default 3 Hz takes roughly
    // 16000 samples per segment.
    p->increment_per_hz = 16777216.0f / static_cast<float>(sp->sample_rate);
    uint32_t seed = privateStep(sp_rand(sp));
    p->start = unipolar(seed);
    seed = privateStep(seed);
    p->end = unipolar(seed);
    // Saved after both draws, so that compute carries on behind `end` and does not repeat it.
    p->seed = seed;
    p->slope = (p->end - p->start) * kPhaseStep;
    return SP_OK;
}
int sp_randi_compute(sp_data *, sp_randi *p, float *, float *out) noexcept
{
    *out = p->min + (p->max - p->min) * (p->start + static_cast<float>(p->phase) * p->slope);
    const uint32_t phase = static_cast<uint32_t>(p->phase) + phaseStep(rateMagnitude(p->freq) * p->increment_per_hz);
    p->phase = static_cast<int32_t>(phase & kPhaseMask);
    // Tests the sum before masking, while the stored phase keeps the overrun and so the average
    // rate. A step longer than a whole segment still starts just one new line.
    if (phase >= kPhaseRange) {
        p->start = p->end;
        p->seed = privateStep(p->seed);
        p->end = unipolar(p->seed);
        p->slope = (p->end - p->start) * kPhaseStep;
    }
    return SP_OK;
}

// Random steps.

int sp_randh_create(sp_randh **p)
{
    return sp::detail::createRecord(p);
}
int sp_randh_destroy(sp_randh **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_randh_init(sp_data *sp, sp_randh *p)
{
    p->freq = 10.0f;
    p->min = 0.0f;
    p->max = 1.0f;
    p->held = 0.0f;
    // Zero makes the first compute draw at once. That draw also replaces `hold`, before the modulo
    // uses it.
    p->counter = 0;
    p->hold = std::max<int32_t>(1, sp::detail::saturatingCast<int32_t>(sp->sample_rate / 10.0));
    return SP_OK;
}
int sp_randh_compute(sp_data *sp, sp_randh *p, float *, float *out) noexcept
{
    if (p->counter == 0) {
        p->held = p->min + (p->max - p->min) * u31(sp_rand(sp));
        const float f = rateMagnitude(p->freq);
        // At 48000 Hz, 10 Hz holds a value for 4801 samples. The lower bound of 1 keeps the modulo
        // valid; a rate of 0 draws on every sample.
        p->hold = f == 0.0f ? 1
                            : std::max<int32_t>(1, sp::detail::saturatingCast<int32_t>(
                                                       static_cast<float>(sp->sample_rate) / f + 1.0f));
    }
    *out = p->held;
    p->counter = (p->counter + 1) % p->hold;
    return SP_OK;
}

// Random lines at a random rate.

namespace {

// Opens the next segment with two shared draws, first the rate and then the end value. Masking the
// phase keeps the overrun of the last segment.
void jitterSegment(sp_data *sp, sp_jitter *p) noexcept
{
    const uint32_t r1 = sp_rand(sp);
    // r1 is already 31 bits: the whole of it spans min_rate … max_rate.
    p->rate = p->min_rate + (p->max_rate - p->min_rate) * static_cast<float>(static_cast<double>(r1) / 2147483647.0);
    p->phase = static_cast<int32_t>(static_cast<uint32_t>(p->phase) & kPhaseMask);
    p->start = p->end;
    p->end = static_cast<float>(static_cast<double>(sp_rand(sp)) / 2147483647.0);
    p->slope = (p->end - p->start) * kPhaseStep;
}

} // namespace

int sp_jitter_create(sp_jitter **p)
{
    return sp::detail::createRecord(p);
}
int sp_jitter_destroy(sp_jitter **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_jitter_init(sp_data *sp, sp_jitter *p)
{
    p->amp = 0.5f;
    p->min_rate = 0.5f;
    p->max_rate = 4.0f;
    p->rate = 0.0f;
    p->phase = 0;
    p->first = 1;
    p->step_rate = -1;
    p->start = 0.0f;
    p->end = u31d(sp_rand(sp));
    p->slope = 0.0f;
    return SP_OK;
}
int sp_jitter_compute(sp_data *sp, sp_jitter *p, float *, float *out) noexcept
{
    if (p->first) {
        // The first output is the value drawn at init. The new segment then starts from it at
        // phase 0, so the second compute gives it once more.
        p->first = 0;
        *out = p->end * p->amp;
        jitterSegment(sp, p);
        return SP_OK;
    }
    *out = (p->start + static_cast<float>(p->phase) * p->slope) * p->amp;
    if (sp->sample_rate != p->step_rate) { // a division, only when the rate changes
        p->step_rate = sp->sample_rate;
        // Integer division drops the fraction: 2^24 / 44100 gives 380, not 380.4, so segments run
        // slightly longer than the rate says.
        p->step_per_hz = static_cast<int32_t>(kPhaseRange) / std::max<int32_t>(1, sp->sample_rate);
    }
    const int32_t perHz = p->step_per_hz;
    const uint32_t phase =
        static_cast<uint32_t>(p->phase) + phaseStep(rateMagnitude(p->rate) * static_cast<float>(perHz));
    // Stored unmasked; jitterSegment masks it when a new segment begins.
    p->phase = static_cast<int32_t>(phase);
    if (phase >= kPhaseRange)
        jitterSegment(sp, p);
    return SP_OK;
}

// Random spline.

namespace {

float splineRate(const sp_rspline *p, float draw) noexcept
{
    return p->min_rate + draw * (p->max_rate - p->min_rate);
}

// Shifts the points by one, draws a new third one and fits a cubic from p1 to p2. Dropping whole
// cycles turns a phase of 2.3 into 0.3. The increment must be worked out before the seed moves on.
void splineSegment(sp_rspline *p) noexcept
{
    // The rate's draw does not advance the generator; the bipolar step does.
    p->increment = splineRate(p, unipolar(privateStep(p->seed))) * p->sample_period;
    // Whole cycles are dropped at once: a huge increment must not loop for long.
    if (!std::isfinite(p->phase))
        p->phase = 0.0f;
    else if (p->phase > 1.0f)
        p->phase -= std::ceil(p->phase) - 1.0f;
    p->p1 = p->p2;
    p->p2 = p->p3;
    p->seed = bipolarStep(p->seed);
    p->p3 = bipolar(p->seed);
    // The old end slope becomes the start slope, so the curve has no corner at the join. The new
    // one is half the difference between the neighbours of p2, which is why the points shift
    // first.
    p->slope0 = p->slope1;
    p->slope1 = (p->p3 - p->p1) * 0.5f;
    const float d = p->p2 - p->p1;
    const float e0 = p->slope0 - d;
    const float e1 = p->slope1 - d;
    // e0 and e1 tell how far the end slopes differ from the straight line's; if both are 0, the
    // cubic terms vanish. At x = 1 the terms sum to d, so the curve lands on p2.
    p->c3 = e0 + e1;
    p->c2 = static_cast<float>(-(static_cast<double>(e1) + 2.0 * static_cast<double>(e0)));
}

} // namespace

int sp_rspline_create(sp_rspline **p)
{
    return sp::detail::createRecord(p);
}
int sp_rspline_destroy(sp_rspline **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_rspline_init(sp_data *sp, sp_rspline *p)
{
    p->min = 0.0f;
    p->max = 1.0f;
    p->min_rate = 0.1f;
    p->max_rate = 3.0f;
    p->increment = 0.0f;
    p->phase = 0.0f;
    p->sample_period = 1.0f / static_cast<float>(sp->sample_rate);
    uint32_t seed = privateStep(sp_rand(sp));
    p->p1 = 0.0f;
    p->p2 = unipolar(seed);
    seed = privateStep(seed);
    p->p3 = unipolar(seed);
    p->seed = seed;
    // Zero slopes make the first segment leave its start point flat.
    p->slope0 = 0.0f;
    p->slope1 = 0.0f;
    p->c2 = 0.0f;
    p->c3 = 0.0f;
    p->first = 1;
    return SP_OK;
}
int sp_rspline_compute(sp_data *, sp_rspline *p, float *, float *out) noexcept
{
    float x = p->phase;
    if (p->first) {
        // Uses the same unadvanced draw as splineSegment, so the first step equals the increment
        // set there, apart from rounding.
        const float rate = splineRate(p, unipolar(privateStep(p->seed)));
        x += static_cast<float>(static_cast<double>(rate) * static_cast<double>(p->sample_period));
        p->phase = x;
        splineSegment(p);
    } else {
        x += p->increment;
        p->phase = x;
        // Written as a negation so that a NaN phase also enters splineSegment, which resets it to
        // 0.
        if (!(x < 1.0f))
            splineSegment(p);
    }
    // Read again, since splineSegment may have folded the phase.
    x = p->phase;
    const float y = ((p->c3 * x + p->c2) * x + p->slope0) * x + p->p1;
    *out = p->min + y * (p->max - p->min);
    p->first = 0;
    return SP_OK;
}

// Triggered random values.

int sp_trand_create(sp_trand **p)
{
    return sp::detail::createRecord(p);
}
int sp_trand_destroy(sp_trand **p)
{
    return sp::detail::destroyRecord(p);
}
int sp_trand_init(sp_data *, sp_trand *p)
{
    p->min = 0.0f;
    p->max = 1.0f;
    p->held = 0.0f;
    return SP_OK;
}
int sp_trand_compute(sp_data *sp, sp_trand *p, float *trigger, float *out) noexcept
{
    // Tests the level, not an edge: a trigger that stays non-zero draws a new value on every
    // sample. Until the first trigger the output is 0, whatever `min` and `max` are.
    if (*trigger != 0.0f)
        p->held = p->min + (p->max - p->min) * u31(sp_rand(sp));
    *out = p->held;
    return SP_OK;
}
