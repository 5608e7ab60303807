/*
 * Maps values to positions in a range and back, draws random values and converts between MIDI
 * notes and frequencies. The overloads taking a minimum and a maximum build an SXClosedRange, and
 * the in-place versions go through those, so bounds in the wrong order throw before any
 * arithmetic.
 */
#include "Sonorix/Internals/SXHelpers.hpp"

#include <cmath>
#include <random>

namespace {

// A bound of exactly 0 would make the logarithmic taper infinite.
constexpr double kLogarithmicFloor = 1e-11;
// Spans below this map every position to the lower bound.
constexpr double kNarrowestSpan = 1e-5;

double nonZero(double bound)
{
    return bound == 0.0 ? kLogarithmicFloor : bound;
}

} // namespace

double normalized(double value, const SXClosedRange<double> &range, double taper)
{
    const double lo = range.lowerBound;
    const double hi = range.upperBound;
    if (taper > 0.0) {
        // With a taper of 2, the value 25 in 0...100 gives 0.25^(1/2) = 0.5, and denormalized
        // turns 0.5 back into 25.
        return std::pow((value - lo) / (hi - lo), 1.0 / taper);
    }
    // The value 100 in 10...1000 gives ln 10 / ln 100 = 0.5.
    return std::log(value / nonZero(lo)) / std::log(nonZero(hi) / nonZero(lo));
}

double denormalized(double value, const SXClosedRange<double> &range, double taper)
{
    const double lo = range.lowerBound;
    const double hi = range.upperBound;
    if (hi - lo < kNarrowestSpan) {
        return lo;
    }
    if (taper > 0.0) {
        return lo + (hi - lo) * std::pow(value, taper);
    }
    return lo * std::exp(std::log(hi / lo) * value);
}

double normalized(double value, double minimum, double maximum, double taper)
{
    return normalized(value, SXClosedRange<double>(minimum, maximum), taper);
}

double denormalized(double value, double minimum, double maximum, double taper)
{
    return denormalized(value, SXClosedRange<double>(minimum, maximum), taper);
}

void normalize(double &value, double minimum, double maximum, double taper)
{
    value = normalized(value, minimum, maximum, taper);
}

void denormalize(double &value, double minimum, double maximum, double taper)
{
    value = denormalized(value, minimum, maximum, taper);
}

double random(double minimum, double maximum)
{
    return random(SXClosedRange<double>(minimum, maximum));
}

double random(const SXClosedRange<double> &range)
{
    // One generator per thread, seeded on its first use, so concurrent calls need no lock.
    thread_local std::mt19937 source{std::random_device{}()};
    std::uniform_int_distribution<uint32_t> millionths(0, 999999);
    const double k = static_cast<double>(millionths(source));
    return range.lowerBound + (range.upperBound - range.lowerBound) * (k / 1000000.0);
}

double midiNoteToFrequency(double note, double ref)
{
    // Twelve notes double the frequency: note 81 gives 440 × 2^1 = 880.
    return ref * std::pow(2.0, (note - 69.0) / 12.0);
}

double frequencyToMIDINote(double frequency, double ref)
{
    return 12.0 * std::log2(frequency / ref) + 69.0;
}
