#pragma once

// The piano's reader of a small, line-oriented SFZ subset whose sample names may contain
// blanks: "sample=" is written last on its line and its name runs to the end of the line.
// Region values carry over from line to line; "<global>" restores the defaults.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EmbeddedSpacesSfzRegion {
    int32_t rootNote = 60;
    int32_t lowestNote = 0;
    int32_t highestNote = 127;
    int32_t lowestVelocity = 0;
    int32_t highestVelocity = 127;
    /// The text of the last loop-mode opcode; "<global>" keeps it.
    std::string loopMode;
    float loopStart = 0;
    float loopEnd = 0;
    /// Relative to the map's folder, backslashes turned into slashes.
    std::string sample;

    /// Only the looping modes loop: "one_shot", "no_loop" and anything else play once.
    bool isLooping() const { return loopMode == "loop_continuous" || loopMode == "loop_sustain"; }
    /// 440 · 2^((root − 69) / 12), in double precision.
    float rootFrequency() const;

    bool operator==(const EmbeddedSpacesSfzRegion &) const = default;
};

/// One region per line that names a sample, in file order. Malformed values (a rule word
/// without "=", a number that is not a number) leave the state as it was.
std::vector<EmbeddedSpacesSfzRegion> parseEmbeddedSpacesSfz(std::string_view text);
