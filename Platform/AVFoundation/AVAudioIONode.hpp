#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"

// The engine's end: what reaches its input bus leaves the engine (a device, or the caller of
// manual rendering). Its output format is the format it delivers.
class AVAudioOutputNode : public AVAudioNode {
  public:
    std::uint32_t numberOfOutputs() const override { return 0; }
    AVAudioFormat outputFormat(AVAudioNodeBus bus) const override;
    const char *className() const override { return "AVAudioOutputNode"; }
};

#include <atomic>
#include <functional>

/// Hands the input node the frames of the cycle in progress in manual rendering; null when it
/// has none. Called on the render thread.
using AVAudioIONodeInputBlock = std::function<const AudioBufferList *(AVAudioFrameCount inNumberOfFrames)>;

// The engine's audio input. No capture device exists here, so it renders silence; in manual
// rendering it plays what its input block hands it.
class AVAudioInputNode : public AVAudioNode {
  public:
    std::uint32_t numberOfInputs() const override { return 0; }
    AVAudioFormat outputFormat(AVAudioNodeBus bus) const override;
    const char *className() const override { return "AVAudioInputNode"; }

    /// Only while the engine is stopped in manual rendering mode, with a standard format of the
    /// manual rendering rate; false otherwise.
    bool setManualRenderingInputPCMFormat(const AVAudioFormat &format, AVAudioIONodeInputBlock block);
    /// Whether the last cycle's input block had nothing; clears the mark.
    bool takeInputStarved() noexcept { return starved_.exchange(false, std::memory_order_acq_rel); }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;

  private:
    std::optional<AVAudioFormat> manualFormat_;
    AVAudioIONodeInputBlock inputBlock_;
    std::atomic<bool> starved_{false};
};
