#pragma once

// The piano's persistent settings, stored whole as "settings.json" in the app-group container.

#include "TessalyPiano/AudioUnit/MIDICCDefinition.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppSetting {
  public:
    static constexpr const char *fileName = "settings.json";

    std::string settingID = "main";
    bool firstRun = true;
    bool isPreRelease = false;
    bool signedMailingList = false;
    bool backgroundAudioOn = false;
    std::int64_t midiChannel = 0;
    bool omniMode = true;
    bool pushNotifications = false;
    std::string userEmail;
    std::int64_t bufferLengthRawValue = 7;
    float pitchBendUpperSemitones = 2;
    float pitchBendLowerSemitones = 2;
    bool isEasterEggUnlocked = false;
    std::int64_t velocitySetting = 0;
    std::int64_t launches = 0;
    bool hasShownIntroScreen = false;
    double presetsVersion = 1.0;
    std::int64_t labelMode = 1;
    std::int64_t octaveRange = 2;
    bool darkMode = false;
    std::int64_t velocity = 85;
    std::int64_t currentBankIndex = 0;
    std::int64_t currentPresetIndex = 0;
    bool firstRunAsAUv3 = false;
    std::vector<MIDICCDefinition> midiCCs;

    AppSetting() = default;
    /// The defaults, overridden by each known key whose value has the field's type and lies in
    /// the field's range: channel 0 … 15, buffer exponent 5 … 12, pitch-bend ranges 0 … 12
    /// semitones, label mode 0 … 2, octave count 1 … 4. Outside, the default stays; the velocity
    /// is held to 1 … 127. Each value put aside is logged.
    explicit AppSetting(const nlohmann::ordered_json &dictionary);

    /// One more screen appearance; the count stays at its largest value.
    void countLaunch();

    /// Every key, always, in field order.
    nlohmann::ordered_json toJSON() const;
};

/// Asks the shared audio session for the IO buffer duration of `SXSettings::bufferLength()`.
/// A refusal writes the two settings error lines when `logRefusal`, and is otherwise ignored.
void requestPreferredBufferDuration(bool logRefusal);
