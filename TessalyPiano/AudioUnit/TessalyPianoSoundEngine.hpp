#pragma once

// What the piano's audio unit needs of the object that owns its sound: the parameter tree it
// publishes, the node the engine's output pulls, the note and controller entry points the
// render thread calls, and the presets side. The conductor is the real one.

#include "Platform/AudioToolbox/AUParameters.hpp"
#include "TessalyPiano/DataModel/PresetSoundSource.hpp"
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SXNode;

class TessalyPianoSoundEngine : public PresetSoundSource {
  public:
    ~TessalyPianoSoundEngine() override = default;

    // Control side.
    virtual std::shared_ptr<AUParameterTree> parameterTree() const = 0;
    /// The last node of the instrument's chain.
    virtual std::shared_ptr<SXNode> outputNode() const = 0;
    virtual std::optional<TessalyPianoPreset> currentPreset() const = 0;
    /// Why the instrument's samples did not all load, if they did not.
    virtual std::optional<std::string> sampleLoadFailure() const { return std::nullopt; }
    /// Applies the preset's values; unless restoring, it also becomes the current preset and
    /// is announced.
    virtual void loadPreset(const TessalyPianoPreset &preset, bool restoringState) = 0;
    /// The preset with the uid becomes the current one (none when no preset has it).
    virtual void loadPreset(const std::string &uid) = 0;

    // Render thread: none of these may allocate, lock or block. Offsets count frames from the
    // start of the buffer being rendered.
    virtual void playNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                          std::uint64_t offset) noexcept = 0;
    virtual void stopNote(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset) noexcept = 0;
    virtual void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                        std::uint64_t offset) noexcept = 0;
    virtual void receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t channel,
                                        std::uint64_t offset) noexcept = 0;
    /// A host parameter event: the sound follows from the offset on. The tree and its
    /// observers learn of it afterwards on the control side (`parameterChangedWhileRendering`).
    virtual void renderParameterEvent(AUParameterAddress address, AUValue value, std::uint64_t offset) noexcept = 0;

    // Control side, after the render thread handed these on.
    virtual void parameterChangedWhileRendering(AUParameterAddress address, AUValue value) = 0;
    /// Posts "MIDIController" with the channel, controller number and value.
    virtual void announceMIDIController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) = 0;
    /// Whatever else the render thread left for the control side.
    virtual void deliverRenderThreadWork() {}
};
