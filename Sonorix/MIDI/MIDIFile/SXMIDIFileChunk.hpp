#pragma once

#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunkEvent.hpp"
#include "Sonorix/MIDI/MIDITimeFormat.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The two chunk types a MIDI file reader knows.
enum class MIDIFileChunkType { track, header };

namespace MIDIFileChunkTypes {
std::string rawValue(MIDIFileChunkType type);
/// Exact, case-sensitive: "MTrk" or "MThd".
std::optional<MIDIFileChunkType> fromRawValue(const std::string &rawValue) noexcept;
} // namespace MIDIFileChunkTypes

/// One chunk of a MIDI file: a four-character type, a 32-bit big-endian length and the data.
class SXMIDIFileChunk {
  public:
    /// The whole chunk, head included (at least 8 bytes).
    const std::vector<std::uint8_t> &rawData() const noexcept { return rawData_; }
    std::span<const std::uint8_t> typeData() const noexcept;
    std::span<const std::uint8_t> lengthData() const noexcept;
    std::span<const std::uint8_t> data() const noexcept;

    std::optional<MIDIFileChunkType> type() const;
    std::uint32_t length() const noexcept;
    bool isHeader() const { return type() == MIDIFileChunkType::header; }
    bool isTrack() const { return type() == MIDIFileChunkType::track; }
    bool isTypeValid() const noexcept { return typeData().size() == 4 && lengthData().size() == 4; }
    bool isLengthValid() const noexcept { return data().size() == length(); }
    bool isValid() const noexcept { return isTypeValid() && isLengthValid(); }
    bool isNotValid() const noexcept { return !isValid(); }

    /// The data length that the head at the front of `bytes` declares; absent for fewer than 8 bytes.
    static std::optional<std::uint64_t> declaredLength(std::span<const std::uint8_t> bytes) noexcept;

  protected:
    explicit SXMIDIFileChunk(std::vector<std::uint8_t> rawData) : rawData_(std::move(rawData)) {}
    /// The valid chunk of the given type at the front of `bytes`, if it is all there.
    template <class Chunk>
    static std::optional<Chunk> take(std::span<const std::uint8_t> bytes, MIDIFileChunkType type);

  private:
    std::vector<std::uint8_t> rawData_;
};

/// A file's "MThd" chunk.
class MIDIFileHeaderChunk final : public SXMIDIFileChunk {
  public:
    /// The header chunk at the front of the bytes of a file; absent when they hold no whole
    /// chunk or another type.
    static std::optional<MIDIFileHeaderChunk> from(std::span<const std::uint8_t> bytes);

  private:
    using SXMIDIFileChunk::SXMIDIFileChunk;
};

/// An "MTrk" chunk, with the time format and division its ticks are counted in.
class MIDIFileTrackChunk final : public SXMIDIFileChunk {
  public:
    /// The track chunk at the front of the bytes of a file, counted in 480 ticks per beat.
    static std::optional<MIDIFileTrackChunk> from(std::span<const std::uint8_t> bytes);
    /// The same chunk counted in another time format and division.
    MIDIFileTrackChunk withTime(MIDITimeFormat timeFormat, int timeDivision) const;

    MIDITimeFormat timeFormat() const noexcept { return timeFormat_; }
    int timeDivision() const noexcept { return timeDivision_; }

    /// The chunk's events, parsed afresh on every call. Parsing stops, with a log line, at
    /// bytes that start no event.
    std::vector<SXMIDIFileChunkEvent> chunkEvents() const;

  private:
    using SXMIDIFileChunk::SXMIDIFileChunk;
    MIDITimeFormat timeFormat_ = MIDITimeFormat::ticksPerBeat;
    int timeDivision_ = 480;
};
