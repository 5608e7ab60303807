#pragma once

// The controllers one control learned, as the settings store them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MIDICCDefinition {
    std::string identifier; ///< "tessalyPiano" + the parameter key
    std::vector<std::uint8_t> ccs;

    friend bool operator==(const MIDICCDefinition &, const MIDICCDefinition &) = default;

    /// {"identifier": …, "ccs": […]}, in that order.
    nlohmann::ordered_json toJSON() const;
    /// Both keys are required (numbers 0 … 255 for the controllers); other keys are ignored.
    static std::optional<MIDICCDefinition> fromJSON(const nlohmann::ordered_json &json);
};
