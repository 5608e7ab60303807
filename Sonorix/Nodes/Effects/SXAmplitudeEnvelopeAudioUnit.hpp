/*
 * Supplies the envelope's parameter table and its kernel to the generic audio unit, which does the
 * rest.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelopeDSP.hpp"

class SXAmplitudeEnvelopeAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXAmplitudeEnvelopeParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory takes the channel count first, so the arguments change places.
        return createAmplitudeEnvelopeDSP(int32_t(channelCount), sampleRate);
    }
};
