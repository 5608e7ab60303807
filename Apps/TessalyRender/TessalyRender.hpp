#pragma once

// The offline host: it finds the piano in the component registry by its description,
// allocates it at the chosen rate and buffer size, selects a preset, plays a Standard MIDI
// File into its render events buffer by buffer, adds a release tail and writes a WAV file.

#include "Score.hpp"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace TessalyRender {

struct Options {
    std::optional<std::filesystem::path> input; ///< none: the demo piece
    std::filesystem::path output;
    std::optional<std::string> preset; ///< a factory preset's name, or its number in the list
    double sampleRate = 44100;
    std::uint32_t bufferSize = 512;
    double tailSeconds = 3;
    bool help = false;
};

/// Throws RenderError for an unknown option, a missing value or a value out of range.
Options parseOptions(const std::vector<std::string> &arguments);
std::string usage();

struct RenderReport {
    std::filesystem::path output;
    double seconds = 0;
    std::string preset; ///< the preset selected, empty for the unit's own sound
};

/// Renders as the options say; `progress` hears the fraction done after each buffer.
/// Throws RenderError (unknown preset, unwritable output, bad MIDI file) and what the unit
/// throws.
RenderReport render(const Options &options, const std::function<void(double)> &progress = {});

/// The whole program: options, progress bar on a terminal, messages; returns the exit status.
int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err, bool terminal);

/// Makes the piano findable: its asset bundle, its sound engine and its registration.
void registerPiano();

} // namespace TessalyRender
