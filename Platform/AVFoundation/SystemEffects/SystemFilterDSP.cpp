/*
 * Filters each channel in place with one second-order section. process compares the two parameters
 * with the pair last designed for, calls design on a difference, and runs every prepared channel
 * with the same coefficients but its own state. prepare allocates that state and invalidates the
 * design, so it comes before process.
 */
#include "Platform/AVFoundation/SystemEffects/SystemFilterDSP.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Keeps w0 below π, where the sine and with it the damping term would vanish. At 44100 Hz a cutoff
// of 22050 Hz is used as 21609 Hz.
constexpr double kHighestCutoffRatio = 0.49;
} // namespace

void SystemFilterDSPCore::prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    channels_ = channelCount;
    state_ = std::make_unique<ChannelState[]>(channels_);
    designedCutoff_ = -1.0f; // the rate may have changed
    reset();
}

void SystemFilterDSPCore::reset() noexcept
{
    for (std::uint32_t c = 0; c < channels_; ++c) {
        state_[c] = {};
    }
}

// Unlike the store's own clamped read, this also sends infinities to the default: a low-pass
// cutoff of +infinity becomes 6900 Hz, not 22050 Hz.
float SystemFilterDSPCore::used(std::size_t index) const noexcept
{
    const float written = values_.get(table_[index].address);
    return std::isfinite(written) ? table_[index].clamp(written) : table_[index].defaultValue;
}

SystemFilterDSPCore::Coefficients SystemFilterDSPCore::design(double cutoff, double decibels) const noexcept
{
    const double w0 =
        2.0 * std::numbers::pi * std::min(cutoff, kHighestCutoffRatio * sampleRate_) / sampleRate_;
    const double cosW = std::cos(w0), sinW = std::sin(w0);
    double b0, b1, b2, a0, a1, a2;
    switch (shape_) {
    case SystemFilterShape::highPass:
    case SystemFilterShape::lowPass: {
        const double q = std::pow(10.0, decibels / 20.0) / std::numbers::sqrt2;
        const double alpha = sinW / (2.0 * q);
        const double sign = shape_ == SystemFilterShape::lowPass ? 1.0 : -1.0;
        b1 = sign * (1.0 - sign * cosW); // low: 1 − cos, high: −(1 + cos)
        b0 = b2 = (1.0 - sign * cosW) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    }
    case SystemFilterShape::highShelf:
    case SystemFilterShape::lowShelf: {
        // Dividing by 40 makes A the square root of the shelf's linear gain, which is A²: 40 dB
        // gives A = 10 and a gain of 100.
        const double A = std::pow(10.0, decibels / 40.0);
        const double twoRootAAlpha = 2.0 * std::sqrt(A) * sinW / 2.0 * std::numbers::sqrt2; // slope 1
        // The high shelf is the low shelf with cos w0 negated and b1, a1 sign-flipped.
        const double sign = shape_ == SystemFilterShape::lowShelf ? 1.0 : -1.0;
        const double c = sign * cosW;
        b0 = A * ((A + 1.0) - (A - 1.0) * c + twoRootAAlpha);
        b1 = sign * 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - twoRootAAlpha);
        a0 = (A + 1.0) + (A - 1.0) * c + twoRootAAlpha;
        a1 = sign * -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - twoRootAAlpha;
        break;
    }
    default:
        // A shape outside the four gets the default coefficients, which pass the signal unchanged.
        return {};
    }
    // Dividing by a0 here spares the sample loop that division.
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void SystemFilterDSPCore::process(float *const *channels, std::uint32_t channelCount,
                                  std::uint32_t frames) noexcept
{
    const float cutoff = used(0), shape = used(1);
    // used returns finite numbers, so this test settles; a NaN would differ from itself and force
    // a redesign at every call.
    if (cutoff != designedCutoff_ || shape != designedShape_) {
        coefficients_ = design(cutoff, shape);
        designedCutoff_ = cutoff;
        designedShape_ = shape;
    }
    const Coefficients k = coefficients_;
    // Channels beyond the prepared count have no state and pass through unfiltered.
    const std::uint32_t count = std::min(channelCount, channels_);
    for (std::uint32_t c = 0; c < count; ++c) {
        float *samples = channels[c];
        // The state is carried from call to call, so that block boundaries leave no break in the
        // output.
        double z1 = state_[c].z1, z2 = state_[c].z2;
        // Transposed direct form II.
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double x = samples[i];
            const double y = k.b0 * x + z1;
            // z1 has to be updated before z2, because it needs the previous sample's z2.
            z1 = k.b1 * x - k.a1 * y + z2;
            z2 = k.b2 * x - k.a2 * y;
            samples[i] = float(y);
        }
        state_[c] = {z1, z2};
    }
}
