#pragma once

// A stereo pair of delay lines swept sample by sample by one table oscillator, the right line
// reading it a quarter cycle ahead of the left; the output cross-fades dry and delayed. The
// chorus sweeps 3.518 … 24 ms around the centre with a sine, the flanger 0.01 … 10 ms upwards
// from the shortest delay with a triangle.

#include "Sonorix/Engines/AdjustableDelayLine.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"

#include <cstdint>

/// Any value but flanger behaves as the chorus.
enum class SXModulatedDelayType : int32_t { chorus = 0, flanger = 1 };

class SXModulatedDelay {
  public:
    explicit SXModulatedDelay(SXModulatedDelayType type) noexcept : delayType(type) {}
    ~SXModulatedDelay() { deinit(); }
    SXModulatedDelay(const SXModulatedDelay &) = delete;
    SXModulatedDelay &operator=(const SXModulatedDelay &) = delete;

    /// Sizes both lines for the longest delay, fills the table and restarts the oscillator at
    /// lfoFrequencyHz and phase 0. The channel count is not used.
    void init(int32_t channelCount, double sampleRate);
    void deinit() noexcept;
    void setModFrequencyHz(float frequency) noexcept { lfo.setFrequency(frequency); }
    void setLeftFeedback(float value) noexcept { leftLine.feedback = value; }
    void setRightFeedback(float value) noexcept { rightLine.feedback = value; }
    /// The first channel, and the second when channelCount ≥ 2.
    void Render(uint32_t channelCount, uint32_t sampleCount, float *const inBuffers[2],
                float *const outBuffers[2]) noexcept;

    float shortestDelayMs = 0.0f;
    float longestDelayMs = 0.0f;
    float centreDelayMs = 0.0f;
    float halfSpanMs = 0.0f;
    float lfoFrequencyHz = 1.0f;
    float depth = 0.0f;
    float wetMix = 0.0f;
    SXModulatedDelayType delayType;
    SonorixCore::AdjustableDelayLine leftLine;
    SonorixCore::AdjustableDelayLine rightLine;
    SonorixCore::FunctionTableOscillator lfo;
};
