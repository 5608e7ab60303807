/*
 * Ties the phaser's parameter table and its kernel to the shared kernel unit.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXPhaserDSP.hpp"

class SXPhaserAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXPhaserParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The channel count goes first here but second in initDSP.
        return createPhaserDSP(int32_t(channelCount), sampleRate);
    }
};
