#pragma once

#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunk.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrack.hpp"
#include "Sonorix/MIDI/MIDITimeFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// A Standard MIDI File read whole into its header and track chunks. A file that cannot be
/// read whole keeps the chunks read before the fault, and the fault is logged.
class SXMIDIFile {
  public:
    using Chunk = std::variant<MIDIFileHeaderChunk, MIDIFileTrackChunk>;

    explicit SXMIDIFile(const std::filesystem::path &path);

    std::string filename;
    std::vector<Chunk> chunks;

    /// From the first header chunk; 0 or absent without one.
    int format() const;
    int numberOfTracks() const;
    std::uint16_t timeDivision() const;
    std::optional<MIDITimeFormat> timeFormat() const;
    std::optional<int> ticksPerBeat() const;
    std::optional<int> framesPerSecond() const;
    std::optional<int> ticksPerFrame() const;

    /// The track chunks after the leading header chunks; empty when any other chunk follows.
    std::vector<MIDIFileTrackChunk> trackChunks() const;
    /// A track per track chunk, less the tempo track of a format-1 file.
    std::vector<SXMIDIFileTrack> tracks() const;
    /// The first track of a format-1 file, when it sets a tempo.
    std::optional<SXMIDIFileTempoTrack> tempoTrack() const;

  private:
    const MIDIFileHeaderChunk *header() const;
    /// A 16-bit header field at `offset` in the header's data, 0 when the header is short.
    std::uint16_t headerField(std::size_t offset) const;
};
