#pragma once

// Drives one-in, one-out DSP modules over their own contexts, and measures what they do to a sine.

#include "Sonorix/DSP/Base.hpp"
#include "support/DSPModule.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace sxtest {

/// A context at a given sample rate, destroyed with the object.
class Context : public sxsupport::DSPContext {
  public:
    explicit Context(int sampleRate = 44100) : DSPContext(sampleRate) {}
};

using sxsupport::MonoModule;

inline std::vector<float> sine(double frequency, double sampleRate, std::size_t count, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(w * double(i)));
    }
    return samples;
}

/// Steady-state gain in decibels, measured after the first `settle` samples.
inline double gainDecibels(std::span<const float> input, std::span<const float> output, std::size_t settle)
{
    return decibels(rms(output.subspan(settle)) / rms(input.subspan(settle)));
}

} // namespace sxtest
