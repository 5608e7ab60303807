#pragma once

// The amplitude tracker's unit ("aufx"/"rmsq"): the inline-kernel family's pass-through unit
// without parameters; every render call is bracketed so that the threshold callback can be
// replaced while the engine runs.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/SXInlineKernelAudioUnit.hpp"

class SXAmplitudeTrackerAudioUnit : public SXInlineKernelAudioUnit<SXAmplitudeTrackerDSPKernel> {
  public:
    void createParameters() override { setUpKernelAndInputBus(); }
    AUInternalRenderBlock internalRenderBlock() override;

    float leftAmplitude() const noexcept { return kernel_.leftAmplitude(); }
    float rightAmplitude() const noexcept { return kernel_.rightAmplitude(); }
    void setThreshold(float value) noexcept { kernel_.setThreshold(value); }
    float threshold() const noexcept { return kernel_.threshold(); }
    /// Taken by the followers at the next allocation.
    void setHalfPowerPoint(float hertz) noexcept { kernel_.setHalfPowerPoint(hertz); }
    /// An AmplitudeTrackingMode raw value; other values measure nothing.
    void setMode(int32_t mode) noexcept { kernel_.setMode(mode); }
    int32_t mode() const noexcept { return kernel_.mode(); }
    /// Called on the render thread, inside the render call, when the state changes.
    void setThresholdCallback(SXAmplitudeTrackerDSPKernel::ThresholdCallback callback)
    {
        kernel_.setThresholdCallback(std::move(callback));
    }
    SXAmplitudeTrackerDSPKernel::ThresholdCallback thresholdCallback() { return kernel_.thresholdCallback(); }
};
