/*
 * Joins the reverb's ten-row parameter table and its kernel factory to the shared audio unit base,
 * which declares both hooks.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverbDSP.hpp"

class SXZitaReverbAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXZitaReverbParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createZitaReverbDSP(int32_t(channelCount), sampleRate);
    }
};
