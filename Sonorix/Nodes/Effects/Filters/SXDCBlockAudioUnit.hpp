/*
 * Declares an audio unit whose one override is the choice of kernel.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"

/// Publishes an empty tree.
class SXDCBlockAudioUnit final : public SXKernelAudioUnit {
  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
