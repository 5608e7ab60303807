#pragma once

#include "Sonorix/MIDI/MIDITimeFormat.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// One event of a track chunk as stored: its delta time and bytes, with the running status
/// it relied on and the ticks before it.
struct SXMIDIFileChunkEvent {
    /// The delta-time bytes, then the event's bytes (data bytes only in running status).
    std::vector<std::uint8_t> data;
    MIDITimeFormat timeFormat = MIDITimeFormat::ticksPerBeat;
    int timeDivision = 480;
    /// The status in force, for an event stored without its status byte.
    std::optional<SXMIDIStatus> runningStatus;
    /// Ticks before this event: the delta times of every earlier event.
    std::uint64_t timeOffset = 0;

    std::uint32_t deltaTime() const noexcept;
    /// (timeOffset + delta time) / division. A division of 0 counts one tick per beat.
    double positionInBeats() const noexcept;
    std::span<const std::uint8_t> eventData() const noexcept;
    /// Index in `data` of the byte that tells the event's kind.
    std::optional<std::size_t> typeIndex() const noexcept;
    /// The running-status byte, if any, followed by `eventData`.
    std::vector<std::uint8_t> messageBytes() const;
};
