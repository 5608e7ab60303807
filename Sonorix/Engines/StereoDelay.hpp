#pragma once

// Two delay lines with stereo or ping-pong routing. In ping-pong mode the mono sum runs
// through the first line into the second and back, so echoes alternate left and right, and
// the feedback is applied here rather than inside the lines.

#include "Sonorix/Engines/AdjustableDelayLine.hpp"

#include <cstdint>

namespace SonorixCore {

class StereoDelay {
  public:
    void init(double sampleRate, double maximumDelayMs);
    void deinit() noexcept;
    void clear() noexcept;
    void setPingPongMode(bool on) noexcept;
    void setFeedback(float value) noexcept;
    void setDelayMs(double delayMs) noexcept;
    void setDryWetMix(float value) noexcept { dryWetMix = value; }
    /// Always two channels.
    void render(int32_t frameCount, const float *const inBuffers[2], float *const outBuffers[2]) noexcept;

    float feedback = 0.0f;
    /// The weight of the dry input; the delayed signal gets the rest.
    float dryWetMix = 0.5f;
    bool pingPongMode = false;
    AdjustableDelayLine firstLine;
    AdjustableDelayLine secondLine;
};

} // namespace SonorixCore
