/*
 * Filters a stream of samples one at a time or in runs, with each filter's coefficients and
 * history kept in its own record. An init call has to come first: it clears the history and stores
 * the rate factors the filter needs. Tone and Butterworth computes then compare the parameters
 * with their stored copies, derive new coefficients if they differ, and run the recurrence. The
 * four Butterworth filters differ in the coefficients they pass to storeSection, while runSection
 * does the arithmetic for them all.
 */
#include "Sonorix/DSP/Filters.hpp"

#include <cmath>
#include <numbers>

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr float kDefaultCutoff = 1000.0f;

float twoPiOverRate(const sp_data *sp)
{
    return static_cast<float>(2.0 * std::numbers::pi / sp->sample_rate);
}

float piOverRate(const sp_data *sp)
{
    return static_cast<float>(std::numbers::pi / sp->sample_rate);
}

// prev_cutoff starts equal to cutoff because the coefficients are made here; the first compute
// redoes them only if the caller has moved cutoff since. The rate factor must be stored before
// tonePole uses it.
template <class Filter> void initTone(sp_data *sp, Filter *p)
{
    p->cutoff = kDefaultCutoff;
    p->prev_cutoff = kDefaultCutoff;
    p->prev_out = 0.0f;
    p->two_pi_over_sr = twoPiOverRate(sp);
    p->c2 = sp::detail::tonePole(p->cutoff * p->two_pi_over_sr);
    p->c1 = 1.0f - p->c2;
}

template <class Filter> void clearSection(Filter *p)
{
    p->z1 = 0.0f;
    p->z2 = 0.0f;
}

template <class Filter> void storeSection(Filter *p, double a1, double a2, double a3, double a4, double a5)
{
    p->a1 = static_cast<float>(a1);
    p->a2 = static_cast<float>(a2);
    p->a3 = static_cast<float>(a3);
    p->a4 = static_cast<float>(a4);
    p->a5 = static_cast<float>(a5);
}

/// The second-order section the four Butterworth filters share.
template <class Filter> float runSection(Filter *p, float x) noexcept
{
    // t is the section's internal signal and z1, z2 are its last two values, so the response is
    // (a1 + a2·z⁻¹ + a3·z⁻²) / (1 + a4·z⁻¹ + a5·z⁻²).
    const float t = x - p->a4 * p->z1 - p->a5 * p->z2;
    const float y = p->a1 * t + p->a2 * p->z1 + p->a3 * p->z2;
    // z2 must take the old z1 first; in the other order both would hold t.
    p->z2 = p->z1;
    p->z1 = t;
    return y;
}

/// Band filters recompute when either the centre or the width moves.
template <class Filter> bool bandMoved(Filter *p) noexcept
{
    if (p->bandwidth == p->prev_bandwidth && p->freq == p->prev_freq) {
        return false;
    }
    // Once the new pair is stored a second call returns false, so the caller has to recompute on
    // the true result.
    p->prev_bandwidth = p->bandwidth;
    p->prev_freq = p->freq;
    return true;
}

// Leaves a1 to a5 unset. Compute passes its mute test only with a non-zero bandwidth, which cannot
// equal the zeroed prev_bandwidth, so the first unmuted call fills them.
template <class Filter> void initBand(sp_data *sp, Filter *p, float bandwidth)
{
    p->freq = kDefaultCutoff;
    p->bandwidth = bandwidth;
    p->prev_freq = 0.0f;
    p->prev_bandwidth = 0.0f;
    p->pi_over_sr = piOverRate(sp);
    p->two_pi_over_sr = twoPiOverRate(sp);
    clearSection(p);
}

template <class Filter> void initPass(sp_data *sp, Filter *p)
{
    p->cutoff = kDefaultCutoff;
    // Differs from any cutoff that passes the mute test, which forces the coefficients to be made
    // on the first unmuted compute.
    p->prev_cutoff = 0.0f;
    p->pi_over_sr = piOverRate(sp);
    clearSection(p);
}

} // namespace

float sp::detail::tonePole(float angle) noexcept
{
    // Setting the power gain (1 − p)² / (1 − 2p·cos(angle) + p²) to one half gives p² − 2bp + 1 =
    // 0. The two roots are reciprocals, and the smaller one is the stable pole. For 1000 Hz at
    // 44100 Hz the angle is 0.1425, b is 1.0101 and the pole is about 0.867.
    const double b = 2.0 - std::cos(static_cast<double>(angle));
    return static_cast<float>(b - std::sqrt(b * b - 1.0));
}

