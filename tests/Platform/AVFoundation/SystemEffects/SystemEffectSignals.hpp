#pragma once

// Signals for hearing the system effect units, and a block-wise renderer of their DSP.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace sxtest {

inline constexpr double kSampleRate = 48000.0;

inline std::vector<float> sine(double frequency, double amplitude, std::size_t frames,
                               double sampleRate = kSampleRate)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / sampleRate));
    }
    return samples;
}

inline double amplitudeDecibels(std::span<const float> samples)
{
    double sum = 0.0;
    for (float s : samples) {
        sum += double(s) * s;
    }
    return 10.0 * std::log10(2.0 * sum / double(samples.size()));
}

/// Runs a mono signal through the DSP in blocks, as a render thread would, on two channels
/// carrying the same signal; returns the first channel.
template <class DSP>
std::vector<float> renderThrough(DSP &dsp, std::span<const float> input, std::uint32_t block = 256)
{
    std::vector<float> left(input.begin(), input.end()), right(input.begin(), input.end());
    for (std::size_t start = 0; start < input.size(); start += block) {
        const auto frames = std::uint32_t(std::min<std::size_t>(block, input.size() - start));
        float *channels[2] = {left.data() + start, right.data() + start};
        dsp.process(channels, 2, frames);
    }
    return left;
}

inline std::span<const float> lastFrames(const std::vector<float> &samples, std::size_t frames)
{
    return std::span<const float>(samples).last(frames);
}

} // namespace sxtest
