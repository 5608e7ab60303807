/*
 * Converts a control's learned controllers to and from JSON; one bad entry rejects the whole
 * definition, while an empty list is accepted.
 */
#include "TessalyPiano/AudioUnit/MIDICCDefinition.hpp"

nlohmann::ordered_json MIDICCDefinition::toJSON() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["identifier"] = identifier;
    json["ccs"] = ccs;
    return json;
}

std::optional<MIDICCDefinition> MIDICCDefinition::fromJSON(const nlohmann::ordered_json &json)
{
    if (!json.is_object() || !json.contains("identifier") || !json["identifier"].is_string() ||
        !json.contains("ccs") || !json["ccs"].is_array()) {
        return std::nullopt;
    }
    MIDICCDefinition definition{json["identifier"].get<std::string>(), {}};
    for (const auto &cc : json["ccs"]) {
        // The range is tested before the cast to a byte, where 256 would wrap to 0. A fractional
        // number such as 7.0 is refused too.
        if (!cc.is_number_integer() || cc.get<std::int64_t>() < 0 || cc.get<std::int64_t>() > 255) {
            return std::nullopt;
        }
        definition.ccs.push_back(std::uint8_t(cc.get<std::int64_t>()));
    }
    return definition;
}
