#pragma once

// The guitar processor's unit: the inline-kernel family's unit with the processor's six
// parameters and their direct setters.

#include "Sonorix/Nodes/Effects/SXInlineKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorDSPKernel.hpp"

class SXTarkelGuitarProcessorAudioUnit : public SXInlineKernelAudioUnit<SXTarkelGuitarProcessorDSPKernel> {
  public:
    void createParameters() override;

    /// Clamped and immediate.
    void setPreGain(float value) noexcept { kernel_.setPreGain(value); }
    void setPostGain(float value) noexcept { kernel_.setPostGain(value); }
    void setLowGain(float value) noexcept { kernel_.setLowGain(value); }
    void setMidGain(float value) noexcept { kernel_.setMidGain(value); }
    void setHighGain(float value) noexcept { kernel_.setHighGain(value); }
    void setDistortion(float value) noexcept { kernel_.setDistortion(value); }

    /// Unheard (behind a mixer at volume 0) the processor rests; it comes back with cleared
    /// filters, as a freshly allocated one would, and ramps go on from where they stood.
    bool rendersEveryCycle() const override { return false; }
    void resumeAfterSkippedCycles() noexcept override { kernel_.clearFilters(); }
};
