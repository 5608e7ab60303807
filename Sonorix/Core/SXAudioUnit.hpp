#pragma once

// The audio unit under units whose kernels belong to the DSPKernel family. It gives them the
// default format, a hook for the parameter tree, one output bus, the bus arrays, and the
// parameter ramp: every change of a parameter value is scheduled as a render event with a
// ramp of rampDuration seconds.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <memory>
#include <optional>

class SXAudioUnit : public AUAudioUnit {
  public:
    /// Builds the parameter tree; the base does nothing.
    virtual void createParameters() {}
    virtual void start() {}
    virtual void stop() {}
    virtual bool isPlaying() const { return false; }
    virtual bool isSetUp() const { return false; }

    double rampDuration() const noexcept { return rampDuration_; }
    /// A changed value re-installs the ramping observer; an unchanged one does nothing.
    void setRampDuration(double seconds);

    std::shared_ptr<AUAudioUnitBusArray> inputBusses() override;
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputBusArray; }
    /// The tree's value provider and value observer.
    AUImplementorValueProvider getter() const;
    AUImplementorValueObserver setter() const;

    /// The platform's allocation; on success the ramping observer is installed.
    void allocateRenderResources() override;
    /// Installs on the tree an observer that schedules every change at once, ramped over
    /// rampDuration × the output sample rate frames (fixed when installed).
    void setUpParameterRamp();

    std::shared_ptr<AUAudioUnitBus> outputBus;
    /// Set by subclasses that take input.
    std::shared_ptr<AUAudioUnitBusArray> inputBusArray;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray;
    std::optional<AVAudioFormat> defaultFormat;

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;

  private:
    double rampDuration_ = 0.0;
};
