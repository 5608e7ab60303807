#include "Sonorix/DSP/Distortion.hpp"

#include <cmath>
#include <numbers>

namespace {

// Far below any hold length in use and below 2^24, where a float still counts whole samples.
constexpr int32_t kFoldRebaseCount = 1 << 24;

/// Counts the fold's values from the current sample again. Subtracting the same whole
/// number from both keeps the distance between them, which is all the hold pattern uses.
void rebaseFold(sp_fold *p) noexcept
{
    p->position = static_cast<float>(static_cast<double>(p->position) - p->sample_count);
    p->sample_count = 0;
}

/// 2^n for a whole n; exact, and far cheaper per sample than pow where n fits an exponent.
float powerOfTwo(float n) noexcept
{
    if (n >= -160.0f && n <= 160.0f) {
        return static_cast<float>(std::ldexp(1.0, static_cast<int>(n)));
    }
    return static_cast<float>(std::pow(2.0, static_cast<double>(n)));
}

constexpr int kOversampling = 8;

// The interpolation and decimation low-pass at eight times the sample rate.
constexpr float kHalfBandSections[6][5] = {
    {2.60687e-05f, 2.98697e-05f, 2.60687e-05f, -1.31885f, 0.437162f},
    {1.0f, -0.800256f, 1.0f, -1.38301f, 0.496576f},
    {1.0f, -1.42083f, 1.0f, -1.48787f, 0.594413f},
    {1.0f, -1.6374f, 1.0f, -1.60688f, 0.707142f},
    {1.0f, -1.7261f, 1.0f, -1.7253f, 0.822156f},
    {1.0f, -1.75999f, 1.0f, -1.84111f, 0.938811f},
};

// 2π · 5 Hz, the corner of the DC blocker after the shaper.
constexpr double kDCBlockCorner = 31.415926;

void setSection(sp_saturator_section &s, double b0, double b1, double b2, double a1, double a2)
{
    s.b0 = static_cast<float>(b0);
    s.b1 = static_cast<float>(b1);
    s.b2 = static_cast<float>(b2);
    s.a1 = static_cast<float>(a1);
    s.a2 = static_cast<float>(a2);
    s.s1 = 0.0f;
    s.s2 = 0.0f;
}

float runSection(sp_saturator_section &s, float x) noexcept
{
    const float y = s.b0 * x + s.s1;
    s.s1 = s.b1 * x + s.s2 - s.a1 * y;
    s.s2 = s.b2 * x - s.a2 * y;
    return y;
}

template <std::size_t N> float runCascade(sp_saturator_section (&sections)[N], float x) noexcept
{
    for (auto &s : sections) {
        x = runSection(s, x);
    }
    return x;
}

} // namespace

// Decimator.

