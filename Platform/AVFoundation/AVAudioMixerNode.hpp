#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"

#include <atomic>

// What a source node carries into the mixer it feeds: a volume and a pan that the mixer
// applies to it (the pan as a balance in a stereo mix).
class AVAudioMixing {
  public:
    virtual ~AVAudioMixing() = default;
    /// 0 … 1; other values are clamped.
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    void setVolume(float volume);
    /// −1 (left) … 1 (right); other values are clamped.
    float pan() const { return pan_.load(std::memory_order_relaxed); }
    void setPan(float pan);

  private:
    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
};

// Sums any number of inputs into one output at its output volume. Mono inputs feed every
// output channel. Its pan places it, as a balance, in the stereo mix of a mixer it feeds.
class AVAudioMixerNode : public AVAudioNode, public AVAudioMixing {
  public:
    static std::shared_ptr<AVAudioMixerNode> make() { return std::make_shared<AVAudioMixerNode>(); }

    /// One more than the highest input bus ever connected; connecting a higher bus grows it.
    std::uint32_t numberOfInputs() const override { return inputCount_; }
    /// The lowest input bus without a connection; the input count when all are in use.
    AVAudioNodeBus nextAvailableInputBus() const;

    float outputVolume() const { return outputVolume_.load(std::memory_order_relaxed); }
    void setOutputVolume(float volume) { outputVolume_.store(volume, std::memory_order_relaxed); }
    const char *className() const override { return "AVAudioMixerNode"; }

    static constexpr std::uint32_t kMaximumInputs = 1024;

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;

  private:
    friend class AVAudioEngine;
    std::uint32_t inputCount_ = 1;
    std::atomic<float> outputVolume_{1.0f};
};
