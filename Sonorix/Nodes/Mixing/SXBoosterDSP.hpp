#pragma once

// Kernel of the booster: channel 0 times the left gain, every other channel times the right
// gain, each ramped along a selectable curve. No DSP module, no clamping.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"

#include <memory>

/// Addresses 0 and 1: the gains; 2 and 3 (kernel only): ramp duration in seconds, ramp type.
inline constexpr SXParameterInfo SXBoosterParameters[] = {
    {"leftGain", "Left Boosting Amount", 0, 0.0, 2.0, 1.0, AudioUnitParameterUnit::LinearGain},
    {"rightGain", "Right Boosting Amount", 1, 0.0, 2.0, 1.0, AudioUnitParameterUnit::LinearGain},
};

class SXBoosterDSP final : public SXDSPBase {
  public:
    enum Address : AUParameterAddress { leftGain = 0, rightGain = 1, rampDuration = 2, rampType = 3 };

    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    /// While stopped the ramps stand still: a change waits for `start`.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

  private:
    SXRampedParameter<SXParameterRamp> leftGainRamp_{1.0f};
    SXRampedParameter<SXParameterRamp> rightGainRamp_{1.0f};
    SXRampTime rampTime_;
};

std::unique_ptr<SXDSPBase> createBoosterDSP(int32_t channelCount, double sampleRate);
