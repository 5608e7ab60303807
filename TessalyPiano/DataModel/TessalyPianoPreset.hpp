#pragma once

#include "TessalyPiano/DataModel/ModwheelDestination.hpp"
#include "TessalyPiano/DataModel/ParameterValuePair.hpp"
#include "TessalyPiano/DataModel/PresetJSON.hpp"
#include "TessalyPiano/DataModel/PresetSoundSource.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The dictionary form of a preset: its JSON object held as loosely typed values.
using PresetDictionary = PresetJSON;

/// One sound of the piano. A value: copies change independently of their source.
struct TessalyPianoPreset {
    std::string uid;
    std::string name;
    std::int64_t position = 0;
    std::string infoText = "Your Preset";
    ModwheelDestination modWheelDestination = ModwheelDestination::vibrato;
    bool isUser = false;
    std::int64_t bankNumber = 0;
    std::int64_t programChangeNumber = 0;
    std::optional<std::string> pathOnDisk;
    std::string version;
    std::string originalUid;
    std::vector<ParameterValuePair> parameterValues;

    /// A new preset: a fresh uid (also its originalUid), the current bundle version, no values.
    explicit TessalyPianoPreset(std::string name);

    /// Takes every control's value and the modulation-wheel destination from the sound.
    void setParameterValues(const PresetSoundSource &source);

    /// The dictionary form; nothing when the preset cannot be encoded.
    std::optional<PresetDictionary> dictionary() const;
    /// The lenient reader (the host's saved state); never fails.
    static TessalyPianoPreset fromDictionary(const PresetDictionary &dictionary);
    /// The reader of bank dictionaries, copies and imports; never fails. With newUid the
    /// stored uid is ignored.
    static TessalyPianoPreset fromDictionary(const PresetDictionary &dictionary, bool newUid);

    /// The JSON form, members in their fixed order. Throws PresetEncodingError.
    PresetJSON toJSON() const;
    /// The strict reader of the JSON form. Throws PresetDecodingError.
    static TessalyPianoPreset fromJSON(const PresetJSON &json);

  private:
    TessalyPianoPreset() = default;
};
