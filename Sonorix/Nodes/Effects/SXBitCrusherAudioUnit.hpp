/*
 * Connects the bit crusher's table and kernel to the generic audio unit and lets it skip unheard
 * cycles.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusherDSP.hpp"

class SXBitCrusherAudioUnit : public SXKernelAudioUnit {
  public:
    double bitDepth = 8.0;
    double sampleRate = 10000.0;

    std::span<const SXParameterInfo> parameterTable() const override { return SXBitCrusherParameters; }

    /// Unheard, the crusher rests; it comes back with its holds restarted.
    bool rendersEveryCycle() const override { return false; }
    void resumeAfterSkippedCycles() noexcept override
    {
        // The cast relies on `initDSP` creating this kernel type; with no kernel there is nothing
        // to clear.
        if (auto *crusher = static_cast<SXBitCrusherDSP *>(kernel())) {
            crusher->clearHolds();
        }
    }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
