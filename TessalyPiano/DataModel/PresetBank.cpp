/*
 * Edits one bank's preset list and moves the bank in and out of its stored forms. The edits find a
 * preset by uid, take the first match and leave the list alone when there is none. Of the two
 * object readers, fromDictionary answers a malformed bank with nothing and ignores a stored uuid,
 * while fromJSON keeps the uuid and throws on the first member it can't accept. toJSON writes the
 * form that fromJSON reads.
 */
#include "TessalyPiano/DataModel/PresetBank.hpp"

#include "TessalyPiano/DataModel/UniqueName.hpp"

#include <algorithm>

using namespace PresetCoding;

namespace {

// A number outside 0 to 255 gives nothing instead of wrapping: a cast alone would turn 256 into
// bank 0. Whole reals pass, so 3.0 is bank 3.
std::optional<std::uint8_t> bankNumber(const PresetJSON &value)
{
    const auto number = integerValue(value);
    if (!number || *number < 0 || *number > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*number);
}

auto firstWithUid(std::vector<TessalyPianoPreset> &presets, const std::string &uid)
{
    return std::find_if(presets.begin(), presets.end(),
                        [&](const TessalyPianoPreset &p) { return p.uid == uid; });
}

} // namespace

PresetBank::PresetBank() = default;

bool PresetBank::removePreset(const std::string &uid)
{
    const auto found = firstWithUid(presets, uid);
    if (found == presets.end()) {
        return false;
    }
    presets.erase(found);
    return true;
}

bool PresetBank::replacePreset(const TessalyPianoPreset &original, const TessalyPianoPreset &replacement)
{
    // The replacement may carry a different uid; later lookups then have to use the new one.
    const auto found = firstWithUid(presets, original.uid);
    if (found == presets.end()) {
        return false;
    }
    *found = replacement;
    return true;
}

std::optional<TessalyPianoPreset> PresetBank::duplicatePreset(const TessalyPianoPreset &preset)
{
    const auto found = firstWithUid(presets, preset.uid);
    if (found == presets.end()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(found - presets.begin());
    // The content comes from the preset passed in, not from the stored one with its uid, so
    // changes the caller made go into the copy.
    const auto dictionary = preset.dictionary();
    if (!dictionary) {
        return std::nullopt;
    }
    auto copy = TessalyPianoPreset::fromDictionary(*dictionary, true);
    std::vector<std::string> names;
    for (const auto &p : presets) {
        names.push_back(p.name);
    }
    copy.name = uniqueName(preset.name, names);
    const auto uids = presetUids();
    // The copy goes in at index + 1: a source at 2 puts it at 3 and moves the old 3 to 4. If its
    // uid is already in the bank, the copy is returned but not inserted.
    if (std::find(uids.begin(), uids.end(), copy.uid) == uids.end()) {
        presets.insert(presets.begin() + static_cast<std::ptrdiff_t>(index) + 1, copy);
    }
    return copy;
}

std::optional<PresetBank> PresetBank::fromDictionary(const PresetDictionary &dictionary)
{
    if (!dictionary.is_object()) {
        return std::nullopt;
    }
    const auto name = dictionary.find("name");
    const auto list = dictionary.find("presets");
    const auto canDelete = dictionary.find("canDelete");
    if (name == dictionary.end() || !name->is_string() || list == dictionary.end() || !list->is_array() ||
        canDelete == dictionary.end() || !canDelete->is_boolean()) {
        return std::nullopt;
    }
    // Checked before any preset is read: one entry that is not an object refuses the whole bank.
    if (!std::all_of(list->begin(), list->end(), [](const PresetJSON &item) { return item.is_object(); })) {
        return std::nullopt;
    }
    PresetBank bank;
    bank.name = name->get<std::string>();
    for (const auto &item : *list) {
        bank.presets.push_back(TessalyPianoPreset::fromDictionary(item, false));
    }
    if (const auto number = dictionary.find("midiBankChangeNumber"); number != dictionary.end()) {
        // An unusable number such as 300 leaves the bank without one here, where fromJSON throws.
        bank.midiBankChangeNumber = bankNumber(*number);
    }
    bank.canDelete = true;
    return bank;
}

std::optional<PresetBank> PresetBank::fromJSONData(std::string_view bytes)
{
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    const auto parsed = PresetJSON::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return fromDictionary(parsed);
}

PresetJSON PresetBank::toJSON() const
{
    PresetJSON json = PresetJSON::object();
    json["uuid"] = uuid.uuidString();
    json["name"] = name;
    json["presets"] = presetListJSON(presets);
    // Left out when there is no number; fromJSON takes a missing member and a null alike as none.
    if (midiBankChangeNumber) {
        json["midiBankChangeNumber"] = static_cast<std::int64_t>(*midiBankChangeNumber);
    }
    json["canDelete"] = canDelete;
    return json;
}

PresetBank PresetBank::fromJSON(const PresetJSON &json)
{
    requireObject(json, "a bank");
    PresetBank bank;
    const auto uuid = UUID::fromString(requiredString(json, "uuid"));
    if (!uuid) {
        throw PresetDecodingError("member \"uuid\" is not a UUID");
    }
    bank.uuid = *uuid;
    bank.name = requiredString(json, "name");
    bank.presets = presetListFromJSON(json);
    if (const auto number = json.find("midiBankChangeNumber"); number != json.end() && !number->is_null()) {
        bank.midiBankChangeNumber = bankNumber(*number);
        if (!bank.midiBankChangeNumber) {
            throw PresetDecodingError("member \"midiBankChangeNumber\" is not a number from 0 to 255");
        }
    }
    bank.canDelete = requiredBool(json, "canDelete");
    return bank;
}
