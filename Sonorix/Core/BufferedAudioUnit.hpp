#pragma once

// The audio unit under every node unit of the SXAudioUnitBase family: one input bus (unless
// a subclass needs none) and one output bus, float storage for both, and a render block that
// pulls the input, supplies output memory and hands both lists with the cycle's events to
// the subclass's process-events block.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <functional>
#include <memory>

/// A subclass's per-cycle processing: input list (null without input), output list,
/// timestamp, frame count, head of the cycle's events (may be null).
using ProcessEventsBlock = std::function<void(AudioBufferList *inBufferList, AudioBufferList *outBufferList,
                                              const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                              const AURenderEvent *events)>;

class BufferedAudioUnit : public AUAudioUnit {
  public:
    virtual bool shouldAllocateInputBus() const { return true; }
    virtual bool shouldClearOutputBuffer() const { return false; }
    bool canProcessInPlace() const override { return AUAudioUnit::canProcessInPlace(); }

    /// Refuses input and output buses of different formats (-10868); allocates storage of
    /// output channels × maximumFramesToRender floats and fetches the process-events block.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    /// The default copies input to output, or writes silence without input.
    virtual ProcessEventsBlock processEventsBlock(const AVAudioFormat &format);
    AUInternalRenderBlock internalRenderBlock() override;

    /// Empty for units without input.
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() override;
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputBusArray_; }

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;

    // Render thread, within a cycle: whether the pulled input came marked silent, and
    // whether the process-events block left the output all zeros (it says so here).
    bool cycleInputIsSilence_ = false;
    bool cycleOutputIsSilence_ = false;

  private:
    OSStatus render(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                    AUAudioFrameCount frameCount, AudioBufferList *outputData, const AURenderEvent *events,
                    const AURenderPullInputBlock &pullInputBlock) noexcept;

    std::unique_ptr<float[]> inputBuffer_;
    std::unique_ptr<float[]> outputBuffer_;
    uint32_t channelCount_ = 0;
    std::shared_ptr<AUAudioUnitBusArray> inputBusArray_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
    ProcessEventsBlock processEventsBlock_;
    bool shouldClearOutputBuffer_ = false;
};
