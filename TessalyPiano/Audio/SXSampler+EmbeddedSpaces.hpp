#pragma once

// Fills a sampler from an SFZ map whose sample names contain blanks, preferring a WavPack copy
// (".wv") beside each ".wav" or ".aif" sample.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

class SXSampler;

/// The notes a render will play: for each key, the velocities of its note-ons.
class PlayedNotes {
  public:
    /// Both taken as 7-bit MIDI values, as the samplers receive them.
    void add(std::uint8_t key, std::uint8_t velocity) { velocities_[key & 0x7F].set(velocity & 0x7F); }
    const std::bitset<128> &velocities(std::size_t key) const { return velocities_[key]; }
    bool plays(std::size_t key) const { return velocities_[key].any(); }
    bool operator==(const PlayedNotes &) const = default;

  private:
    std::array<std::bitset<128>, 128> velocities_{};
};

/// Replaces every sample of the sampler by the map's regions. An unreadable map, or an
/// uncompressed sample that cannot be opened, is logged and ends the reading (what loaded
/// stays); the key map is rebuilt in every case. With `only`, a region is read only if one of
/// those notes would sound it after a whole load: every one of those notes then finds the same
/// region as after a whole load (the key map matches keys to ranges by number while the note
/// frequencies stay equal-tempered, as the piano leaves them, and looks velocities up as the
/// sampler's `lookupInKeyList`). A key one of whose velocities finds nothing keeps all its
/// regions, so that it still finds nothing.
void loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler, const std::string &folderPath,
                                            const std::string &sfzFileName,
                                            const PlayedNotes *only = nullptr);
