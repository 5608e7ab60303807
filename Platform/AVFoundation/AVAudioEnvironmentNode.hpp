#pragma once

// Places mono sources around a listener and renders them to stereo. Each input is one mono
// source at the origin (a multichannel input is heard as its first channel); the listener
// moves. The model, for a source at s and the listener at l:
//   r = s − l, d = |r|, gain g = 1 / max(d, 1), p = r.x / d (0 at d = 0),
//   left = g·cos((p + 1)·π/4), right = g·sin((p + 1)·π/4),
// so a source straight ahead (or on the listener) is heard at 0.7071 on both sides, one to
// the right only on the right; y and z act through the distance alone. A coordinate that is
// not a number counts as 0; an infinite distance is silence.

#include "Platform/AVFoundation/AVAudioNode.hpp"

#include <atomic>

struct AVAudio3DPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend bool operator==(const AVAudio3DPoint &, const AVAudio3DPoint &) = default;
};

class AVAudioEnvironmentNode : public AVAudioNode {
  public:
    static std::shared_ptr<AVAudioEnvironmentNode> make() { return std::make_shared<AVAudioEnvironmentNode>(); }

    /// The origin until set; any thread.
    AVAudio3DPoint listenerPosition() const noexcept;
    void setListenerPosition(const AVAudio3DPoint &position) noexcept;

    /// The left and right gains of a source at the origin for a listener at `listener`.
    static void gains(const AVAudio3DPoint &listener, float &left, float &right) noexcept;

    const char *className() const override { return "AVAudioEnvironmentNode"; }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;

  private:
    std::atomic<float> x_{0.0f};
    std::atomic<float> y_{0.0f};
    std::atomic<float> z_{0.0f};
};
