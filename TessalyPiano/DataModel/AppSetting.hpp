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
    /// The defaults, overridden by each known key whose value has the field's type. A channel
    /// outside 0 … 15 and an octave count below 1 keep their defaults; the velocity is held
    /// to 1 … 127.
    explicit AppSetting(const nlohmann::ordered_json &dictionary);

    /// Every key, always, in field order.
    nlohmann::ordered_json toJSON() const;
};

/// Asks the shared audio session for the IO buffer duration of `SXSettings::bufferLength()`.
/// A refusal writes the two settings error lines when `logRefusal`, and is otherwise ignored.
void requestPreferredBufferDuration(bool logRefusal);
