/*
 * Builds presets and converts them to and from JSON. toJSON is the one writer; fromJSON reads its
 * output strictly and throws at the first missing or mistyped member, while the two fromDictionary
 * readers put a default in its place. The lenient readers go through small lookup helpers that
 * answer nothing for an absent or mistyped member, and share readCommonMembers for what they treat
 * alike. A new preset member therefore has to be added to toJSON, fromJSON and readCommonMembers
 * together.
 */
#include "TessalyPiano/DataModel/TessalyPianoPreset.hpp"

#include "TessalyPiano/DataModel/PresetIdentity.hpp"

using namespace PresetCoding;

namespace {

// The pointer refers into the dictionary and lives no longer than it. Anything but an object
// counts as having no members, which lets the lenient readers accept a value of any JSON type.
const PresetJSON *member(const PresetDictionary &dictionary, const char *key)
{
    if (!dictionary.is_object()) {
        return nullptr;
    }
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &*found;
}

// No conversion takes place: a name stored as the number 12 counts as absent, so the reader falls
// back to its default.
std::optional<std::string> textMember(const PresetDictionary &dictionary, const char *key)
{
    const auto *value = member(dictionary, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> integerMember(const PresetDictionary &dictionary, const char *key)
{
    const auto *value = member(dictionary, key);
    return value == nullptr ? std::nullopt : integerValue(*value);
}

// Accepts JSON true and false alone. The number 1 or the text "true" counts as absent, so isUser
// stored as 1 reads as false.
std::optional<bool> boolMember(const PresetDictionary &dictionary, const char *key)
{
    const auto *value = member(dictionary, key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

// All or nothing: a single item that is not an object, as in [{…}, 5], makes the lenient readers
// skip the whole list and leave the preset without values. An empty array passes.
bool isListOfDictionaries(const PresetJSON *value)
{
    if (value == nullptr || !value->is_array()) {
        return false;
    }
    for (const auto &item : *value) {
        if (!item.is_object()) {
            return false;
        }
    }
    return true;
}

// A missing member is an empty optional, which compares unequal to 1 and so gives vibrato. A
// stored 2 gives vibrato as well, where fromJSON would throw.
ModwheelDestination destinationFromDictionary(const PresetDictionary &dictionary)
{
    // Only the integer 1 means tremolo; anything else reads as the default.
    return integerMember(dictionary, "modWheelDestination") == 1 ? ModwheelDestination::tremolo
                                                                 : ModwheelDestination::vibrato;
}

} // namespace

// originalUid copies the member uid, which works because uid is declared first in the struct and
// so is initialised first. Keep that order; a second call for a UUID would make the two differ.
TessalyPianoPreset::TessalyPianoPreset(std::string name)
    : uid(PresetIdentity::newUUIDText()), name(std::move(name)),
      version(PresetIdentity::currentBundleVersion()), originalUid(uid)
{
}

void TessalyPianoPreset::setParameterValues(const PresetSoundSource &source)
{
    // Cleared first, so a repeated call replaces the values instead of appending them. The
    // source's order is kept, and the preset's uid, name and numbers stay untouched.
    parameterValues.clear();
    for (const auto &control : source.presetControlValues()) {
        parameterValues.emplace_back(control.identifier, control.value);
    }
    modWheelDestination = source.presetModwheelDestination();
}

std::optional<PresetDictionary> TessalyPianoPreset::dictionary() const
{
    try {
        // Goes through text and back, so the result has the value types a parsed file would have.
        // An exception derived from std::exception, whether from encoding or parsing, ends as an
        // empty result.
        auto parsed = PresetJSON::parse(compactText(toJSON()));
        if (!parsed.is_object()) {
            return std::nullopt;
        }
        return parsed;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The members both dictionary readers read alike.
static TessalyPianoPreset &readCommonMembers(TessalyPianoPreset &preset, const PresetDictionary &dictionary)
{
    // uid, originalUid and parameterValues are left to the callers, because the two readers treat
    // them differently.
    preset.name = textMember(dictionary, "name").value_or("PresetFromDictionary");
    preset.position = integerMember(dictionary, "position").value_or(0);
    preset.infoText = textMember(dictionary, "infoText").value_or("Your Preset");
    preset.modWheelDestination = destinationFromDictionary(dictionary);
    preset.isUser = boolMember(dictionary, "isUser").value_or(false);
    preset.bankNumber = integerMember(dictionary, "bankNumber").value_or(0);
    preset.programChangeNumber = integerMember(dictionary, "programChangeNumber").value_or(0);
    auto version = textMember(dictionary, "version");
    // A preset stored without a version takes that of the running bundle, as a new preset does.
    preset.version = version ? std::move(*version) : PresetIdentity::currentBundleVersion();
    preset.pathOnDisk = textMember(dictionary, "pathOnDisk");
    return preset;
}

TessalyPianoPreset TessalyPianoPreset::fromDictionary(const PresetDictionary &dictionary)
{
    TessalyPianoPreset preset;
    preset.uid = textMember(dictionary, "uid").value_or(PresetIdentity::newUUIDText());
    // Must follow the line above, since a missing originalUid falls back to the uid just settled,
    // be it stored or fresh.
    preset.originalUid = textMember(dictionary, "originalUid").value_or(preset.uid);
    readCommonMembers(preset, dictionary);
    const auto *values = member(dictionary, "parameterValues");
    if (isListOfDictionaries(values)) {
        for (const auto &entry : *values) {
            // An entry that does not yield a pair is dropped and the rest are kept; the other
            // reader fills incomplete entries with defaults.
            if (auto pair = ParameterValuePair::fromDictionary(entry)) {
                preset.parameterValues.push_back(std::move(*pair));
            }
        }
    }
    return preset;
}

TessalyPianoPreset TessalyPianoPreset::fromDictionary(const PresetDictionary &dictionary, bool newUid)
{
    TessalyPianoPreset preset;
    auto storedUid = newUid ? std::nullopt : textMember(dictionary, "uid");
    preset.uid = storedUid ? std::move(*storedUid) : PresetIdentity::newUUIDText();
    // A stored originalUid is ignored here. For uid A and originalUid B this reader gives A and A
    // with newUid false, the one-argument reader A and B. With newUid true both become the same
    // fresh uid.
    preset.originalUid = preset.uid;
    readCommonMembers(preset, dictionary);
    const auto *values = member(dictionary, "parameterValues");
    if (isListOfDictionaries(values)) {
        for (const auto &entry : *values) {
            // Every entry is kept, defaulted where it is incomplete; only a value that is not
            // finite is left out, so that its parameter takes its built-in default.
            const auto *value = member(entry, "value");
            // An entry without a value goes on with 0.0, and one without an identifier gets an
            // empty one, so {} still passes through the same steps.
            const auto number = value == nullptr ? std::nullopt : floatValue(*value);
            const auto stored = normalizedParameterValue(number.value_or(0.0f));
            if (stored) {
                preset.parameterValues.emplace_back(textMember(entry, "identifier").value_or(""), *stored);
            }
        }
    }
    return preset;
}

PresetJSON TessalyPianoPreset::toJSON() const
{
    PresetJSON json = PresetJSON::object();
    json["uid"] = uid;
    json["name"] = name;
    json["position"] = position;
    json["infoText"] = infoText;
    // Stored as the enumerator's number. The readers take 1 for tremolo, and fromJSON rejects
    // anything but 0 and 1, so renumbering the enumeration would change the meaning of saved
    // presets.
    json["modWheelDestination"] = static_cast<std::int64_t>(modWheelDestination);
    json["isUser"] = isUser;
    json["bankNumber"] = bankNumber;
    json["programChangeNumber"] = programChangeNumber;
    // Left out entirely when empty; fromJSON accepts both the missing member and a null.
    if (pathOnDisk) {
        json["pathOnDisk"] = *pathOnDisk;
    }
    json["version"] = version;
    json["originalUid"] = originalUid;
    PresetJSON values = PresetJSON::array();
    for (const auto &pair : parameterValues) {
        values.push_back(pair.toJSON());
    }
    json["parameterValues"] = std::move(values);
    return json;
}

// Fills a local preset, so a throw partway leaves the caller with no half-read result. Members it
// does not ask for are ignored.
TessalyPianoPreset TessalyPianoPreset::fromJSON(const PresetJSON &json)
{
    requireObject(json, "a preset");
    TessalyPianoPreset preset;
    preset.uid = requiredString(json, "uid");
    preset.name = requiredString(json, "name");
    preset.position = requiredInteger(json, "position");
    preset.infoText = requiredString(json, "infoText");
    const auto destination = modwheelDestination(requiredInteger(json, "modWheelDestination"));
    if (!destination) {
        throw PresetDecodingError("member \"modWheelDestination\" is neither 0 nor 1");
    }
    preset.modWheelDestination = *destination;
    preset.isUser = requiredBool(json, "isUser");
    preset.bankNumber = requiredInteger(json, "bankNumber");
    preset.programChangeNumber = requiredInteger(json, "programChangeNumber");
    // The one optional member: absent or null leaves it empty, but a value of another type still
    // fails the whole preset.
    if (const auto path = json.find("pathOnDisk"); path != json.end() && !path->is_null()) {
        if (!path->is_string()) {
            throw PresetDecodingError("member \"pathOnDisk\" is not a string");
        }
        preset.pathOnDisk = path->get<std::string>();
    }
    preset.version = requiredString(json, "version");
    preset.originalUid = requiredString(json, "originalUid");
    const auto &values = requiredMember(json, "parameterValues");
    if (!values.is_array()) {
        throw PresetDecodingError("member \"parameterValues\" is not an array");
    }
    for (const auto &entry : values) {
        // An entry that yields no pair is left out without failing the preset.
        if (auto pair = ParameterValuePair::fromJSON(entry)) {
            preset.parameterValues.push_back(std::move(*pair));
        }
    }
    return preset;
}
