#pragma once

#include "Sonorix/Engines/FunctionTable.hpp"

namespace SonorixCore {

/// The 2048-point unit sine from which the voice filters take sines and cosines.
const FunctionTable &filterSineTable();

/// One resonant low-pass biquad section.
class LowPassFilter2 {
  public:
    LowPassFilter2();

    void init(double sampleRate);
    /// Keeps the state; coefficients follow at the next setParameters.
    void setSampleRate(double sampleRate) noexcept { rateHz = sampleRate; }
    /// Cutoff in Hz (at least 12), resonance 0.1 … 10.
    void setParameters(double cutoffHz, double resonance) noexcept;

    /// Coefficients from the damping term k = (resonance shape) × sin w and the cosine c = cos w.
    void setCoefficients(double k, double c) noexcept;
    double gainA0() const noexcept { return a0; }
    double gainA1() const noexcept { return a1; }
    double feedbackB1() const noexcept { return b1; }
    double feedbackB2() const noexcept { return b2; }

    /// Takes another section's coefficients (the two channels of a voice share them).
    void copyCoefficientsFrom(const LowPassFilter2 &other) noexcept
    {
        a0 = other.a0;
        a1 = other.a1;
        a2 = other.a2;
        b1 = other.b1;
        b2 = other.b2;
        rateHz = other.rateHz;
    }

    float process(float x) noexcept
    {
        const float y = float(a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /// One sample of each channel: this section's coefficients, each section's own state.
    void processPair(LowPassFilter2 &right, float &l, float &r) noexcept
    {
        const float yl = float(a0 * l + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        const float yr = float(a0 * r + a1 * right.x1 + a2 * right.x2 - b1 * right.y1 - b2 * right.y2);
        x2 = x1;
        x1 = l;
        y2 = y1;
        y1 = yl;
        right.x2 = right.x1;
        right.x1 = r;
        right.y2 = right.y1;
        right.y1 = yr;
        l = yl;
        r = yr;
    }

  private:
    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double rateHz = 44100;
    double shapedFor = -1; // the resonance that `resonanceShape` belongs to
    double resonanceShape = 0;
};

} // namespace SonorixCore
