#pragma once

// The stereo delay's kernel: 2 s lines, time, feedback and mix clamped and ramped, handed to
// the core in chunks of 8 frames counted from each segment's start. The ping-pong switch and
// clear come from control threads and take effect at the start of the next process.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Engines/StereoDelay.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <atomic>
#include <memory>

inline constexpr AudioUnitParameterOptions SXSwitchParameterFlags =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;

inline constexpr std::array<SXParameterInfo, 4> SXStereoDelayParameters{{
    {"time", "Delay time (Seconds)", 0, 0.0, 2.0, 0.0, AudioUnitParameterUnit::Seconds},
    {"feedback", "Feedback (%)", 1, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Generic},
    {"dryWetMix", "Dry-Wet Mix", 2, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
    {"pingPong", "Ping-Pong Mode", 3, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Boolean, SXSwitchParameterFlags},
}};

class SXStereoDelayDSP : public SXDSPBase {
  public:
    enum Address : AUParameterAddress {
        timeAddress = 0,
        feedbackAddress = 1,
        dryWetMixAddress = 2,
        pingPongAddress = 3,
        rampDurationAddress = 4,
    };

    SXStereoDelayDSP();
    ~SXStereoDelayDSP() override;

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;
    /// Any thread: the lines are emptied at the start of the next process.
    void clear() override;
    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    /// Render thread: the core, for tests that look at its lines.
    const SonorixCore::StereoDelay &core() const noexcept { return delay_; }

  private:
    SonorixCore::StereoDelay delay_;
    SXRampedParameters<3> ramps_;
    std::atomic<bool> pingPong_{false};
    std::atomic<uint32_t> clears_{0};
    uint32_t clearsSeen_ = 0;
};

/// A new kernel on which init has run.
std::unique_ptr<SXStereoDelayDSP> createStereoDelayDSP(int32_t channelCount, double sampleRate);
