#pragma once

#include "Sonorix/Engines/LowPassFilter2.hpp"

namespace SonorixCore {

/// Two resonant low-pass sections in cascade, with the cutoff smoothed from call to call.
class JunoFilter {
  public:
    JunoFilter() = default;

    /// Clears the signal state; the smoothed cutoff survives, so a voice glides across notes.
    void init(double sampleRate);
    void setSampleRate(double sampleRate) noexcept { rateHz = sampleRate; }
    /// Moves the cutoff a tenth of the way to the request (all of it on the first call).
    void setParameters(double cutoffHz, double resonance) noexcept;
    void computeCoefficients(double sampleRate) noexcept;
    /// The smoothed cutoff in Hz; 0 before the first setParameters.
    double cutoff() const noexcept { return smoothedCutoff; }

    /// Takes another filter's coefficients and smoothing (the two channels of a voice share them).
    void copyCoefficientsFrom(const JunoFilter &other) noexcept;

    float process(float x) noexcept { return secondSection(first.process(x)); }

    /// One sample of each channel through filters with the same settings (the channels of a voice).
    void processPair(JunoFilter &right, float &l, float &r) noexcept
    {
        first.processPair(right.first, l, r);
        l = secondSection(l);
        r = right.secondSection(r);
    }

  private:
    // The second section has no second-previous-input term.
    float secondSection(float y) noexcept
    {
        const float z = float(c0 * y + c1 * u1 - d1 * z1 - d2 * z2);
        u1 = y;
        z2 = z1;
        z1 = z;
        return z;
    }

    LowPassFilter2 first;
    double c0 = 0, c1 = 0, d1 = 0, d2 = 0;
    double u1 = 0, z1 = 0, z2 = 0;
    double rateHz = 44100;
    double previousCutoff = -1;
    double previousResonance = -1;
    double smoothedCutoff = 0;
    double shapedFor = -1; // the resonance that `resonanceShape` belongs to
    double resonanceShape = 0;
};

} // namespace SonorixCore
