#pragma once

// A small sound engine for the audio unit's tests: one sampler playing a looped 441 Hz sine on
// every key, and two parameters ("tessalyPianovolumeControl" at 0 drives the sampler's master
// volume, "tessalyPianotremoloRate" at 1 drives nothing). It records what reaches it.

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoSoundEngine.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace pianotest {

constexpr double kToneHz = 441.0;

class SamplerSoundEngine : public TessalyPianoSoundEngine {
  public:
    SamplerSoundEngine();

    std::shared_ptr<AUParameterTree> parameterTree() const override { return tree_; }
    std::shared_ptr<SXNode> outputNode() const override { return sampler; }
    std::optional<TessalyPianoPreset> currentPreset() const override { return current_; }
    void loadPreset(const TessalyPianoPreset &preset, bool restoringState) override;
    void loadPreset(const std::string &uid) override;
    std::vector<ControlValue> presetControlValues() const override;
    ModwheelDestination presetModwheelDestination() const override { return ModwheelDestination::vibrato; }

    void playNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset) noexcept override;
    void stopNote(std::uint8_t note, std::uint8_t channel, std::uint64_t offset) noexcept override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::uint64_t offset) noexcept override;
    void receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t channel, std::uint64_t offset) noexcept override;
    void renderParameterEvent(AUParameterAddress address, AUValue value, std::uint64_t offset) noexcept override;
    void parameterChangedWhileRendering(AUParameterAddress address, AUValue value) override;
    void announceMIDIController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;

    std::shared_ptr<SXSampler> sampler;
    std::vector<std::string> announcements; ///< control side, in order
    std::atomic<std::uint16_t> lastPitchWheel{0};
    std::atomic<std::uint64_t> lastNoteOffset{0};
    std::vector<std::string> presetsLoaded; ///< "name" or "name (restoring)" or "uid …"

  private:
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint64_t offset) noexcept;
    std::shared_ptr<AUParameterTree> tree_;
    std::optional<TessalyPianoPreset> current_;
    std::vector<TessalyPianoPreset> known_;

  public:
    /// Presets that loadPreset(uid) can find.
    void setKnownPresets(std::vector<TessalyPianoPreset> presets) { known_ = std::move(presets); }
};

} // namespace pianotest
