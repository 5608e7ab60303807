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

// The engine's audio input. No capture device exists here, so it renders silence.
class AVAudioInputNode : public AVAudioNode {
  public:
    std::uint32_t numberOfInputs() const override { return 0; }
    AVAudioFormat outputFormat(AVAudioNodeBus bus) const override;
    const char *className() const override { return "AVAudioInputNode"; }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;
};
