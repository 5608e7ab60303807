#pragma once

// Sound files that tests write for the readers under test: a sine WAV, and a SoundFont bank
// whose presets each play one looped sine.

#include <filesystem>
#include <utility>
#include <vector>

namespace sxtest {

/// A mono 32-bit float WAV of a sine at `frequency`, amplitude 0.5.
void writeSineWav(const std::filesystem::path &path, double frequency, double seconds, double sampleRate = 44100);

/// A SoundFont 2 bank holding one preset per (bank, program) pair, each one instrument zone
/// over a looped 440 Hz sine whose root key is 69.
void writeSineSoundFont(const std::filesystem::path &path, const std::vector<std::pair<int, int>> &bankPrograms);

} // namespace sxtest
