#pragma once

// The piano's audio unit: it owns an engine in offline manual rendering, the sound engine
// (the conductor) whose chain ends at the engine's output, and the presets; each host render
// call applies the call's events and pulls the frames out of the engine into the host's
// buffers.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "TessalyPiano/AudioUnit/SXAUv3ExtensionAudioUnit.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoSoundEngine.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TessalyPiano_AudioUnit : public SXAUv3ExtensionAudioUnit {
  public:
    /// The most frames the engine renders in one pull; longer host calls are rendered in parts.
    static constexpr AUAudioFrameCount kEngineMaximumFrames = 4096;
    /// What a host may ask of one render call unless it sets a limit of its own.
    static constexpr AUAudioFrameCount kDefaultMaximumFramesToRender = 16384;

    /// How the unit gets its sound engine and presets; the conductor's file installs the real
    /// ones, tests and programs may install others before a unit is made.
    struct Dependencies {
        std::function<std::shared_ptr<PresetsManager>()> presetsManager;
        std::function<std::shared_ptr<TessalyPianoSoundEngine>(const std::shared_ptr<PresetsManager> &)>
            makeSoundEngine;
    };
    static void setDependencies(Dependencies dependencies);
    static Dependencies dependencies();

    TessalyPiano_AudioUnit();
    ~TessalyPiano_AudioUnit() override;

    const std::shared_ptr<AVAudioEngine> &engine() const noexcept { return engine_; }
    const std::shared_ptr<TessalyPianoSoundEngine> &conductor() const noexcept { return conductor_; }
    const std::shared_ptr<PresetsManager> &presetsList() const noexcept { return presetsList_; }

    /// Throws the first failure: manual rendering, starting the engine, the base's allocation.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    bool canProcessInPlace() const override { return true; }

    /// The addresses a host shows in a compact view of `count` parameters.
    std::vector<AUParameterAddress> parametersForOverview(std::size_t count) const;

    // Host state and presets.
    std::vector<AUAudioUnitPreset> factoryPresets() const override;
    std::optional<AUAudioUnitPreset> currentPreset() const override;
    void setCurrentPreset(const std::optional<AUAudioUnitPreset> &preset) override;
    bool supportsUserPresets() const override { return true; }
    std::optional<PropertyList::Dictionary> fullState() const override;
    /// The current preset and the sound are both restored before the call returns.
    void setFullState(const std::optional<PropertyList::Dictionary> &state) override;

    /// Hands what the render thread passed on (parameter changes, controller announcements) to
    /// the sound engine. Runs on the main queue while allocated; callable from any control
    /// thread.
    void deliverRenderThreadMessages() const;

  protected:
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;

    // Render thread.
    /// Hands on the events due in the part of the call that starts at `segmentStart`, and
    /// shortens the part to end at the next parameter change.
    virtual void handleEvents(const AURenderEvent *&event, AUEventSampleTime segmentStart, AUAudioFrameCount &frames,
                              bool lastPart) noexcept;
    /// One channel message, `offset` frames into the part being rendered.
    virtual void handleMIDIEvent(std::uint64_t offset, const std::uint8_t (&bytes)[3]) noexcept;

  private:
    struct RenderThreadMessage {
        enum class Kind : std::uint8_t { parameter, controller } kind = Kind::parameter;
        AUParameterAddress address = 0;
        AUValue value = 0;
        std::uint8_t bytes[3] = {};
    };

    OSStatus render(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount, AudioBufferList *outputData,
                    const AURenderEvent *events) noexcept;
    void configureManualRendering(const AVAudioFormat &format);

    std::shared_ptr<AVAudioEngine> engine_;
    std::shared_ptr<TessalyPianoSoundEngine> conductor_;
    std::shared_ptr<PresetsManager> presetsList_;

    // Host memory stand-in for calls whose buffers have no data and span several pulls.
    std::shared_ptr<AVAudioPCMBuffer> ownOutput_;
    SonorixCore::LockFreeQueue<RenderThreadMessage, 1024> renderThreadMessages_;
    mutable std::mutex deliveryMutex_; // control threads only, never the render thread
    std::shared_ptr<Timer> deliveryTimer_;
};