int sp_fold_create(sp_fold **p)
{
    return sp::detail::createRecord(p);
}
int sp_fold_destroy(sp_fold **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_fold_init(sp_data *, sp_fold *p)
{
    p->hold_length = 1000.0f;
    p->position = 0.0f;
    p->sample_count = 0;
    p->value = 0.0f;
    return SP_OK;
}

int sp_fold_compute(sp_data *, sp_fold *p, float *in, float *out) noexcept
{
    // Long holds take no value for a while; the counter must not run out meanwhile.
    if (p->sample_count >= kFoldRebaseCount) {
        rebaseFold(p);
    }
    if (p->position < static_cast<float>(p->sample_count)) {
        rebaseFold(p);
        p->position += p->hold_length;
        // A hold shorter than a sample takes every sample; the next position must not fall
        // further behind, or a longer hold set later would wait for it to catch up.
        if (!(p->position >= 0.0f)) {
            p->position = 0.0f;
        }
        p->value = *in;
    }
    *out = p->value;
    ++p->sample_count;
    return SP_OK;
}

// Bit crusher.

int sp_bitcrush_create(sp_bitcrush **p)
{
    return sp::detail::createRecord(p);
}

int sp_bitcrush_destroy(sp_bitcrush **p)
{
    if (*p) {
        sp_fold_destroy(&(*p)->fold);
    }
    return sp::detail::destroyRecord(p);
}

int sp_bitcrush_init(sp_data *sp, sp_bitcrush *p)
{
    p->bit_depth = 8.0f;
    p->sample_rate = 10000.0f;
    if (!p->fold && sp_fold_create(&p->fold) != SP_OK) {
        return SP_NOT_OK;
    }
    return sp_fold_init(sp, p->fold);
}

int sp_bitcrush_compute(sp_data *sp, sp_bitcrush *p, float *in, float *out) noexcept
{
    if (!p->fold) {
        *out = 0.0f;
        return SP_NOT_OK;
    }
    // Quantise on a 16-bit grid offset by half a unit: floor((x + 0.5)·bits)/bits − 0.5.
    const float bits = powerOfTwo(std::floor(p->bit_depth));
    const float u = *in * 65536.0f + 32768.0f;
    const float q = std::floor(static_cast<float>(static_cast<double>(u) * (bits / 65536.0)));
    float y = static_cast<float>(static_cast<double>(q) * (65536.0 / bits) - 32768.0);

    p->fold->hold_length = static_cast<float>(sp->sample_rate) / p->sample_rate;
    sp_fold_compute(sp, p->fold, &y, &y);
    *out = y * (1.0f / 65536.0f);
    return SP_OK;
}

// Distortion.

int sp_dist_create(sp_dist **p)
{
    return sp::detail::createRecord(p);
}
int sp_dist_destroy(sp_dist **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_dist_init(sp_data *, sp_dist *p)
{
    p->pregain = 2.0f;
    p->postgain = 0.5f;
    p->positive_shape = 0.0f;
    p->negative_shape = 0.0f;
    return SP_OK;
}

int sp_dist_compute(sp_data *, sp_dist *p, float *in, float *out) noexcept
{
    const float pg = static_cast<float>(p->pregain * 6.5536);
    const float s1 = static_cast<float>(p->positive_shape * 4.096 + pg);
    const float s2 = static_cast<float>(p->negative_shape * 4.096 - pg);
    const float post = static_cast<float>(p->postgain * 0.61035156 * 0.5);
    const double x = *in;
    // (e^(s1·x) − e^(s2·x)) / cosh(pg·x), with every exponent lowered by m = |pg·x| so that
    // the exponentials stay finite where the quotient is: a large input then meets the curve's
    // limit of ±2 × post-gain instead of ∞/∞, and so does a value beyond the float range.
    const double m = std::abs(x * pg);
    const double y = 2.0 * (std::exp(x * s1 - m) - std::exp(x * s2 - m)) / (1.0 + std::exp(-2.0 * m)) * post;
    const float narrowed = static_cast<float>(y);
    if (std::isfinite(narrowed) || std::isnan(x)) {
        *out = narrowed;
    } else {
        *out = static_cast<float>(std::copysign(2.0 * post, x));
    }
    return SP_OK;
}

// Saturator.

int sp_saturator_create(sp_saturator **p)
{
    return sp::detail::createRecord(p);
}
int sp_saturator_destroy(sp_saturator **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_saturator_init(sp_data *sp, sp_saturator *p)
{
    p->drive = 1.0f;
    p->dcoffset = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float *c = kHalfBandSections[i];
        setSection(p->up_filter[i], c[0], c[1], c[2], c[3], c[4]);
        setSection(p->down_filter[i], c[0], c[1], c[2], c[3], c[4]);
    }
    // Bilinear transform of s / (s + ω) at the oversampled rate, written as a second-order
    // section (numerator and denominator share the factor 1 + z⁻¹).
    const double k = 2.0 * static_cast<double>(kOversampling * sp->sample_rate);
    const double a0 = k + kDCBlockCorner;
    for (auto &s : p->dc_block) {
        setSection(s, k / a0, 0.0, -k / a0, 2.0 * kDCBlockCorner / a0, (kDCBlockCorner - k) / a0);
    }
    return SP_OK;
}

int sp_saturator_compute(sp_data *, sp_saturator *p, float *in, float *out) noexcept
{
    float y = 0.0f;
    for (int k = 0; k < kOversampling; ++k) {
        // Zero-stuffing: the gain of 8 makes up for the seven zeros.
        float v = k == 0 ? p->drive * *in * static_cast<float>(kOversampling) : 0.0f;
        v = runCascade(p->up_filter, v);
        const double shaped = static_cast<double>(v + p->dcoffset);
        v = static_cast<float>(shaped / (std::fabs(shaped) + 1.0));
        v = runCascade(p->dc_block, v);
        y = runCascade(p->down_filter, v);
    }
    *out = y;
    return SP_OK;
}

// Clipper.

int sp_clip_create(sp_clip **p)
{
    return sp::detail::createRecord(p);
}
int sp_clip_destroy(sp_clip **p)
{
    return sp::detail::destroyRecord(p);
}

int sp_clip_init(sp_data *, sp_clip *p)
{
    p->limit = 1.0f;
    p->k1 = static_cast<float>(std::numbers::pi / 2.0);
    return SP_OK;
}

int sp_clip_compute(sp_data *, sp_clip *p, float *in, float *out) noexcept
{
    const float x = *in;
    p->k1 = static_cast<float>(std::numbers::pi / (2.0 * p->limit));
    if (x >= p->limit) {
        *out = p->limit;
    } else if (x <= -p->limit) {
        *out = -p->limit;
    } else {
        *out = p->limit * static_cast<float>(std::sin(static_cast<double>(p->k1 * x)));
    }
    return SP_OK;
}
