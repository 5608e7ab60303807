#pragma once

// A second-order low-pass section: the tone filter after the guitar processor's waveshaper.

class TovikFilter {
  public:
    /// Low-pass at `frequency` (the cookbook low-pass with α = sin w).
    void calc_filter_coeffs(double frequency, double sampleRate) noexcept;
    float filter(float x) noexcept;
    void clearState() noexcept { y1 = y2 = x1 = x2 = 0; }

    float c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
};

/// The direct-form-I step both second-order sections share.
inline float biquadStep(float c0, float c1, float c2, float c3, float c4, float &x1, float &x2, float &y1,
                        float &y2, float x) noexcept
{
    const float y = c0 * x + c1 * x1 + c2 * x2 - c3 * y1 - c4 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}
