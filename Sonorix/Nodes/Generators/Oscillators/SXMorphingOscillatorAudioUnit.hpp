/*
 * Connects the morphing oscillator's parameter table and kernel to a generator audio unit; initDSP
 * swaps its two arguments and makes the count signed for the factory.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorDSP.hpp"

class SXMorphingOscillatorAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXMorphingOscillatorParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createMorphingOscillatorDSP(int32_t(channelCount), sampleRate);
    }
};
