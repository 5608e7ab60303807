#pragma once

// A Standard MIDI File's channel messages placed in seconds by its tempo map.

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
    /// The time of the last message (or the end of track, when later).
    double duration = 0;
};

/// Reads the file with the framework's MIDI-file reader. Throws RenderError for a missing,
/// unreadable or malformed file, and for SMPTE time, which is not supported.
Score readScore(const std::filesystem::path &path);

} // namespace TessalyRender
