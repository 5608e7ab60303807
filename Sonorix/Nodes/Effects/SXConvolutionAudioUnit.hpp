/*
 * Hosts the convolution kernel in an audio unit; its one override makes the kernel, initialised
 * for the given rate and channel count.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXConvolutionDSP.hpp"

class SXConvolutionAudioUnit final : public SXKernelAudioUnit {
  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createConvolutionDSP(int32_t(channelCount), sampleRate);
    }
};
