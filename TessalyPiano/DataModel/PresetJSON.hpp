#pragma once

// What the preset and bank JSON forms share: one ordered JSON type so members keep
// the order they were written in, the coding errors, and the number rules both forms use.

#include "Platform/Foundation/PropertyList.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using PresetJSON = nlohmann::ordered_json;

/// A preset or bank that cannot be written as JSON (a parameter value that is not finite).
class PresetEncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A preset or bank JSON object that the strict reader refuses.
class PresetDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace PresetCoding {

/// A JSON integer within the signed 64-bit range; whole-valued reals count as integers.
std::optional<std::int64_t> integerValue(const PresetJSON &value);
/// Any JSON number as a 32-bit float.
std::optional<float> floatValue(const PresetJSON &value);
/// A text read as a float the way the platform reads one: optional sign, decimal or
/// hexadecimal digits, "inf" and "nan" forms, the whole text and nothing more.
std::optional<float> floatFromText(std::string_view text);
/// A parameter value fit to keep: finite, limited to the normalized range 0…1.
std::optional<float> normalizedParameterValue(float value);
/// The JSON number of a float, in the shortest decimal form that reads back to the same float.
PresetJSON jsonNumber(float value);

/// Strict member access: the member, or a PresetDecodingError naming it.
const PresetJSON &requiredMember(const PresetJSON &object, const char *key);
std::string requiredString(const PresetJSON &object, const char *key);
std::int64_t requiredInteger(const PresetJSON &object, const char *key);
bool requiredBool(const PresetJSON &object, const char *key);
void requireObject(const PresetJSON &value, const char *what);

/// The dictionary form as a property list (for the host's saved state) and back. Numbers keep
/// their kind (integer or real); a JSON null becomes an empty value; data, dates and objects,
/// which JSON cannot hold, read back as null.
PropertyList propertyList(const PresetJSON &json);
PresetJSON json(const PropertyList &value);

/// Compact text, keys in their stored order. Throws PresetEncodingError for a non-finite number.
std::string compactText(const PresetJSON &json);

} // namespace PresetCoding
