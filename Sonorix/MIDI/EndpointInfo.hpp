#pragma once

#include "Platform/CoreMIDI/MIDIServices.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// Describes one MIDI source or destination by its properties, to list, show, compare and
/// store it.
struct EndpointInfo {
    std::string name;
    std::string displayName;
    std::string model;
    std::string manufacturer;
    std::string image;
    std::string driverOwner;
    MIDIUniqueID midiUniqueID = 0;
    MIDIEndpointRef midiEndpointRef = 0;
    std::optional<MIDIPortRef> midiPortRef;

    /// Read from the endpoint: missing strings are empty, a missing unique ID is 0.
    static EndpointInfo fromEndpoint(MIDIEndpointRef endpoint);

    /// Over every field but the endpoint reference, the port reference as a presence marker.
    std::size_t hashValue() const noexcept;
    /// Records are equal when their hashes are.
    friend bool operator==(const EndpointInfo &a, const EndpointInfo &b) noexcept
    {
        return a.hashValue() == b.hashValue();
    }

    /// The stored form, keys in field order, "midiPortRef" only when present.
    nlohmann::ordered_json toJSON() const;
    /// Every key but "midiPortRef" is required, with a value of its type; unknown keys are
    /// ignored. Throws `std::invalid_argument` naming the key that fails.
    static EndpointInfo fromJSON(const nlohmann::ordered_json &json);
};

template <> struct std::hash<EndpointInfo> {
    std::size_t operator()(const EndpointInfo &info) const noexcept { return info.hashValue(); }
};
