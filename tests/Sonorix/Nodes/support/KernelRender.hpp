#pragma once

// Runs a node kernel over plain buffers as its audio unit does: buffer lists per block, the
// block's sample time, no events.

#include "Sonorix/Core/SXDSPBase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sxtest {

using Channels = std::vector<std::vector<float>>;

class KernelRunner {
  public:
    explicit KernelRunner(SXDSPBase &kernel, uint32_t blockFrames = 512)
        : kernel_(kernel), block_(blockFrames)
    {
    }

    /// Renders the next frames of the stream; every channel has the same length.
    Channels run(const Channels &input, bool inPlace = false)
    {
        Channels output = input;
        const std::size_t frames = input.empty() ? 0 : input[0].size();
        Channels source = input;
        for (std::size_t start = 0; start < frames; start += block_) {
            const auto n = uint32_t(std::min<std::size_t>(block_, frames - start));
            AudioBufferList in, out;
            in.mNumberBuffers = out.mNumberBuffers = uint32_t(input.size());
            for (std::size_t c = 0; c < input.size(); ++c) {
                float *inData = source[c].data() + start;
                float *outData = inPlace ? inData : output[c].data() + start;
                in.mBuffers[c] = {1, n * 4, inData};
                out.mBuffers[c] = {1, n * 4, outData};
            }
            AudioTimeStamp time;
            time.mSampleTime = double(sampleTime_);
            time.mFlags = kAudioTimeStampSampleTimeValid;
            kernel_.setBuffers(&in, &out);
            kernel_.processWithEvents(&time, n, nullptr);
            sampleTime_ += n;
        }
        return inPlace ? source : output;
    }

  private:
    SXDSPBase &kernel_;
    uint32_t block_;
    int64_t sampleTime_ = 0;
};

/// The same signal on every channel.
inline Channels constant(std::size_t channels, std::size_t frames, float value)
{
    return Channels(channels, std::vector<float>(frames, value));
}

/// A sine of the frequency and amplitude.
inline std::vector<float> sine(std::size_t frames, double frequency, double sampleRate,
                               double amplitude = 1.0)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / sampleRate));
    }
    return samples;
}

/// |H| at a frequency of the first-order low-pass y = c1·x + c2·y′ with half-power point h.
inline double firstOrderLowPassGain(double frequency, double halfPowerPoint, double sampleRate)
{
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * halfPowerPoint / sampleRate);
    const double c2 = b - std::sqrt(b * b - 1.0);
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    return (1.0 - c2) / std::sqrt(1.0 - 2.0 * c2 * std::cos(w) + c2 * c2);
}

} // namespace sxtest
