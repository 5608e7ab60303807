// The piano screen's four settings operations: load, apply, gather and save, save.

#include "Platform/Foundation/FilePersistence.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"
#include "TessalyPiano/Panels/ParentController.hpp"

using Foundation::FilePersistence;

// If the bytes cannot be read, this returns before anything is applied, so the keyboard and
// conductor keep their present state. If the file is readable but holds no JSON object, the
// current appSettings object stays and is applied again.
void ParentController::loadSettingsFromDevice()
{
    std::string bytes;
    try {
        const auto &container = FileConstants::sharedContainerPath();
        if (!container) {
            throw std::runtime_error("no app-group container");
        }
        bytes = FilePersistence::retrieveBytes(AppSetting::fileName, *container);
    } catch (const std::exception &) {
        SXLog({std::string("*** error loading")});
        return;
    }
    // With exceptions switched off, malformed text yields a discarded value, for which is_object()
    // is false.
    const auto json = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (json.is_object()) {
        appSettings = std::make_shared<AppSetting>(json);
    }
    setDefaultsFromAppSettings();
}

// Pushes the settings into the keyboard, the audio settings and, when there is one, the conductor.
// appSettings and keyboardView must already exist, since both are dereferenced unchecked.
void ParentController::setDefaultsFromAppSettings()
{
    const AppSetting &s = *appSettings;
    keyboardView->velocitySetting = s.velocitySetting == 1   ? KeyboardVelocitySetting::normal
                                    : s.velocitySetting == 2 ? KeyboardVelocitySetting::inverted
                                                             : KeyboardVelocitySetting::fixed;
    if (conductor_) {
        // Loading holds the channel to 0 … 15, so narrowing it to a byte loses nothing.
        const auto channel = std::uint8_t(s.midiChannel);
        conductor_->midiChannelIn.store(channel);
        conductor_->tessalyPiano->core->channel = channel;
        conductor_->omniMode.store(s.omniMode);
        conductor_->backgroundAudioEnabled.store(s.backgroundAudioOn);
    }
    // This must precede the request below, which reads the length back from SXSettings. A raw
    // value without a matching length becomes 128 samples.
    SXSettings::setBufferLength(
        SXSettings::bufferLengthFromRawValue(int(s.bufferLengthRawValue)).value_or(SXSettings::BufferLength::samples128));
    requestPreferredBufferDuration(true);
    if (conductor_) {
        conductor_->applyMIDICCDefinitions(s.midiCCs);
    }
    keyboardView->labelMode = int(s.labelMode);
    keyboardView->octaveCount = int(s.octaveRange);
    keyboardView->darkMode = s.darkMode;
    keyboardView->currentVelocity = std::uint8_t(s.velocity);
    if (conductor_) {
        conductor_->pitchBendUpperSemitones.store(s.pitchBendUpperSemitones);
        conductor_->pitchBendLowerSemitones.store(s.pitchBendLowerSemitones);
    }
    // Assigning the label mode, octave count or dark mode on SynthKeyboard requests no drawing by
    // itself.
    keyboardView->setNeedsDisplay();
}

// Gathers the live values into appSettings, then writes them. Fields not assigned here, such as
// velocitySetting and launches, are saved as appSettings already holds them.
void ParentController::saveAppSettingValues()
{
    AppSetting &s = *appSettings;
    s.midiChannel = conductor_ ? conductor_->midiChannelIn.load() : 0;
    s.omniMode = conductor_ ? conductor_->omniMode.load() : true;
    s.bufferLengthRawValue = int(SXSettings::bufferLength());
    s.backgroundAudioOn = conductor_ ? conductor_->backgroundAudioEnabled.load() : false;
    s.midiCCs = conductor_ ? conductor_->midiCCDefinitions() : std::vector<MIDICCDefinition>{};
    s.labelMode = keyboardView->labelMode;
    s.octaveRange = keyboardView->octaveCount;
    s.darkMode = keyboardView->darkMode;
    s.velocity = keyboardView->currentVelocity;
    // Without a conductor the stored bend ranges survive, unlike the fields above, which take
    // fixed fallbacks.
    if (conductor_) {
        s.pitchBendUpperSemitones = conductor_->pitchBendUpperSemitones.load();
        s.pitchBendLowerSemitones = conductor_->pitchBendLowerSemitones.load();
    }
    saveAppSettings();
}

void ParentController::saveAppSettings()
{
    try {
        const auto &container = FileConstants::sharedContainerPath();
        if (!container) {
            // Thrown to reach the handler below, so a missing container is logged just like a
            // failed write.
            throw std::runtime_error("no app-group container");
        }
        FilePersistence::save(appSettings->toJSON().dump(), *container, AppSetting::fileName);
        // Reached after save has returned without throwing, so failed attempts are not counted.
        ++settingsWrites_;
    } catch (const std::exception &) {
        SXLog({std::string("error saving")});
    }
}
