#pragma once

#include "Platform/Foundation/UUID.hpp"
#include "TessalyPiano/DataModel/PresetCollection.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A named, ordered list of presets: the unit of one bank file. A value record.
class PresetBank : public PresetCollection {
  public:
    /// A fresh uuid, no name, no presets, no number, deletable.
    PresetBank();

    UUID uuid;
    std::string name;
    std::vector<TessalyPianoPreset> presets;
    std::optional<std::uint8_t> midiBankChangeNumber;
    bool canDelete = true;

    std::vector<std::string> presetUids() const { return presetUIDs(); }
    /// Removes the first preset with the uid; true when one was removed.
    bool removePreset(const std::string &uid);
    /// Puts replacement, unchanged, at the index of the first preset with original's uid.
    bool replacePreset(const TessalyPianoPreset &original, const TessalyPianoPreset &replacement);
    /// Inserts a copy with a new uid and a name unique in this bank right after the source.
    std::optional<TessalyPianoPreset> duplicatePreset(const TessalyPianoPreset &preset);

    /// The lenient reader of factory and imported banks: a fresh uuid, deletable, presets keep their uids.
    static std::optional<PresetBank> fromDictionary(const PresetDictionary &dictionary);
    /// Parses bytes and reads the object with fromDictionary; nothing on any failure.
    static std::optional<PresetBank> fromJSONData(std::string_view bytes);

    PresetJSON toJSON() const override;
    /// The strict reader; throws PresetDecodingError.
    static PresetBank fromJSON(const PresetJSON &json);

    const std::string &collectionName() const override { return name; }
    void setCollectionName(std::string newName) override { name = std::move(newName); }
    const std::vector<TessalyPianoPreset> &collectionPresets() const override { return presets; }
};
