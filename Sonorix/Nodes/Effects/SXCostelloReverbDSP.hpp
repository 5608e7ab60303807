#pragma once

// The Costello reverb's kernel: one stereo feedback-delay network whose loop gain and loop
// low-pass follow the two parameters. Started, it gives the wet signal only.

#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <memory>

struct sp_revsc;

inline constexpr std::array<SXEffectParameter, 2> SXCostelloReverbParameters{{
    {"feedback", "Feedback", 0, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.6f},
    {"cutoffFrequency", "Cutoff Frequency", 1, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 4000.0f},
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

  private:
    sp_revsc *reverb_ = nullptr;
};

std::unique_ptr<SXCostelloReverbDSP> createCostelloReverbDSP(int32_t channelCount, double sampleRate);
