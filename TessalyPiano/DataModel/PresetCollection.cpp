/*
 * Holds what banks and computed collections share: listing uids and converting the "presets"
 * array. Uids are read through the virtual collectionPresets(), so presetUIDs() works on either
 * kind. The array functions hand each preset to TessalyPianoPreset and keep list order, and both
 * PresetBank and AutomaticPresetCollection build their JSON forms on them.
 */
#include "TessalyPiano/DataModel/PresetCollection.hpp"

using namespace PresetCoding;

std::vector<std::string> PresetCollection::presetUIDs() const
{
    std::vector<std::string> uids;
    for (const auto &preset : collectionPresets()) {
        uids.push_back(preset.uid);
    }
    return uids;
}

namespace PresetCoding {

PresetJSON presetListJSON(const std::vector<TessalyPianoPreset> &presets)
{
    PresetJSON list = PresetJSON::array();
    for (const auto &preset : presets) {
        list.push_back(preset.toJSON());
    }
    return list;
}

std::vector<TessalyPianoPreset> presetListFromJSON(const PresetJSON &collection)
{
    const auto &list = requiredMember(collection, "presets");
    if (!list.is_array()) {
        throw PresetDecodingError("member \"presets\" is not an array");
    }
    std::vector<TessalyPianoPreset> presets;
    // An exception from one preset ends the read, so a list is never returned with entries
    // missing.
    for (const auto &item : list) {
        presets.push_back(TessalyPianoPreset::fromJSON(item));
    }
    return presets;
}

} // namespace PresetCoding

PresetJSON AutomaticPresetCollection::toJSON() const
{
    PresetJSON json = PresetJSON::object();
    json["name"] = name;
    json["presets"] = presetListJSON(presets);
    json["position"] = position;
    return json;
}

AutomaticPresetCollection AutomaticPresetCollection::fromJSON(const PresetJSON &json)
{
    requireObject(json, "a collection");
    auto name = requiredString(json, "name");
    auto presets = presetListFromJSON(json);
    return AutomaticPresetCollection(std::move(name), std::move(presets), requiredInteger(json, "position"));
}
