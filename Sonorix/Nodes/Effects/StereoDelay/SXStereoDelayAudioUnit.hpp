/*
 * Gives the audio unit base the four-row stereo delay table, ping-pong switch included, and
 * declares the kernel factory.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelayDSP.hpp"

class SXStereoDelayAudioUnit : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXStereoDelayParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
