#pragma once

#include "TessalyPiano/DataModel/PresetJSON.hpp"
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include <cstdint>
#include <string>
#include <vector>

/// What the preset browser shows of any collection, a bank or a computed one.
class PresetCollection {
  public:
    virtual ~PresetCollection() = default;

    virtual PresetJSON toJSON() const = 0;
    virtual const std::string &collectionName() const = 0;
    virtual void setCollectionName(std::string name) = 0;
    virtual const std::vector<TessalyPianoPreset> &collectionPresets() const = 0;

    /// The uid of each preset, in order.
    std::vector<std::string> presetUIDs() const;
};

namespace PresetCoding {
/// The "presets" array of a collection, in list order.
PresetJSON presetListJSON(const std::vector<TessalyPianoPreset> &presets);
/// The strict reading of a collection's required "presets" array.
std::vector<TessalyPianoPreset> presetListFromJSON(const PresetJSON &collection);
} // namespace PresetCoding

/// A collection the presets manager computes ("All", "Alphabetical"); never stored.
class AutomaticPresetCollection : public PresetCollection {
  public:
    AutomaticPresetCollection(std::string name, std::vector<TessalyPianoPreset> presets,
                              std::int64_t position)
        : name(std::move(name)), presets(std::move(presets)), position(position)
    {
    }

    std::string name;
    std::vector<TessalyPianoPreset> presets;
    std::int64_t position;

    PresetJSON toJSON() const override;
    static AutomaticPresetCollection fromJSON(const PresetJSON &json);
    const std::string &collectionName() const override { return name; }
    void setCollectionName(std::string newName) override { name = std::move(newName); }
    const std::vector<TessalyPianoPreset> &collectionPresets() const override { return presets; }
};
