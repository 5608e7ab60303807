/*
 * Plays a looped sine through one sampler and logs the calls that tests want to check. Notes and
 * controllers become three-byte MIDI messages for the sampler's own unit, while the parameter tree
 * sets the master volume through an observer. Render-side calls leave the tree alone;
 * parameterChangedWhileRendering brings it up to date later from the control side. Preset loading
 * works on the same tree, so loaded values reach the sampler by the same observer.
 */
#include "SamplerSoundEngine.hpp"

#include <cmath>
#include <numbers>

namespace pianotest {

namespace {
constexpr double kRate = 44100.0;
}

SamplerSoundEngine::SamplerSoundEngine()
{
    sampler = SXSampler::make();
    std::vector<float> tone(44100);
    // At 441 Hz and 44100 samples per second one period is exactly 100 samples, so the table holds
    // 441 whole periods. Looping from its end back to its start therefore makes no click.
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * double(i) / kRate));
    }
    SXSampleDescriptor keys;
    keys.noteNumber = 69;
    keys.noteFrequency = float(kToneHz);
    keys.minimumNoteNumber = 0;
    keys.maximumNoteNumber = 127;
    keys.isLooping = true;
    keys.loopEndPoint = 44099;
    sampler->loadRawSampleData({keys, float(kRate), false, 1, int32_t(tone.size()), tone.data()});
    sampler->buildKeyMap();
    // With no release time a stopped note falls silent almost at once, which the tests rely on
    // when they check for silence after a note-off.
    sampler->setReleaseDuration(0.0);

    tree_ = AUParameterTree::createTree(
        {AUParameterTree::createParameter("tessalyPianovolumeControl", "Volume", 0, 0, 1,
                                          AudioUnitParameterUnit::Generic),
         AUParameterTree::createParameter("tessalyPianotremoloRate", "Tremolo Rate", 1, 0, 1,
                                          AudioUnitParameterUnit::Generic)});
    // The tree keeps the observer, and the tree can be held by others. A weak pointer stops it
    // from prolonging the sampler's life.
    std::weak_ptr<SXSampler> weakSampler = sampler;
    tree_->setImplementorValueObserver([weakSampler](AUParameter &parameter, AUValue value) {
        if (auto node = weakSampler.lock(); node && parameter.address() == 0) {
            node->setMasterVolume(value);
        }
    });
    // Set after the observer is installed, so that the value 1 also reaches the sampler's master
    // volume.
    tree_->parameterWithAddress(0)->setValue(1.0f);
    tree_->parameterWithAddress(1)->setValue(0.25f);
}

void SamplerSoundEngine::loadPreset(const TessalyPianoPreset &preset, bool restoringState)
{
    // Each parameter gets a value on every load, so nothing from the previous preset lingers. The
    // first pair with a matching identifier wins, and pairs that match no parameter are ignored. A
    // preset holding only volume 0.2 gives 0.2 and 0.25.
    for (const auto &parameter : tree_->allParameters()) {
        float value = parameter->address() == 0 ? 1.0f : 0.25f; // the defaults
        for (const auto &pair : preset.parameterValues) {
            if (pair.identifier() == parameter->identifier()) {
                value = pair.value();
                break;
            }
        }
        parameter->setValue(value);
    }
    presetsLoaded.push_back(preset.name + (restoringState ? " (restoring)" : ""));
    // A restored snapshot changes the values but leaves the selected preset as it was, so its name
    // survives a restore.
    if (!restoringState) {
        current_ = preset;
    }
}

void SamplerSoundEngine::loadPreset(const std::string &uid)
{
    // Cleared before the search, so an unknown uid leaves no current preset. This overload selects
    // only; it does not touch the parameter values.
    current_.reset();
    for (const auto &preset : known_) {
        if (preset.uid == uid) {
            current_ = preset;
            break;
        }
    }
    presetsLoaded.push_back("uid " + uid);
}

std::vector<PresetSoundSource::ControlValue> SamplerSoundEngine::presetControlValues() const
{
    std::vector<ControlValue> values;
    for (const auto &parameter : tree_->allParameters()) {
        values.push_back({parameter->identifier(), parameter->value()});
    }
    return values;
}

void SamplerSoundEngine::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                              std::uint64_t offset) noexcept
{
    const std::uint8_t bytes[3] = {status, data1, data2};
    // Immediate plus an offset means that many frames into the sampler's next render, so no
    // absolute time is needed here.
    sampler->internalAU->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate + AUEventSampleTime(offset), 0, 3, bytes);
}

void SamplerSoundEngine::playNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                                  std::uint64_t offset) noexcept
{
    lastNoteOffset = offset;
    // The channel fills the low four bits of the status: channel 3 gives 0x93. It is not masked,
    // so it has to be within 0 to 15.
    send(std::uint8_t(0x90 | channel), note, velocity, offset);
}

void SamplerSoundEngine::stopNote(std::uint8_t note, std::uint8_t channel, std::uint64_t offset) noexcept
{
    lastNoteOffset = offset;
    send(std::uint8_t(0x80 | channel), note, 0, offset);
}

void SamplerSoundEngine::receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                                std::uint64_t offset) noexcept
{
    send(std::uint8_t(0xB0 | channel), controller, value, offset);
}

void SamplerSoundEngine::receivedMIDIPitchWheel(std::uint16_t value, std::uint8_t, std::uint64_t) noexcept
{
    // Recorded only; the sampler's pitch does not change.
    lastPitchWheel = value;
}

void SamplerSoundEngine::renderParameterEvent(AUParameterAddress address, AUValue value, std::uint64_t) noexcept
{
    // Goes directly to the DSP, as this runs while rendering. Address 1 has no effect on the
    // sound.
    if (address == 0) {
        // The unit cuts its pull at the event, so the next render of the sampler starts there.
        static_cast<SXDSPBase *>(sampler->internalAU->dsp())
            ->setParameter(AUParameterAddress(SXSamplerParameter::masterVolume), value, false);
    }
}

void SamplerSoundEngine::parameterChangedWhileRendering(AUParameterAddress address, AUValue value)
{
    if (auto parameter = tree_->parameterWithAddress(address)) {
        parameter->setValue(value);
    }
    // Logged even when the address has no parameter in the tree.
    announcements.push_back("parameter " + std::to_string(address));
}

void SamplerSoundEngine::announceMIDIController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value)
{
    announcements.push_back("MIDIController " + std::to_string(channel) + " " + std::to_string(controller) + " " +
                            std::to_string(value));
}

} // namespace pianotest
