#pragma once

// Kernel of the panner: the left and right channels through one stereo panning module at a
// ramped pan, with the equal-power law. No clamping.

#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Core/SXModuleDSPBase.hpp"

#include <memory>

struct sp_panst;

/// Address 0: the pan; address 1 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXPannerParameters[] = {
    {"pan", "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.", 0, -1.0,
     1.0, 0.0, AudioUnitParameterUnit::Generic},
};

class SXPannerDSP final : public SXModuleDSPBase {
  public:
    enum Address : AUParameterAddress { pan = 0, rampDuration = 1 };

    ~SXPannerDSP() override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    /// Pans channels 0 and 1 and passes any further channel through. A stream of fewer than
    /// two channels is passed through whole: there is no pair to pan.
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

  private:
    sp_panst *panst_ = nullptr;
    SXRampedParameter<> panRamp_{0.0f};
    SXRampTime rampTime_;
};

std::unique_ptr<SXDSPBase> createPannerDSP(int32_t channelCount, double sampleRate);
