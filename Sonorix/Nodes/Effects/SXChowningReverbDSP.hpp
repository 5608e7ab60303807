#pragma once

// The Chowning reverb's kernel: a fixed reverberator per side (channel 0, and every other
// channel on the second); nothing to set.

#include "Sonorix/DSP/Reverberators.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

inline constexpr std::array<SXParameterInfo, 0> SXChowningReverbParameters{};

struct SXChowningModule {
    using Record = sp_jcrev;
    static constexpr auto create = sp_jcrev_create;
    static constexpr auto destroy = sp_jcrev_destroy;
    static constexpr auto compute = sp_jcrev_compute;
    static int init(sp_data *sp, Record *module, float) { return sp_jcrev_init(sp, module); }
    static void apply(Record &, const float *) noexcept {}
};

class SXChowningReverbDSP final : public SXDualModuleDSP<SXChowningReverbDSP, SXChowningModule, 0> {
  public:
    enum Address : AUParameterAddress { rampDuration = 0 };
    SXChowningReverbDSP() : SXDualModuleDSP(SXChowningReverbParameters, true) {}

    /// Nothing to set or read, the ramp duration included.
    void setParameter(uint64_t, float, bool) override {}
    float getParameter(uint64_t) override { return 0.0f; }
    void initializeConstant(float) override {}
};

std::unique_ptr<SXDSPBase> createChowningReverbDSP(int32_t channelCount, double sampleRate);
