/*
 * Converts the settings between a JSON object and AppSetting, and asks the audio session for the
 * chosen buffer length. Loading starts from the member defaults, and the read helpers overwrite a
 * field when its key is present with a fitting type; readWithin also applies a range and logs what
 * it rejects. Saving writes the same keys back, so a key must be spelled alike in the constructor
 * and in toJSON, or its value falls back to the default on the next load.
 */
#include "TessalyPiano/DataModel/AppSetting.hpp"

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace {
using json = nlohmann::ordered_json;

// Gives a pointer into the dictionary, or null for an absent key. It is valid while the dictionary
// lives unchanged.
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
        // The library counts unsigned numbers as integers too. One above the signed maximum would
        // turn negative in the conversion, so the field is left as it was.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return;
        }
        field = v->get<std::int64_t>();
    } else if (v->is_number_float()) {
        const double x = v->get<double>();
        // A whole number written as a float is accepted: 7.0 reads as 7, while 7.5 leaves the
        // field alone. The limit 9.2e18 lies just under 2^63, about 9.223e18, so the cast below
        // cannot overflow.
        if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9.2e18) {
            field = std::int64_t(x);
        }
    }
}

// Serves float and double fields; std::int64_t fields pick the overload above, an exact match that
// is not a template. Integers are accepted here, so 2 is a valid semitone range, but Booleans are
// not numbers to the library.
template <class Float> void read(const json &d, const char *key, Float &field)
{
    if (const json *v = entry(d, key); v && v->is_number()) {
        field = Float(v->get<double>());
    }
}

template <class T> std::string text(T value)
{
    return std::is_floating_point_v<T> ? Foundation::describe(double(value)) : std::to_string(value);
}

// The key must be present, because at() throws otherwise. readWithin meets this since an absent
// key leaves the default, which passes the range check before this call is reached.
void logPutAside(const json &d, const char *key, const std::string &bounds, const std::string &used)
{
    SXLog({std::string("settings.json: \"") + key + "\" " + d.at(key).dump() + " lies outside " + bounds + "; " +
           used + " is used"});
}

// A value of the field's type outside lo … hi leaves the default (or, clamping, the nearer
// end); an absent one or one of another type leaves the default, which lies inside. A float
// field is checked before narrowing, so 1e39 never becomes infinity.
template <class T> void readWithin(const json &d, const char *key, T &field, T lo, T hi, bool clamp = false)
{
    using Wide = std::conditional_t<std::is_floating_point_v<T>, double, std::int64_t>;
    // Starting from the field's own value makes a missing or mistyped entry look like an in-range
    // one, so it passes quietly and is not logged.
    Wide value = Wide(field);
    read(d, key, value);
    if (value >= Wide(lo) && value <= Wide(hi)) {
        field = T(value);
        return;
    }
    // For the velocity, 200 becomes 127 and 0 becomes 1. Without clamping the field is untouched,
    // so a MIDI channel of 16 leaves 0. The log line comes afterwards because it reports the value
    // finally used.
    if (clamp) {
        field = value < Wide(lo) ? lo : hi;
    }
    logPutAside(d, key, text(lo) + " to " + text(hi), text(field));
}
} // namespace

AppSetting::AppSetting(const json &d)
{
    // Anything but an object, such as an array or a discarded parse result, leaves every default
    // in place.
    if (!d.is_object()) {
        return;
    }
    read(d, "settingID", settingID);
    read(d, "firstRun", firstRun);
    read(d, "isPreRelease", isPreRelease);
    read(d, "signedMailingList", signedMailingList);
    read(d, "backgroundAudioOn", backgroundAudioOn);
    readWithin<std::int64_t>(d, "midiChannel", midiChannel, 0, 15);
    read(d, "omniMode", omniMode);
    read(d, "pushNotifications", pushNotifications);
    read(d, "userEmail", userEmail);
    readWithin<std::int64_t>(d, "bufferLengthRawValue", bufferLengthRawValue, 5, 12);
    readWithin(d, "pitchBendUpperSemitones", pitchBendUpperSemitones, 0.0f, 12.0f);
    readWithin(d, "pitchBendLowerSemitones", pitchBendLowerSemitones, 0.0f, 12.0f);
    read(d, "isEasterEggUnlocked", isEasterEggUnlocked);
    // No range is applied here; ParentController::setDefaultsFromAppSettings treats a number other
    // than 1 or 2 as fixed velocity.
    read(d, "velocitySetting", velocitySetting);
    read(d, "launches", launches);
    read(d, "hasShownIntroScreen", hasShownIntroScreen);
    read(d, "presetsVersion", presetsVersion);
    readWithin<std::int64_t>(d, "labelMode", labelMode, 0, 2);
    readWithin<std::int64_t>(d, "octaveRange", octaveRange, 1, 4);
    read(d, "darkMode", darkMode);
    readWithin<std::int64_t>(d, "velocity", velocity, 1, 127, true);
    read(d, "currentBankIndex", currentBankIndex);
    read(d, "currentPresetIndex", currentPresetIndex);
    read(d, "firstRunAsAUv3", firstRunAsAUv3);
    // Elements that are not objects, are empty, or are refused by fromJSON are dropped one by one.
    // The rest keep their order.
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

void AppSetting::countLaunch()
{
    // Signed overflow is undefined behaviour, so the count stops at the maximum.
    if (launches < std::numeric_limits<std::int64_t>::max()) {
        ++launches;
    }
}

json AppSetting::toJSON() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of keys
    // in the file.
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
    // Widening float to double is exact, so narrowing it again on load restores the same float.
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
        // Just an NSError counts as a refusal; an exception of another type would pass on to the
        // caller.
        if (logRefusal) {
            SXLog({std::string("SXSettings Error: Cannot set Preferred IOBufferDuration to ") +
                   Foundation::describe(seconds) + " ( = " + std::to_string(SXSettings::samplesCount(length)) +
                   " samples)"});
            SXLog({std::string("SXSettings Error: ") + error.description() + ")"});
        }
    }
}
