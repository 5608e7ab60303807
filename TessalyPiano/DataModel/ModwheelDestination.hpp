#pragma once

#include <cstdint>
#include <optional>

/// What the modulation wheel drives while a preset is loaded.
enum class ModwheelDestination : std::int64_t { vibrato = 0, tremolo = 1 };

/// The destination of a raw value; only 0 and 1 name one.
inline std::optional<ModwheelDestination> modwheelDestination(std::int64_t rawValue)
{
    if (rawValue == 0) {
        return ModwheelDestination::vibrato;
    }
    if (rawValue == 1) {
        return ModwheelDestination::tremolo;
    }
    return std::nullopt;
}
