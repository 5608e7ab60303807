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
#include <memory>

/// Hands the input node the frames of the cycle in progress in manual rendering; null when it
/// has none. Called on the render thread.
using AVAudioIONodeInputBlock = std::function<const AudioBufferList *(AVAudioFrameCount inNumberOfFrames)>;

class AVAudioPCMBuffer;

// The engine's audio input. No capture device exists here. It renders, first match wins: in
// manual rendering what its input block hands it; else a looped buffer a test has set, as if
// a device played it; else silence.
class AVAudioInputNode : public AVAudioNode {
  public:
    std::uint32_t numberOfInputs() const override { return 0; }
    AVAudioFormat outputFormat(AVAudioNodeBus bus) const override;
    /// Bus 0: the input device's format (44,100 Hz stereo unless a test set another).
    AVAudioFormat inputFormat(AVAudioNodeBus bus) const override;
    const char *className() const override { return "AVAudioInputNode"; }

    /// What the simulated device delivers; tests set it.
    void setDeviceFormat(const AVAudioFormat &format) { deviceFormat_ = format; }
    /// Played from its start, over and over, while the engine renders outside manual rendering
    /// (or in it, without an input block); null for silence. Set while the engine is stopped.
    void setLoopedInput(std::shared_ptr<AVAudioPCMBuffer> buffer);

    /// Only while the engine is stopped in manual rendering mode, with a standard format of the
    /// manual rendering rate; false otherwise.
    bool setManualRenderingInputPCMFormat(const AVAudioFormat &format, AVAudioIONodeInputBlock block);
    /// Whether the last cycle's input block had nothing; clears the mark.
    bool takeInputStarved() noexcept { return starved_.exchange(false, std::memory_order_acq_rel); }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;

  private:
    AVAudioFormat deviceFormat_{44100.0, 2};
    std::shared_ptr<AVAudioPCMBuffer> looped_;
    AVAudioFrameCount loopPosition_ = 0;
    std::optional<AVAudioFormat> manualFormat_;
    AVAudioIONodeInputBlock inputBlock_;
    std::atomic<bool> starved_{false};
};