// Tone: y = c1·x + c2·y[-1].

int sp_tone_create(sp_tone **p)
{
    return sp::detail::createRecord(p);
}
int sp_tone_destroy(sp_tone **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_tone_init(sp_data *sp, sp_tone *p)
{
    initTone(sp, p);
    return SP_OK;
}

int sp_tone_compute(sp_data *, sp_tone *p, float *in, float *out) noexcept
{
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        p->c2 = sp::detail::tonePole(p->cutoff * p->two_pi_over_sr);
        p->c1 = 1.0f - p->c2;
    }
    const float y = p->c1 * *in + p->c2 * p->prev_out;
    p->prev_out = y;
    *out = y;
    return SP_OK;
}

void sp_tone_compute_frames(sp_tone *p, const float *in, float *out, unsigned count) noexcept
{
    // Leaves before the cutoff test, so a changed cutoff waits for the next call that has frames.
    if (count == 0) {
        return;
    }
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        p->c2 = sp::detail::tonePole(p->cutoff * p->two_pi_over_sr);
        p->c1 = 1.0f - p->c2;
    }
    // The state in registers for the run; the same products and sums as frame by frame.
    const float c1 = p->c1;
    const float c2 = p->c2;
    float y = p->prev_out;
    for (unsigned i = 0; i < count; ++i) {
        // in[i] is read before out[i] is written, which is what allows one buffer for both.
        y = c1 * in[i] + c2 * y;
        out[i] = y;
    }
    p->prev_out = y;
}

// Tone complement: y = c2·(y[-1] − x[-1] + x).

int sp_atone_create(sp_atone **p)
{
    return sp::detail::createRecord(p);
}
int sp_atone_destroy(sp_atone **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_atone_init(sp_data *sp, sp_atone *p)
{
    initTone(sp, p);
    return SP_OK;
}

int sp_atone_compute(sp_data *, sp_atone *p, float *in, float *out) noexcept
{
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        p->c2 = sp::detail::tonePole(p->cutoff * p->two_pi_over_sr);
    }
    const float x = *in;
    const float y = p->c2 * (p->prev_out + x);
    *out = y;
    // Folding y[-1] − x[-1] into one value saves a second history field. With c2 = 0.867, a
    // constant input of 1 gives 0.867, then 0.867 · (−0.133 + 1) = 0.752, and decays toward 0.
    p->prev_out = y - x;
    return SP_OK;
}

// DC blocker: y = x − x[-1] + gain·y[-1].

