#pragma once

// A unit whose processing is a whole engine: a subclass builds its graph in `audioEngine()`,
// and each cycle renders that graph in real-time manual rendering, the unit's pulled input
// offered to the engine's input node. Any cycle the engine cannot render passes the input
// through. Render events are not passed on.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Core/BufferedAudioUnit.hpp"

#include <memory>

class AudioEngineUnit : public BufferedAudioUnit {
  public:
    const std::shared_ptr<AVAudioEngine> &audioEngine() const noexcept { return audioEngine_; }

    /// Real-time manual rendering in the format at `maximumFramesToRender`; with an input bus,
    /// the input node takes the format and plays the cycle's input. False with the error
    /// ("AudioEngineUnit", code 0, "setManualRenderingInputPCMFormat fail" for the input node).
    bool setIOFormat(const AVAudioFormat &format, NSError *error = nullptr);

    /// Reconfigures to the output bus's format and starts the engine; throws what fails.
    void allocateRenderResources() override;
    /// Stops the engine and leaves manual rendering.
    void deallocateRenderResources() override;
    ProcessEventsBlock processEventsBlock(const AVAudioFormat &format) override;

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;

  private:
    // Written and read on the render thread only, within one cycle.
    AudioBufferList *inputNodeBufferlist_ = nullptr;
    std::shared_ptr<AVAudioEngine> audioEngine_;
};
