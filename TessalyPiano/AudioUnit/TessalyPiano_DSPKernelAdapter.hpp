#pragma once

// A self-contained rendering path: the pass-through kernel between a buffered input bus and an
// output bus, with what an audio unit needs of it. Nothing in the piano creates one.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Sonorix/Core/BufferedBus.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_DSPKernel.hpp"

#include <memory>

class TessalyPiano_DSPKernelAdapter {
  public:
    /// 44,100 Hz stereo; both buses allow up to 8 channels.
    TessalyPiano_DSPKernelAdapter();

    AUAudioFrameCount maximumFramesToRender() const noexcept { return state_->kernel.maxFramesToRender; }
    void setMaximumFramesToRender(AUAudioFrameCount frames) noexcept { state_->kernel.maxFramesToRender = frames; }
    const std::shared_ptr<AUAudioUnitBus> &inputBus() const noexcept { return state_->inputBus.bus; }
    const std::shared_ptr<AUAudioUnitBus> &outputBus() const noexcept { return outputBus_; }
    bool shouldBypassEffect() const noexcept { return state_->kernel.bypassed; }
    void setShouldBypassEffect(bool bypass) noexcept { state_->kernel.bypassed = bypass; }

    /// The kernel has no parameters: the address is read, nothing is kept.
    void setParameter(const AUParameter &parameter, AUValue value);
    AUValue valueForParameter(const AUParameter &parameter) const;

    /// Input storage for maximumFramesToRender frames; the kernel takes the output format.
    /// Throws what the storage allocation throws.
    void allocateRenderResources();
    void deallocateRenderResources();

    /// Shares the kernel and the input bus, so it stays valid after the adapter is gone.
    AUInternalRenderBlock internalRenderBlock() const;

    const TessalyPiano_DSPKernel &kernel() const noexcept { return state_->kernel; }

  private:
    struct State {
        TessalyPiano_DSPKernel kernel;
        BufferedInputBus inputBus;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<AUAudioUnitBus> outputBus_;
};
