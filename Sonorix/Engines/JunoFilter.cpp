/*
 * Turns a cutoff and a resonance into the coefficients of both sections. Each setParameters call
 * that gets past its comparison moves the cutoff once, so the speed of a glide depends on how
 * often it is called. computeCoefficients then works from the stored smoothed values, not from the
 * request.
 */
#include "Sonorix/Engines/JunoFilter.hpp"

#include "Sonorix/Engines/LowPassFilter2.hpp"

#include <algorithm>
#include <cmath>

namespace SonorixCore {

namespace {
constexpr double smoothing = 0.1;
constexpr double minimumCutoff = 12.0;
constexpr double minimumResonance = 0.10000000149011612; // the float 0.1
constexpr double maximumResonance = 10.0;
} // namespace

void JunoFilter::init(double sampleRate)
{
    rateHz = sampleRate;
    first.init(sampleRate);
    u1 = z1 = z2 = 0;
    // No real request equals −1, so the next setParameters computes coefficients again.
    previousCutoff = previousResonance = -1;
}

void JunoFilter::setParameters(double cutoffHz, double resonance) noexcept
{
    // The previous values are the smoothed cutoff and shaped resonance, so while the
    // smoothing still moves, this comparison fails and the coefficients follow.
    if (cutoffHz == previousCutoff && resonance == previousResonance) {
        return;
    }
    // Zero means no cutoff yet, so the first request is taken whole. Later, from 1000 towards
    // 2000, the calls give 1100, then 1190.
    double s = smoothedCutoff == 0.0 ? cutoffHz : smoothedCutoff;
    s += smoothing * (cutoffHz - s);
    s = std::max(s, minimumCutoff);
    smoothedCutoff = s;
    // The power is computed again only when the resonance changes.
    if (resonance != shapedFor) {
        shapedFor = resonance;
        resonanceShape = std::max(std::pow(std::min(resonance, maximumResonance), 1.1), minimumResonance);
    }
    const double r = resonanceShape;
    previousCutoff = s;
    previousResonance = r;
    computeCoefficients(rateHz);
}

void JunoFilter::computeCoefficients(double sampleRate) noexcept
{
    if (sampleRate != rateHz) {
        rateHz = sampleRate;
    }
    // Held just under half the sample rate: at 44100 Hz the highest cutoff used is 21829.5 Hz.
    const double w = std::min(2.0 * previousCutoff / sampleRate, 0.99);
    const float p = float(0.5 * w);
    const FunctionTable &sine = filterSineTable();
    const double s = sine.interpolate(p);
    // The cosine is the sine a quarter of a cycle later.
    const double c = sine.interpolate(double(p) + 0.25);
    first.setCoefficients(previousResonance * 0.505 * s, c);
    c0 = first.gainA0();
    c1 = first.gainA1();
    d1 = first.feedbackB1();
    d2 = first.feedbackB2();
}

void JunoFilter::copyCoefficientsFrom(const JunoFilter &other) noexcept
{
    // Signal state stays with each filter, and so does the pair shapedFor and resonanceShape,
    // which still match each other.
    first.copyCoefficientsFrom(other.first);
    c0 = other.c0;
    c1 = other.c1;
    d1 = other.d1;
    d2 = other.d2;
    rateHz = other.rateHz;
    previousCutoff = other.previousCutoff;
    previousResonance = other.previousResonance;
    smoothedCutoff = other.smoothedCutoff;
}

} // namespace SonorixCore
