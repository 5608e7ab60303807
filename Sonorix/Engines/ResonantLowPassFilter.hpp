#pragma once

#include "Sonorix/Engines/FusedMultiplyAdd.hpp"

#include <cmath>

namespace SonorixCore {

/// A second-order resonant low-pass section from a cutoff in hertz and a linear damping
/// (1/Q: smaller resonates more), with unit gain at 0 Hz.
struct ResonantLowPassFilter {
    static constexpr double lowestCutoff = 12.0;
    static constexpr float leastDamping = 0.1f;
    static constexpr double mostDamping = 10.0;

    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double rateHz = 44100;
    /// The settings of the current coefficients, after clamping; −1 before any.
    double previousCutoff = -1;
    double previousLinearResonance = -1;

    /// Builds the shared sine table on first use, so that no render ever builds it.
    ResonantLowPassFilter();
    void init(double sampleRate) noexcept;
    /// Unchanged settings keep the coefficients and the state.
    void setParameters(double cutoffHz, double resLinear) noexcept;

    /// One sample through the section: fused multiply-adds in double, rounded to float.
    float process(float sample) noexcept;
};

SX_INLINE_INTO_CLONES inline float ResonantLowPassFilter::process(float sample) noexcept
{
    const double x = sample;
    double y = a0 * x;
    y = std::fma(a1, x1, y);
    y = std::fma(a2, x2, y);
    y = std::fma(-b1, y1, y);
    y = std::fma(-b2, y2, y);
    const float out = float(y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = out;
    return out;
}

/// sin 2πx from the shared 2048-point table.
float sineLookup(float x) noexcept;

} // namespace SonorixCore
