#pragma once

// The tube-style compressor's unit: the inline-kernel family's unit with the compressor's
// five parameters, its direct setters and the rage switch.

#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressorDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/SXInlineKernelAudioUnit.hpp"

class SXFerocelCompressorAudioUnit : public SXInlineKernelAudioUnit<SXFerocelCompressorDSPKernel> {
  public:
    void createParameters() override;

    /// Clamped and immediate; durations in milliseconds, at least 20.
    void setRatio(float value) noexcept { kernel_.setRatio(value); }
    void setThreshold(float value) noexcept { kernel_.setThreshold(value); }
    void setAttackDuration(float value) noexcept { kernel_.setAttackDuration(value); }
    void setReleaseDuration(float value) noexcept { kernel_.setReleaseDuration(value); }
    void setRage(float value) noexcept { kernel_.setRage(value); }
    void setRageIsOn(bool on) noexcept { kernel_.setRageIsOn(on); }
};
