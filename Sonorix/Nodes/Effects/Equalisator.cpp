/*
 * Designs one biquad section and runs samples through it. calc_filter_coeffs() picks the b and a
 * terms by type, divides them by a0 and stores five results, which filter() passes to biquadStep
 * with the four state values.
 */
#include "Sonorix/Nodes/Effects/Equalisator.hpp"

#include "Sonorix/Nodes/Effects/TovikFilter.hpp"

#include <cmath>
#include <numbers>

void Equalisator::calc_filter_coeffs(int type, double frequency, double sampleRate, double q, double dBgain,
                                     bool qIsBandwidth) noexcept
{
    // Radians per sample: 12000 Hz at a rate of 48000 gives pi / 2, so sine is 1 and, with a plain
    // q of 0.5, alpha is 1.
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double cosine = std::cos(w0);
    const double sine = std::sin(w0);
    const double alpha =
        qIsBandwidth ? sine * std::sinh(std::numbers::ln2 / 2.0 * q * w0 / sine) : sine / (2.0 * q);
    // The square root of the linear gain: 40 dB makes A 10, for a gain of 100.
    const double A = std::pow(10.0, dBgain / 40.0);
    // Only the shelves read beta.
    const double beta = std::sqrt(A) * sine / q;

    double b0 = 0, b1 = 0, b2 = 0;
    double a0 = 1.0 + alpha, a1 = -2.0 * cosine, a2 = 1.0 - alpha;
    switch (type) {
    case lowPass:
        b0 = b2 = (1.0 - cosine) / 2.0;
        b1 = 1.0 - cosine;
        break;
    case highPass:
        b0 = b2 = (1.0 + cosine) / 2.0;
        b1 = -(1.0 + cosine);
        break;
    case bandPass:
        // The centre gain is b0 / alpha, which is q for a plain q; bandPassPeak has b0 equal to
        // alpha and so peaks at 1.
        b0 = sine / 2.0;
        b2 = -sine / 2.0;
        break;
    case bandPassPeak:
        b0 = alpha;
        b2 = -alpha;
        break;
    case notch:
        b0 = b2 = 1.0;
        b1 = -2.0 * cosine;
        break;
    case allPass:
        b0 = 1.0 - alpha;
        b1 = -2.0 * cosine;
        b2 = 1.0 + alpha;
        break;
    case peaking:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosine;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a2 = 1.0 - alpha / A;
        break;
    case lowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * cosine + beta);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosine);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosine - beta);
        a0 = (A + 1.0) + (A - 1.0) * cosine + beta;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosine);
        a2 = (A + 1.0) + (A - 1.0) * cosine - beta;
        break;
    case highShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * cosine + beta);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosine);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosine - beta);
        a0 = (A + 1.0) - (A - 1.0) * cosine + beta;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosine);
        a2 = (A + 1.0) - (A - 1.0) * cosine - beta;
        break;
    default:
        // An unknown type leaves the previous coefficients in place.
        return;
    }
    // Relies on the enum order: peaking and the two shelves come last.
    if (type >= peaking) {
        // The gain designs have always been worked out in single precision before normalising.
        b0 = float(b0), b1 = float(b1), b2 = float(b2);
        a0 = float(a0), a1 = float(a1), a2 = float(a2);
    }
    c0 = float(b0 / a0);
    c1 = float(b1 / a0);
    c2 = float(b2 / a0);
    c3 = float(a1 / a0);
    c4 = float(a2 / a0);
}

float Equalisator::filter(float x) noexcept
{
    return biquadStep(c0, c1, c2, c3, c4, x1, x2, y1, y2, x);
}
