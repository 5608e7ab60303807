#pragma once

// Fills a sampler from an SFZ map whose sample names contain blanks, preferring a WavPack copy
// (".wv") beside each ".wav" or ".aif" sample.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

class SXSampler;

/// The notes a render will play: for each key, the velocities of its note-ons, and for each
/// key and velocity the longest such a note stays held (by its key or a pedal) before its
/// release begins.
class PlayedNotes {
  public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();
    /// Both taken as 7-bit MIDI values, as the samplers receive them. `heldSeconds` is unbounded
    /// where the note may never be released (or nobody knows); a negative or NaN one too.
    void add(std::uint8_t key, std::uint8_t velocity, double heldSeconds = unbounded)
    {
        velocities_[key & 0x7F].set(velocity & 0x7F);
        double &held = heldSeconds_[key & 0x7F][velocity & 0x7F];
        held = heldSeconds >= 0 ? std::max(held, heldSeconds) : unbounded;
    }
    const std::bitset<128> &velocities(std::size_t key) const { return velocities_[key]; }
    bool plays(std::size_t key) const { return velocities_[key].any(); }
    /// 0 for a note never played.
    double heldSeconds(std::size_t key, std::size_t velocity) const { return heldSeconds_[key][velocity]; }
    bool operator==(const PlayedNotes &) const = default;

  private:
    std::array<std::bitset<128>, 128> velocities_{};
    std::array<std::array<double, 128>, 128> heldSeconds_{};
};

/// How far past its release a voice of a sampler can read, and how fast: the longest release
/// (with its hold) the unit can give the voice, and the most it can raise a note's pitch above
/// its key (tuning, pitch bend, vibrato). Unbounded where either is not known: the samples are
/// then read whole.
struct VoiceReach {
    double releaseSeconds = PlayedNotes::unbounded;
    double semitonesUp = PlayedNotes::unbounded;
};

/// Replaces every sample of the sampler by the map's regions. An unreadable map, or an
/// uncompressed sample that cannot be opened or decoded, is logged and ends the reading (what
/// loaded stays); the error is also returned. The key map is rebuilt in every case. With
/// `only`, a region is read only if one of those notes would sound it after a whole load:
/// every one of those notes then finds the same region as after a whole load (the key map
/// matches keys to ranges by number while the note frequencies stay equal-tempered, as the
/// piano leaves them, and looks velocities up as the sampler's `lookupInKeyList`). A key one
/// of whose velocities finds nothing keeps all its regions, so that it still finds nothing.
///
/// With `only` and a bounded `reach`, a compressed sample is decoded only as far as a voice of
/// those notes can read it: from its start, held for the note's held time, then released for
/// `reach.releaseSeconds`, at the highest pitch `reach` allows, with a margin (its voices end
/// before they get there, so the shorter sample sounds the same). A looping sample whose loop
/// end a voice may pass is decoded whole.
std::optional<std::string> loadSfzWithEmbeddedSpacesInSampleNames(SXSampler &sampler,
                                                                   const std::string &folderPath,
                                                                   const std::string &sfzFileName,
                                                                   const PlayedNotes *only = nullptr,
                                                                   const VoiceReach &reach = {});
