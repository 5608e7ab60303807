#include "TessalyPiano/DataModel/AppSetting.hpp"

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
using json = nlohmann::ordered_json;

const json *entry(const json &dictionary, const char *key)
{
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &*found;
}

void read(const json &d, const char *key, std::string &field)
{
    if (const json *v = entry(d, key); v && v->is_string()) {
        field = v->get<std::string>();
    }
}

void read(const json &d, const char *key, bool &field)
{
    if (const json *v = entry(d, key); v && v->is_boolean()) {
        field = v->get<bool>();
    }
}

// An integral number only: never a Boolean, never a fraction.
void read(const json &d, const char *key, std::int64_t &field)
{
    const json *v = entry(d, key);
    if (!v) {
        return;
    }
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return;
        }
        field = v->get<std::int64_t>();
    } else if (v->is_number_float()) {
        const double x = v->get<double>();
        if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9.2e18) {
            field = std::int64_t(x);
        }
    }
}

template <class Float> void read(const json &d, const char *key, Float &field)
{
    if (const json *v = entry(d, key); v && v->is_number()) {
        field = Float(v->get<double>());
    }
}
} // namespace

AppSetting::AppSetting(const json &d)
{
    if (!d.is_object()) {
        return;
    }
    read(d, "settingID", settingID);
    read(d, "firstRun", firstRun);
    read(d, "isPreRelease", isPreRelease);
    read(d, "signedMailingList", signedMailingList);
    read(d, "backgroundAudioOn", backgroundAudioOn);
    read(d, "midiChannel", midiChannel);
    if (midiChannel < 0 || midiChannel > 15) {
        midiChannel = 0;
    }
    read(d, "omniMode", omniMode);
    read(d, "pushNotifications", pushNotifications);
    read(d, "userEmail", userEmail);
    read(d, "bufferLengthRawValue", bufferLengthRawValue);
    read(d, "pitchBendUpperSemitones", pitchBendUpperSemitones);
    read(d, "pitchBendLowerSemitones", pitchBendLowerSemitones);
    read(d, "isEasterEggUnlocked", isEasterEggUnlocked);
    read(d, "velocitySetting", velocitySetting);
    read(d, "launches", launches);
    read(d, "hasShownIntroScreen", hasShownIntroScreen);
    read(d, "presetsVersion", presetsVersion);
    read(d, "labelMode", labelMode);
    read(d, "octaveRange", octaveRange);
    if (octaveRange < 1) {
        octaveRange = 2;
    }
    read(d, "darkMode", darkMode);
    read(d, "velocity", velocity);
    velocity = std::clamp<std::int64_t>(velocity, 1, 127);
    read(d, "currentBankIndex", currentBankIndex);
    read(d, "currentPresetIndex", currentPresetIndex);
    read(d, "firstRunAsAUv3", firstRunAsAUv3);
    if (const json *list = entry(d, "midiCCs"); list && list->is_array()) {
        for (const auto &element : *list) {
            if (element.is_object() && !element.empty()) {
                if (auto definition = MIDICCDefinition::fromJSON(element)) {
                    midiCCs.push_back(std::move(*definition));
                }
            }
        }
    }
}

json AppSetting::toJSON() const
{
    json j = json::object();
    j["settingID"] = settingID;
    j["firstRun"] = firstRun;
    j["isPreRelease"] = isPreRelease;
    j["signedMailingList"] = signedMailingList;
    j["backgroundAudioOn"] = backgroundAudioOn;
    j["midiChannel"] = midiChannel;
    j["omniMode"] = omniMode;
    j["pushNotifications"] = pushNotifications;
    j["userEmail"] = userEmail;
    j["bufferLengthRawValue"] = bufferLengthRawValue;
    j["pitchBendUpperSemitones"] = double(pitchBendUpperSemitones);
    j["pitchBendLowerSemitones"] = double(pitchBendLowerSemitones);
    j["isEasterEggUnlocked"] = isEasterEggUnlocked;
    j["velocitySetting"] = velocitySetting;
    j["launches"] = launches;
    j["hasShownIntroScreen"] = hasShownIntroScreen;
    j["presetsVersion"] = presetsVersion;
    j["labelMode"] = labelMode;
    j["octaveRange"] = octaveRange;
    j["darkMode"] = darkMode;
    j["velocity"] = velocity;
    j["currentBankIndex"] = currentBankIndex;
    j["currentPresetIndex"] = currentPresetIndex;
    j["firstRunAsAUv3"] = firstRunAsAUv3;
    json ccs = json::array();
    for (const auto &definition : midiCCs) {
        ccs.push_back(definition.toJSON());
    }
    j["midiCCs"] = std::move(ccs);
    return j;
}

void requestPreferredBufferDuration(bool logRefusal)
{
    const auto length = SXSettings::bufferLength();
    const double seconds = SXSettings::duration(length);
    try {
        SXTry([&] { SXSettings::session().setPreferredIOBufferDuration(seconds); });
    } catch (const NSError &error) {
        if (logRefusal) {
            SXLog({std::string("SXSettings Error: Cannot set Preferred IOBufferDuration to ") +
                   Foundation::describe(seconds) + " ( = " + std::to_string(SXSettings::samplesCount(length)) +
                   " samples)"});
            SXLog({std::string("SXSettings Error: ") + error.description() + ")"});
        }
    }
}
