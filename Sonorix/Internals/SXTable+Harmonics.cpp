// Band-limited tables: plans of harmonic counts below a fixed limit, and harmonic sums.

#include "Sonorix/Internals/SXTable.hpp"

#include "Platform/Foundation/NumberText.hpp"

#include <cmath>
#include <string>

namespace {

// Half of 44,100 Hz, whatever the engine's rate.
constexpr double kLimit = 22050.0;
// Below this a harmonic count would not fit in an exact integer.
constexpr double kLowestFrequency = kLimit / 9007199254740992.0;
// The decimal π of the double-precision angles, and the single-precision π.
constexpr double kPi = 3.14159265;
constexpr float kPiFloat = 3.1415927f;

void requireFrequency(double frequency, const char *what)
{
    if (!std::isfinite(frequency) || frequency < kLowestFrequency) {
        throw std::invalid_argument(std::string(what) + " must be a positive, finite frequency, not " +
                                    Foundation::describe(frequency));
    }
}

void requireHarmonicCount(int64_t harmonicCount)
{
    if (harmonicCount < 1) {
        throw std::invalid_argument("a band-limited table needs at least one harmonic, not " +
                                    std::to_string(harmonicCount));
    }
}

// The most harmonics of f that stay below the limit, with the fundamental they reach it at.
SXHarmonicRange rangeFor(double f)
{
    if (!(f < kLimit)) {
        return {kLimit, 1};
    }
    // n × f < limit ≤ (n + 1) × f, found from the quotient and settled in the products, so that
    // the count is exactly the one the products give.
    auto n = static_cast<int64_t>(std::floor(kLimit / f));
    if (n < 1) {
        n = 1;
    }
    while (n > 1 && static_cast<double>(n) * f >= kLimit) {
        --n;
    }
    while (static_cast<double>(n + 1) * f < kLimit) {
        ++n;
    }
    return {kLimit / static_cast<double>(n), n};
}

void append(std::vector<SXHarmonicRange> &plan, SXHarmonicRange range)
{
    // One single-harmonic table serves every frequency above the last one that fits two.
    if (range.harmonicCount == 1 && !plan.empty() && plan.back().harmonicCount == 1) {
        return;
    }
    plan.push_back(range);
}

// The angle 2hπ × i / N, formed in double precision from single-precision i and N.
double angle(int64_t h, int64_t i, int64_t n)
{
    return static_cast<double>(2 * h) * kPi * static_cast<double>(static_cast<float>(i)) /
           static_cast<double>(static_cast<float>(n));
}

} // namespace

std::vector<SXHarmonicRange> SXTable::harmonicPitchRange(double rootFrequency, double octaveStepSize)
{
    requireFrequency(rootFrequency, "the root");
    if (!std::isfinite(octaveStepSize) || !(std::exp2(octaveStepSize) * rootFrequency > rootFrequency)) {
        throw std::invalid_argument("the octave step must raise the frequency, " +
                                    Foundation::describe(octaveStepSize) + " does not");
    }
    std::vector<SXHarmonicRange> plan;
    double step = 0.0;
    double f = rootFrequency;
    while (f < kLimit) {
        append(plan, rangeFor(f));
        step += octaveStepSize;
        f = std::exp2(step) * rootFrequency;
    }
    return plan;
}

std::vector<SXHarmonicRange> SXTable::harmonicFrequencyRange(double f0, double f1, int64_t wavetableCount)
{
    requireFrequency(f0, "the first frequency");
    requireFrequency(f1, "the last frequency");
    if (wavetableCount < 0) {
        throw std::invalid_argument("cannot plan " + std::to_string(wavetableCount) + " tables");
    }
    std::vector<SXHarmonicRange> plan;
    const auto last = static_cast<double>(wavetableCount - 1);
    for (int64_t i = 0; i < wavetableCount; ++i) {
        // With one table this is 0 / 0: the single range is the one of a frequency not a number.
        const double f = (f1 - f0) * static_cast<double>(i) / last + f0;
        append(plan, rangeFor(f));
    }
    return plan;
}

template <class Amplitude> void SXTable::addHarmonics(int64_t harmonicCount, bool clear, Amplitude amplitude)
{
    requireHarmonicCount(harmonicCount);
    phase_ = 0.0f;
    if (clear) {
        fillZero();
    }
    const int64_t n = count();
    for (int64_t h = 1; h <= harmonicCount; ++h) {
        const double a = amplitude(h);
        for (int64_t i = 0; i < n; ++i) {
            content_[static_cast<std::size_t>(i)] += static_cast<float>(a * std::sin(angle(h, i, n)));
        }
    }
}

void SXTable::sawtooth(int64_t harmonicCount, bool clear)
{
    addHarmonics(harmonicCount, clear, [](int64_t h) { return 1.0f / static_cast<float>(h); });
}

void SXTable::square(int64_t harmonicCount, bool clear)
{
    addHarmonics(harmonicCount, clear,
                 [](int64_t h) { return h % 2 == 1 ? 1.0f / static_cast<float>(h) : 0.0f; });
}

void SXTable::triangle(int64_t harmonicCount, bool clear)
{
    addHarmonics(harmonicCount, clear, [](int64_t h) {
        const float h2 = static_cast<float>(h * h);
        switch (h % 4) {
        case 1:
            return 1.0f / h2;
        case 3:
            return -1.0f / h2;
        default:
            return 0.0f;
        }
    });
}

void SXTable::pwm(int64_t harmonicCount, float period)
{
    requireHarmonicCount(harmonicCount);
    if (!std::isfinite(period) || period < 0.0f) {
        throw std::invalid_argument("a pulse's period is a fraction of the cycle, not " +
                                    Foundation::describeFloat(period));
    }
    phase_ = 0.0f;
    // The mean of a pulse high for the fraction `period` of the cycle.
    std::fill(content_.begin(), content_.end(), period);
    const int64_t n = count();
    // The cosine series is centred on point 0; written this much later, the pulse rises at 0.
    const auto shift = static_cast<int64_t>(static_cast<double>(n) * static_cast<double>(period) * 0.5);
    for (int64_t h = 1; h <= harmonicCount; ++h) {
        const float c = 2.0f / (static_cast<float>(h) * kPiFloat);
        const float s =
            std::sin(static_cast<float>(static_cast<double>(h) * kPi * static_cast<double>(period)));
        const double a = c * s;
        for (int64_t i = 0; i < n; ++i) {
            content_[static_cast<std::size_t>((i + shift) % n)] +=
                static_cast<float>(a * std::cos(angle(h, i, n)));
        }
    }
    for (float &x : content_) {
        x = x + x;
        x = x - 1.0f;
    }
}
