#pragma once

// Narrows the stereo image: each channel takes in part of the other, from no change (amount 0)
// to both channels carrying the average (amount 1). Values are not clamped; values that are
// not finite are ignored.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <array>

inline constexpr std::array<SXParameterInfo, 1> SXStereoFieldLimiterParameters{{
    {"amount", "Limiting amount", 0, 0.0, 1.0, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXStereoFieldLimiterDSP final : public SXDSPBase {
  public:
    enum Address : AUParameterAddress { amount = 0, rampDuration = 1 };

    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    /// Channels 0 and 1 mixed into each other; a single channel, or any after the second,
    /// passes. Stopped, the input is copied to the output.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

  private:
    SXRampedParameter<> amount_{1.0f};
    SXRampTime rampTime_;
};

std::unique_ptr<SXDSPBase> createStereoFieldLimiterDSP(int32_t channelCount, double sampleRate);

class SXStereoFieldLimiterAudioUnit final : public SXKernelAudioUnit {
  public:
    double amount = 1.0;
    std::span<const SXParameterInfo> parameterTable() const override { return SXStereoFieldLimiterParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createStereoFieldLimiterDSP(int32_t(channelCount), sampleRate);
    }
};

class SXStereoFieldLimiter final : public SXKernelBackedNode<SXStereoFieldLimiter, SXStereoFieldLimiterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("sflm");

    static std::shared_ptr<SXStereoFieldLimiter> make(std::shared_ptr<SXNode> input = nullptr, double amount = 1.0)
    {
        return create(input, {amount});
    }
    explicit SXStereoFieldLimiter(Key key) : SXKernelBackedNode(key, SXStereoFieldLimiterParameters) {}

    double amount() const { return value(0); }
    void setAmount(double amount) { setValue(0, amount); }
};
