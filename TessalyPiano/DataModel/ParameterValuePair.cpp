/*
 * Turns one stored parameter value into JSON and back. Both readers send the number through
 * normalizedParameterValue, so a pair they make holds a finite value from 0 to 1, and both give
 * nothing for a number that is not finite. They differ on malformed input: the dictionary reader
 * returns nothing, the JSON reader throws PresetDecodingError.
 */
#include "TessalyPiano/DataModel/ParameterValuePair.hpp"

#include "TessalyPiano/DataModel/PresetJSON.hpp"

using namespace PresetCoding;

std::optional<ParameterValuePair> ParameterValuePair::fromDictionary(const PresetJSON &dictionary)
{
    if (!dictionary.is_object()) {
        return std::nullopt;
    }
    const auto identifier = dictionary.find("identifier");
    const auto value = dictionary.find("value");
    if (identifier == dictionary.end() || !identifier->is_string() || value == dictionary.end()) {
        return std::nullopt;
    }
    std::optional<float> number;
    // The text "0.75" gives 0.75 and "abc" gives 0, but "inf" reads as infinity and ends without a
    // pair below.
    if (value->is_string()) {
        // A text that does not read as a number still makes a pair, valued 0.
        number = floatFromText(value->get<std::string>()).value_or(0.0f);
    } else {
        number = floatValue(*value);
    }
    if (!number) {
        return std::nullopt;
    }
    // A value that is not finite would silence or blow up the sound; the parameter keeps its default.
    const auto stored = normalizedParameterValue(*number);
    if (!stored) {
        return std::nullopt;
    }
    return ParameterValuePair(identifier->get<std::string>(), *stored);
}

PresetJSON ParameterValuePair::toJSON() const
{
    PresetJSON json = PresetJSON::object();
    json["identifier"] = identifier_;
    // jsonNumber keeps 0.1f as 0.1 instead of 0.10000000149011612.
    json["value"] = jsonNumber(value_);
    return json;
}

std::optional<ParameterValuePair> ParameterValuePair::fromJSON(const PresetJSON &json)
{
    requireObject(json, "a parameter value");
    auto identifier = requiredString(json, "identifier");
    // Text is refused here, even "0.5", which fromDictionary accepts.
    const auto number = floatValue(requiredMember(json, "value"));
    if (!number) {
        throw PresetDecodingError("member \"value\" is not a number");
    }
    const auto stored = normalizedParameterValue(*number);
    if (!stored) {
        return std::nullopt;
    }
    return ParameterValuePair(std::move(identifier), *stored);
}
