#pragma once

// A Standard MIDI File's channel messages placed in seconds by its tempo map.

#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace TessalyRender {

/// A failure the program reports to its user and exits on.
class RenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TimedMessage {
    double seconds = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
};

struct Score {
    /// In time order; messages at one time keep their file order.
    std::vector<TimedMessage> messages;
    /// Where the music ends: the last note-on, note-off or release of a pedal that held
    /// notes. A note or pedal still held when its track ends lasts to the track's end. Meta
    /// events (tempo changes, the end of a track) do not lengthen it, nor do other messages.
    double duration = 0;
    /// Note-ons with a velocity above 0.
    std::size_t notes = 0;
    /// Every key and velocity of a note-on with a velocity above 0, on any channel, with the
    /// longest such a note is held before its release begins: until no channel holds its key
    /// and no sustain or sostenuto pedal is down on any channel (a pedal going down within the
    /// pedal lead of the key's release holds it too). Unbounded for a note never released, and
    /// for every note of a score that bends the pitch.
    PlayedNotes played;
};

/// The longest render cycle (16,384 frames) at the lowest rate (22,050 Hz).
inline constexpr double kLongestCycleSeconds = 16384.0 / 22050.0;

/// Reads the file with the framework's MIDI-file reader. Throws RenderError for a missing,
/// unreadable or malformed file, and for SMPTE time (frames per second), which is not
/// supported. The piano takes a pedal at the start of the render cycle holding it: the pedal
/// lead is the render's cycle length, or more.
Score readScore(const std::filesystem::path &path, double pedalLeadSeconds = kLongestCycleSeconds);

} // namespace TessalyRender
