#pragma once

#include <optional>

/// The time format of a MIDI file's division.
enum class MIDITimeFormat : int { ticksPerBeat = 0, framesPerSecond = 1 };

namespace MIDITimeFormats {

constexpr std::optional<MIDITimeFormat> fromRawValue(int rawValue) noexcept
{
    if (rawValue != 0 && rawValue != 1)
        return std::nullopt;
    return static_cast<MIDITimeFormat>(rawValue);
}

} // namespace MIDITimeFormats
