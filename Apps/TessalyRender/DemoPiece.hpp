#pragma once

// "Tessaly Morning", a short piece written for the piano: a Standard MIDI File built here, so
// the program can render something without any file of the user's.

#include <cstdint>
#include <vector>

namespace TessalyRender {

/// Format 0, 480 ticks per beat, 84 beats per minute: about 20 seconds with pedal.
std::vector<std::uint8_t> demoPieceMIDIFile();
/// A dense passage of the given length at the same tempo, for measuring the piano at full load.
std::vector<std::uint8_t> densePassageMIDIFile(double seconds);
/// Chords held under the pedal for whole bars with arpeggios and a melody over them, the way
/// piano music is written, about the given length; at most 48 notes sound at once.
std::vector<std::uint8_t> pedalledPieceMIDIFile(double seconds);

} // namespace TessalyRender
