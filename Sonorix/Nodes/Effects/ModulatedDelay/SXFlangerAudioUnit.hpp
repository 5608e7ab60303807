/*
 * Ties the flanger's parameter table to its kernel, so the published addresses are those the
 * kernel answers to.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayDSP.hpp"

class SXFlangerAudioUnit : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXFlangerParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
