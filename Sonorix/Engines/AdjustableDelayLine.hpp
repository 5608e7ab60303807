#pragma once

// One channel of delay with a fractional read position, linear interpolation and feedback of
// its own output into what it stores. Only init allocates; the rest runs on the render thread.

#include <cstdint>
#include <memory>

namespace SonorixCore {

class AdjustableDelayLine {
  public:
    /// (Re)allocates sampleRate × maximumDelayMs / 1000 zeroed samples and resets the line.
    void init(double sampleRate, double maximumDelayMs);
    /// Zeroes the stored samples; positions, feedback and lastOutput stay.
    void clear() noexcept;
    void deinit() noexcept;
    /// Clamped to 0 … maximumDelayMs, then to 0 … sampleCount samples.
    void setDelayMs(double delayMs) noexcept;
    /// Stores one sample (plus feedback of the output) and returns one delayed sample. Below
    /// one sample of delay the output blends the input itself with the one before, so a delay
    /// of 0 is no delay rather than the oldest stored sample.
    float push(float sample) noexcept;

    double sampleRate = 0.0;
    double maximumDelayMs = 0.0;
    float feedback = 0.0f;
    std::unique_ptr<float[]> samples;
    int32_t sampleCount = 0;
    int32_t writePosition = 0;
    float readPosition = 0.0f;
    /// The delay in samples that readPosition stands for.
    float delaySamples = 0.0f;
    float lastOutput = 0.0f;
};

} // namespace SonorixCore