int sp_dcblock_create(sp_dcblock **p)
{
    return sp::detail::createRecord(p);
}
int sp_dcblock_destroy(sp_dcblock **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_dcblock_init(sp_data *, sp_dcblock *p)
{
    p->prev_out = 0.0f;
    p->prev_in = 0.0f;
    // The pole does not depend on the sample rate: a constant input of 1 gives 1, 0.99, 0.9801 and
    // so on.
    p->gain = 0.99f;
    return SP_OK;
}

int sp_dcblock_compute(sp_data *, sp_dcblock *p, float *in, float *out) noexcept
{
    const float x = *in;
    const float y = x - p->prev_in + p->gain * p->prev_out;
    p->prev_out = y;
    p->prev_in = x;
    *out = y;
    return SP_OK;
}

void sp_dcblock_compute_frames(sp_dcblock *p, const float *in, float *out, unsigned count) noexcept
{
    const float gain = p->gain;
    float previousIn = p->prev_in;
    float y = p->prev_out;
    for (unsigned i = 0; i < count; ++i) {
        const float x = in[i];
        y = x - previousIn + gain * y;
        previousIn = x;
        out[i] = y;
    }
    p->prev_out = y;
    p->prev_in = previousIn;
}

// Butterworth low-pass and high-pass. A non-positive cutoff mutes the output and leaves
// coefficients and history as they were.

int sp_butlp_create(sp_butlp **p)
{
    return sp::detail::createRecord(p);
}
int sp_butlp_destroy(sp_butlp **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_butlp_init(sp_data *sp, sp_butlp *p)
{
    initPass(sp, p);
    return SP_OK;
}

int sp_butlp_compute(sp_data *, sp_butlp *p, float *in, float *out) noexcept
{
    // prev_cutoff is held too, so returning to the same cutoff resumes with the old coefficients
    // and history.
    if (p->cutoff <= 0.0f) {
        *out = 0.0f;
        return SP_OK;
    }
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        // The tangent maps the cutoff exactly onto the digital frequency axis. At a quarter of the
        // sample rate c is 1, so a1 = 0.2929, a2 = 0.5858, a4 = 0 and a5 = 0.1716; the DC gain is
        // 1.1716 / 1.1716 = 1.
        const double c = 1.0 / std::tan(static_cast<double>(p->cutoff * p->pi_over_sr));
        const double a1 = 1.0 / (1.0 + kSqrt2 * c + c * c);
        storeSection(p, a1, 2.0 * a1, a1, 2.0 * (1.0 - c * c) * a1, (1.0 - kSqrt2 * c + c * c) * a1);
    }
    *out = runSection(p, *in);
    return SP_OK;
}

int sp_buthp_create(sp_buthp **p)
{
    return sp::detail::createRecord(p);
}
int sp_buthp_destroy(sp_buthp **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_buthp_init(sp_data *sp, sp_buthp *p)
{
    initPass(sp, p);
    return SP_OK;
}

int sp_buthp_compute(sp_data *, sp_buthp *p, float *in, float *out) noexcept
{
    if (p->cutoff <= 0.0f) {
        *out = 0.0f;
        return SP_OK;
    }
    if (p->cutoff != p->prev_cutoff) {
        p->prev_cutoff = p->cutoff;
        // c is the reciprocal of the low-pass one, and a2 is negative, so a1 + a2 + a3 = 0 blocks
        // DC.
        const double c = std::tan(static_cast<double>(p->cutoff * p->pi_over_sr));
        const double a1 = 1.0 / (1.0 + kSqrt2 * c + c * c);
        storeSection(p, a1, -2.0 * a1, a1, 2.0 * (c * c - 1.0) * a1, (1.0 - kSqrt2 * c + c * c) * a1);
    }
    *out = runSection(p, *in);
    return SP_OK;
}

// Butterworth band-pass and band-reject. A non-positive bandwidth mutes the output and leaves
// coefficients and history as they were.

int sp_butbp_create(sp_butbp **p)
{
    return sp::detail::createRecord(p);
}
int sp_butbp_destroy(sp_butbp **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_butbp_init(sp_data *sp, sp_butbp *p)
{
    initBand(sp, p, 10.0f);
    return SP_OK;
}

int sp_butbp_compute(sp_data *, sp_butbp *p, float *in, float *out) noexcept
{
    if (p->bandwidth <= 0.0f) {
        *out = 0.0f;
        return SP_OK;
    }
    if (bandMoved(p)) {
        // The width sets c and the centre sets d, so the two tune separately. The numerator a1·(1
        // − z⁻²) is zero at DC and at half the sample rate, and the gain at the centre is 1.
        const double c = 1.0 / std::tan(static_cast<double>(p->bandwidth * p->pi_over_sr));
        const double d = 2.0 * std::cos(static_cast<double>(p->freq * p->two_pi_over_sr));
        const double a1 = 1.0 / (1.0 + c);
        storeSection(p, a1, 0.0, -a1, -c * d * a1, (c - 1.0) * a1);
    }
    *out = runSection(p, *in);
    return SP_OK;
}

int sp_butbr_create(sp_butbr **p)
{
    return sp::detail::createRecord(p);
}
int sp_butbr_destroy(sp_butbr **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_butbr_init(sp_data *sp, sp_butbr *p)
{
    initBand(sp, p, 1000.0f);
    return SP_OK;
}

int sp_butbr_compute(sp_data *, sp_butbr *p, float *in, float *out) noexcept
{
    if (p->bandwidth <= 0.0f) {
        *out = 0.0f;
        return SP_OK;
    }
    if (bandMoved(p)) {
        const double c = std::tan(static_cast<double>(p->bandwidth * p->pi_over_sr));
        const double d = 2.0 * std::cos(static_cast<double>(p->freq * p->two_pi_over_sr));
        const double a1 = 1.0 / (1.0 + c);
        // The numerator a1·(1 − d·z⁻¹ + z⁻²) has its zeros on the unit circle at freq, which
        // cancels that frequency. The same value serves as a2 and a4.
        const double a2 = -d * a1;
        storeSection(p, a1, a2, a1, a2, (1.0 - c) * a1);
    }
    *out = runSection(p, *in);
    return SP_OK;
}
