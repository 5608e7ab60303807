/*
 * Supplies the phase-distortion oscillator's parameter rows and kernel to the shared generator
 * unit. The span refers to a table with static storage, so it stays valid after the call.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorDSP.hpp"

class SXPhaseDistortionOscillatorAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override
    {
        return SXPhaseDistortionOscillatorParameters;
    }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createPhaseDistortionOscillatorDSP(int32_t(channelCount), sampleRate);
    }
};
