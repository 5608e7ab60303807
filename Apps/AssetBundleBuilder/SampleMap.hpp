#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sampled layers' maps: roots every three semitones from A0 to C8 (A, C, E flat and G flat of
// each octave), as the recordings are, each region one sample.
namespace SampleMap {

inline constexpr int lowestRoot = 21;
inline constexpr int highestRoot = 108;
inline constexpr int rootStep = 3;

/// "A0", "Eb1", "C8": the key's name in sample names.
std::string noteName(int note);
/// The keys a root plays: its neighbours, the outermost roots out to the ends of the keyboard.
std::pair<int, int> keyRange(int root);

struct Region {
    int lowKey, highKey, root, lowVelocity, highVelocity;
    std::string sample;
    std::int64_t loopStart = 0, loopEnd = 0; // equal: the sample plays once
};

/// The map's text: one line per region, "sample=" last since the name runs to the end of the line.
std::string sfzText(const std::string &title, const std::vector<Region> &regions);

} // namespace SampleMap
