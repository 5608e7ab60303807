/*
 * Computes the normalised coefficients and runs one sample through the shared biquad step.
 */
#include "Sonorix/Nodes/Effects/TovikFilter.hpp"

#include <cmath>
#include <numbers>

void TovikFilter::calc_filter_coeffs(double frequency, double sampleRate) noexcept
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double cosine = std::cos(w);
    const double sine = std::sin(w);
    const double norm = 1.0 + sine;
    // At frequency = sampleRate / 4, cosine is 0 and sine 1: c0 = c2 = 0.25, c1 = 0.5, unity gain
    // at DC.
    c0 = c2 = float((1.0 - cosine) / (2.0 * norm));
    c1 = float((1.0 - cosine) / norm);
    c3 = float(-2.0 * cosine / norm);
    c4 = float((1.0 - sine) / norm);
}

float TovikFilter::filter(float x) noexcept
{
    return biquadStep(c0, c1, c2, c3, c4, x1, x2, y1, y2, x);
}
