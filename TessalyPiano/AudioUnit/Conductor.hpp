#pragma once

// The piano's sound engine object: it owns the instrument graph, the 17 controls and the
// parameter tree the unit publishes. Every parameter change, from the host, a knob or a
// learned controller, reaches the tree's observer, which sets the node properties and
// announces the change by the parameter's key on the extension's notification centre.
//
// The render thread never posts, allocates or locks: what it changes reaches the nodes at
// once, and the tree values and announcements follow on the control side
// (`deliverRenderThreadWork`).

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillator.hpp"
#include "TessalyPiano/Audio/TessalyPianoInstrument.hpp"
#include "TessalyPiano/AudioUnit/MIDICCDefinition.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoParameter.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoSoundEngine.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MIDIInput {
    std::string name;
    bool isOpen = false;
};

class Conductor : public TessalyPianoSoundEngine, public SXMIDIListener, public std::enable_shared_from_this<Conductor> {
    struct Key {};

  public:
    /// Builds the instrument (samples included), the controls and the tree, and sets every
    /// control to its default, which drives the nodes and announces each parameter.
    static std::shared_ptr<Conductor> make(std::shared_ptr<PresetsManager> presets = PresetsManager::shared(),
                                           const TessalyPianoInstrument::Assets &assets =
                                               TessalyPianoInstrument::Assets::fromAssetBundle());
    Conductor(Key, std::shared_ptr<PresetsManager> presets, const TessalyPianoInstrument::Assets &assets);
    ~Conductor() override;

    /// Makes conductors the piano unit's sound engine; with `playedNotes`, pianos made from now
    /// on load only the samples those notes sound (see TessalyPianoInstrument::Assets), and
    /// decode each only as far as their held times let a voice read it under the preset of
    /// that name (none: the built-in values), which the render loads before its first note and
    /// never changes (program changes do nothing while rendering, and a fresh unit has learned
    /// no controller).
    static void installAsPianoSoundEngine(std::optional<PlayedNotes> playedNotes = std::nullopt,
                                          std::optional<std::string> presetName = std::nullopt);
    /// What the preset of that name (none: the built-in values) lets a voice do; for a name no
    /// preset has, all that the controls' ranges allow.
    static VoiceReach voiceReach(const PresetsManager &presets, const std::optional<std::string> &presetName);

    const std::string uid;
    std::unique_ptr<TessalyPianoInstrument> tessalyPiano;
    /// A square at 440 Hz for trying the output; never connected or started.
    std::shared_ptr<SXOscillator> testOsc;
    /// The object of the instrument's announcements: its uid, one object for every post, so
    /// observers can select them.
    const std::shared_ptr<std::string> &announcer() const { return announcer_; }

    TessalyPianoParameter volumeMasterControl{BaseParameter::volume};
    TessalyPianoParameter tremoloRateControl{BaseParameter::tremoloRate};
    TessalyPianoParameter tremoloDepthControl{BaseParameter::tremoloDepth};
    TessalyPianoParameter driftRateControl{BaseParameter::driftRate};
    TessalyPianoParameter driftDepthControl{BaseParameter::driftDepth};
    TessalyPianoParameter pianoVolumeControl{BaseParameter::pianoVolume};
    TessalyPianoParameter cs80VolumeControl{BaseParameter::cs80Volume};
    TessalyPianoParameter noiseVolumeControl{BaseParameter::noiseVolume};
    TessalyPianoParameter toneControl{BaseParameter::toneFilter};
    TessalyPianoParameter releaseControl{BaseParameter::release};
    TessalyPianoParameter tuningControl{BaseParameter::tuningSemi};
    TessalyPianoParameter reverbEnableControl{BaseParameter::reverbEnable};
    TessalyPianoParameter reverbSizeControl{BaseParameter::reverbSize};
    TessalyPianoParameter reverbMixControl{BaseParameter::reverbMix};
    TessalyPianoParameter crushEnableControl{BaseParameter::crushEnable};
    TessalyPianoParameter crushRateControl{BaseParameter::crushRate};
    TessalyPianoParameter distortAmountControl{BaseParameter::distortAmount};

    // Read on the render and MIDI threads, written by the settings.
    std::atomic<float> pitchBendUpperSemitones{2};
    std::atomic<float> pitchBendLowerSemitones{2};
    std::atomic<bool> omniMode{true};
    std::atomic<std::uint8_t> midiChannelIn{0};
    std::vector<MIDIInput> midiInputs;
    std::shared_ptr<PresetsManager> presetsList;
    std::atomic<bool> holdMode{false};
    std::atomic<bool> backgroundAudioEnabled{false};
    bool isSleeping = false;
    std::atomic<std::uint8_t> modValue{0};

