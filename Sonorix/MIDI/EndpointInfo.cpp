/*
 * Builds endpoint records from a MIDI endpoint or from stored JSON, and turns them into JSON or a
 * hash. Reading JSON goes through required(), which checks presence, then text() or integer(),
 * which check the type, so a bad record throws before any info is returned. Equality rests on the
 * hash, so a field added to hashValue() changes both.
 */
#include "Sonorix/MIDI/EndpointInfo.hpp"

#include "Sonorix/MIDI/SXMIDIProperties.hpp"

#include <limits>
#include <stdexcept>

namespace {

void combine(std::size_t &seed, std::size_t value) noexcept
{
    // The shifted seed makes the result depend on order, so the same two texts in swapped fields
    // generally hash differently.
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

const nlohmann::ordered_json &required(const nlohmann::ordered_json &json, const char *key)
{
    // The check must come before the lookup: operator[] on a const object requires the key to
    // exist.
    if (!json.is_object() || !json.contains(key))
        throw std::invalid_argument(std::string("endpoint record lacks \"") + key + "\"");
    return json[key];
}

std::string text(const nlohmann::ordered_json &json, const char *key)
{
    const auto &value = required(json, key);
    if (!value.is_string())
        throw std::invalid_argument(std::string("endpoint record's \"") + key + "\" is not a string");
    return value.get<std::string>();
}

template <class Int> Int integer(const nlohmann::ordered_json &value, const char *key)
{
    bool fits = false;
    // Unsigned comes first because is_number_integer() is also true for unsigned values, and a
    // very large one read as int64_t would turn negative. For a signed 32-bit target 2147483647
    // fits and 2147483648 does not; for an unsigned one -1 fails the lower limit. Floating-point
    // values, even 1.0, match neither branch and are refused.
    if (value.is_number_unsigned())
        fits = value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Int>::max());
    else if (value.is_number_integer())
        fits = value.get<std::int64_t>() >= std::int64_t(std::numeric_limits<Int>::min()) &&
               value.get<std::int64_t>() <= std::int64_t(std::numeric_limits<Int>::max());
    if (!fits)
        throw std::invalid_argument(std::string("endpoint record's \"") + key + "\" is not a " +
                                    (std::is_signed_v<Int> ? "32-bit signed" : "32-bit unsigned") +
                                    " integer");
    return value.get<Int>();
}

} // namespace

EndpointInfo EndpointInfo::fromEndpoint(MIDIEndpointRef endpoint)
{
    // midiPortRef stays empty on this path.
    EndpointInfo info;
    info.name = SXMIDIStringProperty(endpoint, kMIDIPropertyName);
    info.displayName = SXMIDIStringProperty(endpoint, kMIDIPropertyDisplayName);
    info.model = SXMIDIStringProperty(endpoint, kMIDIPropertyModel);
    info.manufacturer = SXMIDIStringProperty(endpoint, kMIDIPropertyManufacturer);
    info.image = SXMIDIStringProperty(endpoint, kMIDIPropertyImage);
    info.driverOwner = SXMIDIStringProperty(endpoint, kMIDIPropertyDriverOwner);
    info.midiUniqueID = SXMIDIUniqueID(endpoint);
    info.midiEndpointRef = endpoint;
    return info;
}

std::size_t EndpointInfo::hashValue() const noexcept
{
    std::size_t seed = 0;
    const std::hash<std::string> hashText;
    for (const std::string *field : {&name, &displayName, &model, &manufacturer, &image, &driverOwner})
        combine(seed, hashText(*field));
    combine(seed, std::hash<MIDIUniqueID>{}(midiUniqueID));
    // Presence is mixed in before the value, so an absent port and port 0 are hashed differently.
    // midiEndpointRef is left out: records that differ only there compare equal.
    combine(seed, midiPortRef ? 1 : 0);
    if (midiPortRef)
        combine(seed, std::hash<MIDIPortRef>{}(*midiPortRef));
    return seed;
}

nlohmann::ordered_json EndpointInfo::toJSON() const
{
    nlohmann::ordered_json json = {
        {"name", name},
        {"displayName", displayName},
        {"model", model},
        {"manufacturer", manufacturer},
        {"image", image},
        {"driverOwner", driverOwner},
        {"midiUniqueID", midiUniqueID},
        {"midiEndpointRef", midiEndpointRef},
    };
    if (midiPortRef)
        json["midiPortRef"] = *midiPortRef;
    return json;
}

EndpointInfo EndpointInfo::fromJSON(const nlohmann::ordered_json &json)
{
    EndpointInfo info;
    info.name = text(json, "name");
    info.displayName = text(json, "displayName");
    info.model = text(json, "model");
    info.manufacturer = text(json, "manufacturer");
    info.image = text(json, "image");
    info.driverOwner = text(json, "driverOwner");
    info.midiUniqueID = integer<MIDIUniqueID>(required(json, "midiUniqueID"), "midiUniqueID");
    info.midiEndpointRef = integer<MIDIEndpointRef>(required(json, "midiEndpointRef"), "midiEndpointRef");
    // A missing key leaves the port empty, but a null value is refused by integer().
    if (json.contains("midiPortRef"))
        info.midiPortRef = integer<MIDIPortRef>(json["midiPortRef"], "midiPortRef");
    return info;
}
