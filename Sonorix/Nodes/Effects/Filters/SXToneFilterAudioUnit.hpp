/*
 * Declares the tone filter's unit, which overrides two base hooks: parameter table and kernel
 * creation.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"

class SXToneFilterAudioUnit final : public SXKernelAudioUnit {
  protected:
    std::span<const SXParameterInfo> parameterTable() const override;
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
