#pragma once

// The frequency tracker's unit ("aufx"/"ptrk"): the inline-kernel family's pass-through unit
// with an empty parameter tree.

#include "Sonorix/Nodes/Analysis/SXFrequencyTrackerDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/SXInlineKernelAudioUnit.hpp"

#include <cstdint>

class SXFrequencyTrackerAudioUnit : public SXInlineKernelAudioUnit<SXFrequencyTrackerDSPKernel> {
  public:
    void createParameters() override
    {
        setUpKernelAndInputBus();
        publishParameters({});
    }

    float amplitude() const noexcept { return kernel_.trackedAmplitude(); }
    float frequency() const noexcept { return kernel_.trackedFrequency(); }
    /// Both take effect at the next allocation.
    void setHopSize(uint32_t hop) noexcept { kernel_.setHopSize(int32_t(hop)); }
    void setPeakCount(uint32_t peaks) noexcept { kernel_.setPeakCount(int32_t(peaks)); }
};