    /// The 17 controls in address order.
    const std::array<TessalyPianoParameter *, 17> &controls() const { return controls_; }
    /// The built-in default of a parameter, used for values a preset lacks.
    static float builtInDefault(BaseParameter parameter);

    ModwheelDestination modwheelDest() const { return modwheelDest_.load(); }
    /// To tremolo, both piano layers' vibrato depth goes to 0.
    void setModwheelDest(ModwheelDestination destination);

    void postParameterNotification(BaseParameter parameter, float normalizedValue);
    void loadPreset(const TessalyPianoPreset &preset, bool restoringState) override;
    void loadPreset(const std::string &uid) override;

    // MIDI (the listener, the pads and the settings).
    void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, SXMIDIPortID portID,
                            MIDITimeStamp offset) override;
    void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                             SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) override {}
    void receivedMIDIAftertouch(std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) override {}
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel, SXMIDIPortID portID,
                                MIDITimeStamp offset) override;
    void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, SXMIDIPortID portID,
                                   MIDITimeStamp offset) override;
    void receivedMIDISystemCommand(std::span<const std::uint8_t>, SXMIDIPortID, MIDITimeStamp) override {}
    void receivedMIDISetupChange() override {}
    /// 0 … 1, 0.5 the centre: bends both piano layers.
    void handlePitchBend(float position) noexcept;
    void handleModWheel(std::uint8_t value) noexcept;
    void setSustainPedal(bool down) noexcept;
    std::vector<MIDICCDefinition> midiCCDefinitions() const;
    void applyMIDICCDefinitions(const std::vector<MIDICCDefinition> &definitions);

    // Session.
    void handleInterruption(const Notification &notification);
    void handleRouteChange(const Notification &notification);
    void sleepIfNeeded();
    void wakeIfNeeded();

    // The unit's sound engine.
    std::shared_ptr<AUParameterTree> parameterTree() const override { return parameterTree_; }
    std::shared_ptr<SXNode> outputNode() const override;
    std::optional<TessalyPianoPreset> currentPreset() const override;
    std::optional<std::string> sampleLoadFailure() const override
    {
        return tessalyPiano ? tessalyPiano->sampleLoadFailure : std::nullopt;
    }
    /// The saved preset becomes current without a reload: the sound already plays its values.
    void setCurrentPreset(std::optional<TessalyPianoPreset> preset);
    std::vector<ControlValue> presetControlValues() const override;
    ModwheelDestination presetModwheelDestination() const override { return modwheelDest(); }
    void playNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                  std::uint64_t offset) noexcept override;
    void stopNote(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset) noexcept override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::uint64_t offset) noexcept override;
    void receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t channel, std::uint64_t offset) noexcept override;
    void renderParameterEvent(AUParameterAddress address, AUValue value, std::uint64_t offset) noexcept override;
    void parameterChangedWhileRendering(AUParameterAddress address, AUValue value) override;
    void announceMIDIController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;
    /// Tree values and announcements the render thread left behind; control side only.
    void deliverRenderThreadWork() override;

  private:
    struct Deferred {
        enum class Kind : std::uint8_t { controlValue, parameterNotification, modWheel, pitchBend } kind;
        BaseParameter parameter = BaseParameter::volume;
        float value = 0;
    };

    TessalyPianoParameter *control(BaseParameter parameter) const;
    bool passesChannelFilter(std::uint8_t channel) const noexcept;
    /// The node half of the observer; safe on the render thread.
    void applyToNodes(BaseParameter parameter, double x) noexcept;
    float valueFromNodes(const AUParameter &parameter) const;
    /// On the render thread: the nodes now, the tree value later.
    void setControlWhileRendering(TessalyPianoParameter &control, float value) noexcept;
    // Shared by the listener (control threads) and the unit (render thread): while rendering,
    // tree values and announcements are deferred.
    void controller(std::uint8_t controller, std::uint8_t value, std::uint8_t channel, bool rendering) noexcept;
    void pitchWheel(std::uint16_t value, bool rendering) noexcept;
    void modWheel(std::uint8_t value, bool rendering) noexcept;
    void setControl(TessalyPianoParameter &control, float value, bool rendering) noexcept;
    void defer(const Deferred &work) noexcept { deferred_.push(work); }

    std::array<TessalyPianoParameter *, 17> controls_;
    std::shared_ptr<std::string> announcer_;
    std::shared_ptr<AUParameterTree> parameterTree_;
    std::atomic<ModwheelDestination> modwheelDest_{ModwheelDestination::vibrato};
    mutable std::mutex presetMutex_; // control threads only
    std::optional<TessalyPianoPreset> currentPreset_;
    SonorixCore::LockFreeQueue<Deferred, 1024> deferred_;
    std::mutex deliveryMutex_;
};
