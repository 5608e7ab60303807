/*
 * Supplies the shared generator unit with the FM oscillator's parameter table and its kernel.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorDSP.hpp"

class SXFMOscillatorAudioUnit final : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXFMOscillatorParameters; }

  protected:
    // The kernel comes back already initialized, and the caller owns it.
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createFMOscillatorDSP(int32_t(channelCount), sampleRate);
    }
};
