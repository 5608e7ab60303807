/*
 * Joins the pulse oscillator's five-row parameter table to its kernel; initDSP returns the kernel
 * as an SXDSPBase pointer, which the caller then owns.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorDSP.hpp"

class SXPWMOscillatorAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXPWMOscillatorParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createPWMOscillatorDSP(int32_t(channelCount), sampleRate);
    }
};
