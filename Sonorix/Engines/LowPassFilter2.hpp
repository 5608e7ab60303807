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

    float process(float x) noexcept
    {
        const float y = float(a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

  private:
    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double rateHz = 44100;
};

} // namespace SonorixCore
