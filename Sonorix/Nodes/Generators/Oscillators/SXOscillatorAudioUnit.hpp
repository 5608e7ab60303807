/*
 * Gives the base unit the table oscillator's parameter list and, through initDSP, a kernel made
 * for the given rate and channel count.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorDSP.hpp"

class SXOscillatorAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXOscillatorParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createOscillatorDSP(int32_t(channelCount), sampleRate);
    }
};
