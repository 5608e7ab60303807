#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AudioToolbox/AURenderUnit.hpp"
#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <functional>
#include <memory>
#include <optional>

// A node that renders through an audio unit: the engine allocates the unit's render
// resources when it starts and calls its render block once per cycle.
class AVAudioUnit : public AVAudioNode {
  public:
    static std::shared_ptr<AVAudioUnit> make(std::shared_ptr<AURenderUnit> unit)
    {
        return std::make_shared<AVAudioUnit>(std::move(unit));
    }
    explicit AVAudioUnit(std::shared_ptr<AURenderUnit> unit);

    const std::shared_ptr<AURenderUnit> &auAudioUnit() const { return unit_; }
    /// The component's audio unit, when the node was instantiated from the component registry.
    std::shared_ptr<AUAudioUnit> audioUnit() const;

    using Completion = std::function<void(std::shared_ptr<AVAudioUnit> unit, std::optional<NSError> error)>;
    /// Instantiates the unit registered under the description as a node (an AVAudioUnitEffect
    /// for effect types). Units registered in this process complete before the call returns.
    static void instantiate(const AudioComponentDescription &description, AudioComponentInstantiationOptions options,
                            const Completion &completion);
    std::uint32_t numberOfInputs() const override { return unit_->inputBusCount(); }
    std::optional<std::string> audioUnitName() const override { return unit_->audioUnitName(); }
    const char *className() const override { return "AVAudioUnit"; }
    void reset() override { unit_->reset(); }
    bool rendersEveryCycle() const override { return unit_->rendersEveryCycle(); }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;
    bool needsInputScratch() const override { return true; }

  private:
    friend class AVAudioEngine;
    std::shared_ptr<AURenderUnit> unit_;
    // Set off the render thread while the unit is outside every render graph.
    AURenderBlock renderBlock_;
    AURenderPullInputBlock pullInput_;
    AVAudioNodeRenderContext *context_ = nullptr; // the cycle being rendered (render thread only)
    bool allocated_ = false;
    bool allocationFailed_ = false; // while running: not retried before the next start
};

// A sampler instrument. Here it plays nothing: the engine uses it as a stand-in input.
class AVAudioUnitSampler : public AVAudioUnit {
  public:
    static std::shared_ptr<AVAudioUnitSampler> make() { return std::make_shared<AVAudioUnitSampler>(); }
    AVAudioUnitSampler();
    const char *className() const override { return "AVAudioUnitSampler"; }
};
