/*
 * Reads and writes the JSON values that presets and banks are built from. The number readers
 * return nothing for input they can't use, while the functions that require a member throw a
 * PresetDecodingError naming it. Floats go out through jsonNumber, which lets a non-finite one
 * pass, and compactText is the gate that refuses it when text is made. propertyList and json copy
 * a whole tree between JSON and property lists, calling themselves for nested values.
 */
#include "TessalyPiano/DataModel/PresetJSON.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace PresetCoding {

std::optional<std::int64_t> integerValue(const PresetJSON &value)
{
    // Unsigned has to be tested first, because is_number_integer() is true for unsigned numbers as
    // well and would let 2^63 wrap to a negative value.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 counts as 3, while 3.5 gives nothing. The range test keeps the cast defined.
        const double d = value.get<double>();
        // 2^63 itself is out of range, so compare against it as a double.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<float> floatValue(const PresetJSON &value)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    return static_cast<float>(value.get<double>());
}

// Takes off the sign, then the "0x", lets from_chars read the rest and puts the sign back at the
// end: "-0x1p3" is cut to "1p3", reads as 8 and returns -8.
std::optional<float> floatFromText(std::string_view text)
{
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // from_chars takes neither a sign nor a "0x" prefix of its own; a second sign stays an error.
    if (body.empty() || body.front() == '+' || body.front() == '-') {
        return std::nullopt;
    }
    auto format = std::chars_format::general;
    const bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    std::string_view digits = hex ? body.substr(2) : body;
    if (hex) {
        format = std::chars_format::hex;
    }
    float result = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result, format);
    if (error != std::errc{} && error != std::errc::result_out_of_range) {
        return std::nullopt;
    }
    // from_chars stops at the first character it can't use, so "1.5dB" ends early and is refused
    // here.
    if (end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // from_chars leaves result at 0 for a value too large or too small and does not say which it
    // was, so strtof reads the text again. It gets body, not digits, because it needs the "0x" to
    // see hexadecimal.
    if (error == std::errc::result_out_of_range) {
        // The platform reads an overflow as infinity and an underflow as zero, as strtof does.
        result = std::strtof(std::string(body).c_str(), nullptr);
    }
    return negative ? -result : result;
}

std::optional<float> normalizedParameterValue(float value)
{
    // Tested before the clamp, which would turn infinity into 1 and let NaN through. Finite values
    // are only limited: 1.7 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

PresetJSON jsonNumber(float value)
{
    if (!std::isfinite(value)) {
        // Kept as a float so that writing fails, rather than becoming a null.
        return PresetJSON(static_cast<double>(value));
    }
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Widening 0.1f directly gives 0.10000000149011612. The text "0.1" parsed as a double gives
    // 0.1 instead, and is used only if it narrows back to the same float; otherwise the widened
    // value stays.
    double shortest = static_cast<double>(value);
    if (error == std::errc{}) {
        double parsed = 0.0;
        std::from_chars(buffer, end, parsed);
        // The shortest float text, held as the double nearest to it, prints as that text.
        if (static_cast<float>(parsed) == value) {
            shortest = parsed;
        }
    }
    return PresetJSON(shortest);
}

const PresetJSON &requiredMember(const PresetJSON &object, const char *key)
{
    // The returned reference points into object, so it is valid only while object lives unchanged.
    const auto found = object.find(key);
    if (found == object.end()) {
        throw PresetDecodingError(std::string("missing member \"") + key + "\"");
    }
    return *found;
}

static PresetDecodingError wrongType(const char *key, const char *expected)
{
    return PresetDecodingError(std::string("member \"") + key + "\" is not " + expected);
}

std::string requiredString(const PresetJSON &object, const char *key)
{
    const auto &member = requiredMember(object, key);
    if (!member.is_string()) {
        throw wrongType(key, "a string");
    }
    return member.get<std::string>();
}

std::int64_t requiredInteger(const PresetJSON &object, const char *key)
{
    const auto value = integerValue(requiredMember(object, key));
    if (!value) {
        throw wrongType(key, "an integer");
    }
    return *value;
}

bool requiredBool(const PresetJSON &object, const char *key)
{
    const auto &member = requiredMember(object, key);
    if (!member.is_boolean()) {
        throw wrongType(key, "true or false");
    }
    return member.get<bool>();
}

// The text in what starts the message, as in "a bank is not a JSON object".
void requireObject(const PresetJSON &value, const char *what)
{
    if (!value.is_object()) {
        throw PresetDecodingError(std::string(what) + " is not a JSON object");
    }
}

PropertyList propertyList(const PresetJSON &json)
{
    switch (json.type()) {
    case PresetJSON::value_t::boolean:
        return PropertyList(json.get<bool>());
    case PresetJSON::value_t::number_integer:
        return PropertyList(json.get<std::int64_t>());
    case PresetJSON::value_t::number_unsigned:
        if (const auto value = integerValue(json)) {
            return PropertyList(*value);
        }
        // A number above the signed range, such as 2^63, becomes a real and may lose its low
        // digits.
        return PropertyList(json.get<double>());
    case PresetJSON::value_t::number_float:
        return PropertyList(json.get<double>());
    case PresetJSON::value_t::string:
        return PropertyList(json.get<std::string>());
    case PresetJSON::value_t::array: {
        PropertyList::Array array;
        for (const auto &item : json) {
            array.push_back(propertyList(item));
        }
        return PropertyList(std::move(array));
    }
    case PresetJSON::value_t::object: {
        PropertyList::Dictionary dictionary;
        for (const auto &[key, item] : json.items()) {
            dictionary.emplace(key, propertyList(item));
        }
        return PropertyList(std::move(dictionary));
    }
    default:
        return PropertyList();
    }
}

// A real that is not finite passes through here; compactText refuses it later.
PresetJSON json(const PropertyList &value)
{
    switch (value.kind()) {
    case PropertyList::Kind::boolean:
        return *value.boolean();
    case PropertyList::Kind::integer:
        return *value.integer();
    case PropertyList::Kind::real:
        return *value.real();
    case PropertyList::Kind::string:
        return *value.string();
    case PropertyList::Kind::array: {
        PresetJSON array = PresetJSON::array();
        for (const auto &item : *value.array()) {
            array.push_back(json(item));
        }
        return array;
    }
    case PropertyList::Kind::dictionary: {
        PresetJSON object = PresetJSON::object();
        for (const auto &[key, item] : *value.dictionary()) {
            object[key] = json(item);
        }
        return object;
    }
    default:
        return nullptr;
    }
}

static bool holdsNonFinite(const PresetJSON &json)
{
    if (json.is_number_float()) {
        return !std::isfinite(json.get<double>());
    }
    if (json.is_structured()) {
        return std::any_of(json.begin(), json.end(),
                           [](const PresetJSON &item) { return holdsNonFinite(item); });
    }
    return false;
}

std::string compactText(const PresetJSON &json)
{
    // dump() would write NaN and infinity as null, so the whole tree is searched first.
    if (holdsNonFinite(json)) {
        throw PresetEncodingError("a number is not finite and cannot be written as JSON");
    }
    return json.dump();
}

} // namespace PresetCoding
