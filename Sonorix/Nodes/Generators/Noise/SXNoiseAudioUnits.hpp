/*
 * Joins the noise parameter table to the kernels. The factory function is a template argument, so
 * the three units differ only in the kernel that initDSP returns.
 */
#pragma once

// The three noise units: one tree row (amplitude), each making its kind's kernel.

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Noise/SXNoiseDSP.hpp"

template <auto MakeKernel> class SXNoiseAudioUnit : public SXGeneratorKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXNoiseParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The unit's channel count is unsigned and the factories take int32_t, hence the cast.
        return MakeKernel(int32_t(channelCount), sampleRate);
    }
};

class SXWhiteNoiseAudioUnit final : public SXNoiseAudioUnit<createWhiteNoiseDSP> {};
class SXPinkNoiseAudioUnit final : public SXNoiseAudioUnit<createPinkNoiseDSP> {};
class SXBrownianNoiseAudioUnit final : public SXNoiseAudioUnit<createBrownianNoiseDSP> {};
