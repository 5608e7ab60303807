#pragma once

namespace SonorixCore {

/// Two resonant low-pass sections in cascade, with the cutoff smoothed from call to call.
class JunoFilter {
  public:
    JunoFilter();

    /// Clears the signal state; the smoothed cutoff survives, so a voice glides across notes.
    void init(double sampleRate);
    void setSampleRate(double sampleRate) noexcept { rateHz = sampleRate; }
    /// Moves the cutoff a tenth of the way to the request (all of it on the first call).
    void setParameters(double cutoffHz, double resonance) noexcept;
    void computeCoefficients(double sampleRate) noexcept;
    /// The smoothed cutoff in Hz; 0 before the first setParameters.
    double cutoff() const noexcept { return smoothedCutoff; }

    float process(float x) noexcept
    {
        const float y = float(a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        // The second section has no second-previous-input term.
        const float z = float(c0 * y + c1 * u1 - d1 * z1 - d2 * z2);
        u1 = y;
        z2 = z1;
        z1 = z;
        return z;
    }

  private:
    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0; // first section
    double c0 = 0, c1 = 0, d1 = 0, d2 = 0;         // second section
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double u1 = 0, z1 = 0, z2 = 0;
    double rateHz = 44100;
    double previousCutoff = -1;
    double previousResonance = -1;
    double smoothedCutoff = 0;
};

} // namespace SonorixCore
