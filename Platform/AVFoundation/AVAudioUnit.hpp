#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AudioToolbox/AURenderUnit.hpp"
#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
    /// The component's description; all zero for a unit outside the registry.
    AudioComponentDescription audioComponentDescription() const;
    /// The component's name; "" when it has none.
    std::string name() const { return audioUnitName().value_or(std::string()); }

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
    bool pullsInputAtOwnPace() const override { return unit_->pullsInputAtOwnPace(); }

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;
    bool needsInputScratch() const override { return true; }
    /// The unit's shouldBypassEffect; false for a unit outside the component registry.
    bool unitBypass() const;
    void setUnitBypass(bool bypass);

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

// An instrument played by MIDI. Each call queues the message, lock-free, for the unit's next
// render cycle; a unit outside the component registry takes none.
class AVAudioUnitMIDIInstrument : public AVAudioUnit {
  public:
    using AVAudioUnit::AVAudioUnit;
    const char *className() const override { return "AVAudioUnitMIDIInstrument"; }
    void startNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    void stopNote(std::uint8_t note, std::uint8_t channel);
    void sendController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    void sendPressureForKey(std::uint8_t key, std::uint8_t value, std::uint8_t channel);
    void sendPressure(std::uint8_t pressure, std::uint8_t channel);
    /// A 14-bit value, 8192 at rest.
    void sendPitchBend(std::uint16_t pitchbend, std::uint8_t channel);

  private:
    void send(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, int length);
};

class AUSampler;

// The system sampler: silent until an instrument is loaded (the engine uses an empty one as a
// stand-in input). Loads throw an NSError and keep the old sound; see AUSampler.
class AVAudioUnitSampler : public AVAudioUnitMIDIInstrument {
  public:
    using URL = std::filesystem::path;
    static std::shared_ptr<AVAudioUnitSampler> make() { return std::make_shared<AVAudioUnitSampler>(); }
    AVAudioUnitSampler();
    const char *className() const override { return "AVAudioUnitSampler"; }

    /// One file: every key, root key 60, pitch tracked. Several: file i alone on key 60 + i.
    void loadAudioFiles(const std::vector<URL> &urls);
    /// A preset file; other instrument formats are refused ('typ?'), a missing file -43.
    void loadInstrument(const URL &url);
    void loadSoundBankInstrument(const URL &url, std::uint8_t program, std::uint8_t bankMSB, std::uint8_t bankLSB);

    /// Decibels.
    float masterGain() const;
    void setMasterGain(float gain);
    /// -100 (left) … 100 (right).
    float stereoPan() const;
    void setStereoPan(float pan);
    /// Cents.
    float globalTuning() const;
    void setGlobalTuning(float cents);

    AUSampler &sampler() const;
};
