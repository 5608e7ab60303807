#pragma once

#include <cmath>

namespace SonorixCore {

/// A phase in cycles brought into [0, 1). Anything else a bend or a bad value may produce
/// (huge, infinite, not a number) becomes a usable phase too, so a table read never leaves
/// its table and never loops long.
inline float wrapPhase(float phase) noexcept
{
    if (phase >= 0.0f && phase < 1.0f) {
        return phase;
    }
    phase -= std::floor(phase);
    return phase >= 0.0f && phase < 1.0f ? phase : 0.0f;
}

/// One step of a phase: phase + multiplier × step in one fused multiply-add, wrapped.
inline float advancePhase(float phase, float multiplier, float step) noexcept
{
    phase = std::fma(multiplier, step, phase);
    if (phase >= 1.0f && phase < 2.0f) {
        return phase - 1.0f;
    }
    return wrapPhase(phase);
}

/// Linear interpolation in one cycle of `n` points at a phase in cycles, wrapped; the
/// weights in double, the second product in float.
inline float interpolateCycle(const float *table, int n, float phase) noexcept
{
    const float position = wrapPhase(phase) * float(n);
    const int i = int(position);
    const int j = i + 1 == n ? 0 : i + 1;
    const float fraction = position - float(i);
    return float((1.0 - double(fraction)) * table[i] + double(fraction * table[j]));
}

} // namespace SonorixCore
