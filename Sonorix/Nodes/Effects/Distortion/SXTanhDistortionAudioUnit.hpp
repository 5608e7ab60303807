/*
 * Joins the tanh kernel to the audio unit base by supplying its parameter table and creating the
 * kernel on request.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortionDSP.hpp"

class SXTanhDistortionAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXTanhDistortionParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory takes the channel count first and the rate second, the reverse of initDSP().
        return createTanhDistortionDSP(int32_t(channelCount), sampleRate);
    }
};
