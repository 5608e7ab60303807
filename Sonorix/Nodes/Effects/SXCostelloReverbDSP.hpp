#pragma once

// The Costello reverb's kernel: one stereo feedback-delay network whose loop gain and loop
// low-pass follow the two parameters. Started, it gives the wet signal only.

#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <memory>

struct sp_revsc;

inline constexpr std::array<SXParameterInfo, 2> SXCostelloReverbParameters{{
    {"feedback", "Feedback", 0, 0.0f, 1.0f, 0.6f, AudioUnitParameterUnit::Generic},
    {"cutoffFrequency", "Cutoff Frequency", 1, 12.0f, 20000.0f, 4000.0f, AudioUnitParameterUnit::Hertz},
}};

class SXCostelloReverbDSP : public SXEffectDSP<SXCostelloReverbDSP, 2> {
  public:
    enum Address : AUParameterAddress { feedback = 0, cutoffFrequency = 1, rampDuration = 2 };

    SXCostelloReverbDSP() : SXEffectDSP(SXCostelloReverbParameters, true) {}
    ~SXCostelloReverbDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    void applyParameters() noexcept;
    /// Channels 0 and 1 feed and receive the network; a single channel feeds both inputs and
    /// keeps the left output. Further channels are left alone.
    void processFrame(uint32_t frame) noexcept;
    /// With silent input, once the tail has stayed below -160 dBFS for twice the longest
    /// line, the lines are cleared and the reverb rests: silence out, nothing computed, until
    /// input comes back to a fresh network (lines, wandering and filters as after allocation).
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    bool isResting() const noexcept { return resting_; }

  private:
    sp_revsc *reverb_ = nullptr;
    int64_t quietFrames_ = 0;
    int64_t tailFrames_ = 0;
    bool resting_ = false;
};

std::unique_ptr<SXCostelloReverbDSP> createCostelloReverbDSP(int32_t channelCount, double sampleRate);
