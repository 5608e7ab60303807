#pragma once

// The variable delay's kernel: a 10-second line with feedback per side (channel 0, and
// every other channel on the second), its time and feedback ramped. Only the delayed signal
// comes out.

#include "Sonorix/DSP/Delays.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <atomic>
#include <memory>

inline constexpr std::array<SXParameterInfo, 2> SXVariableDelayParameters{{
    {"time", "Delay time (Seconds)", 0, 0, 10, 0, AudioUnitParameterUnit::Seconds},
    {"feedback", "Feedback (%)", 1, 0, 1, 0, AudioUnitParameterUnit::Generic},
}};

struct SXVariableDelayModule {
    using Record = sp_vdelay;
    static constexpr auto create = sp_vdelay_create;
    static constexpr auto destroy = sp_vdelay_destroy;
    static constexpr auto compute = sp_vdelay_compute;
    /// Every line holds 10 seconds, whatever the node was told.
    static constexpr float defaultConstant = 10.0f;
    static int init(sp_data *sp, Record *module, float constant)
    {
        return sp_vdelay_init(sp, module, constant);
    }
    static void apply(Record &module, const float *values) noexcept
    {
        module.delay_time = values[0];
        module.feedback = values[1];
    }
};

class SXVariableDelayDSP final : public SXDualModuleDSP<SXVariableDelayDSP, SXVariableDelayModule, 2> {
  public:
    enum Address : AUParameterAddress { time = 0, feedback = 1, rampDuration = 2 };
    SXVariableDelayDSP() : SXDualModuleDSP(SXVariableDelayParameters, true) {}

    /// Any thread: both lines are emptied at the start of the next render.
    void clear() override { clearRequested_.store(true, std::memory_order_release); }
    void initializeConstant(float) override {}
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

  private:
    std::atomic<bool> clearRequested_{false};
};

std::unique_ptr<SXDSPBase> createVariableDelayDSP(int32_t channelCount, double sampleRate);
