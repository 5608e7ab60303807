// The host's side of presets and saved state.

#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include <cmath>

namespace {

AUAudioUnitPreset hostPreset(const TessalyPianoPreset &preset)
{
    return {preset.position, preset.name};
}

// A saved state is applied as it stands, so a value that is no normalized number is refused
// rather than clamped: its parameter then takes its default, as for a value the state lacks.
PresetJSON withoutUnusableValues(PresetJSON dictionary)
{
    auto values = dictionary.find("parameterValues");
    if (values == dictionary.end() || !values->is_array()) {
        return dictionary;
    }
    PresetJSON kept = PresetJSON::array();
    for (const auto &entry : *values) {
        const auto value = entry.is_object() && entry.contains("value")
                               ? PresetCoding::floatValue(entry["value"])
                               : std::nullopt;
        if (value && std::isfinite(*value) && *value >= 0.0f && *value <= 1.0f) {
            kept.push_back(entry);
        }
    }
    *values = std::move(kept);
    return dictionary;
}

} // namespace

std::vector<AUAudioUnitPreset> TessalyPiano_AudioUnit::factoryPresets() const
{
    std::vector<AUAudioUnitPreset> presets;
    for (const auto &preset : presetsList_->allPresets()) {
        presets.push_back(hostPreset(preset));
    }
    return presets;
}

std::optional<AUAudioUnitPreset> TessalyPiano_AudioUnit::currentPreset() const
{
    if (const auto current = conductor_->currentPreset()) {
        return hostPreset(*current);
    }
    return AUAudioUnitPreset{};
}

void TessalyPiano_AudioUnit::setCurrentPreset(const std::optional<AUAudioUnitPreset> &preset)
{
    if (!preset) {
        return;
    }
    for (const auto &candidate : presetsList_->allPresets()) {
        if (candidate.name == preset->name) {
            conductor_->loadPreset(candidate, false);
            return;
        }
    }
}

std::optional<PropertyList::Dictionary> TessalyPiano_AudioUnit::fullState() const
{
    debugPrint("getting fullstate");
    // Values the render thread changed reach the tree first.
    deliverRenderThreadMessages();
    PropertyList::Dictionary state;
    if (const auto current = conductor_->currentPreset()) {
        state["presetUID"] = current->uid;
    }
    PropertyList::Dictionary parameters;
    for (const auto &control : conductor_->presetControlValues()) {
        parameters[control.identifier] = control.value;
    }
    state["parameters"] = std::move(parameters);

    TessalyPianoPreset snapshot("savedState");
    snapshot.setParameterValues(*conductor_);
    if (const auto dictionary = snapshot.dictionary()) {
        state["stateDictionary"] = PresetCoding::propertyList(*dictionary);
    }
    return state;
}

void TessalyPiano_AudioUnit::setFullState(const std::optional<PropertyList::Dictionary> &state)
{
    debugPrint("setting fullstate");
    if (!state) {
        return;
    }
    if (const auto uid = state->find("presetUID"); uid != state->end() && uid->second.string()) {
        conductor_->loadPreset(*uid->second.string());
    }
    const auto stored = state->find("stateDictionary");
    if (stored != state->end() && stored->second.dictionary()) {
        const auto preset = TessalyPianoPreset::fromDictionary(withoutUnusableValues(PresetCoding::json(stored->second)));
        // At once, not later: an offline render that starts right after the restore must
        // already sound as saved.
        conductor_->loadPreset(preset, true);
    }
}
