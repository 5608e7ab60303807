#pragma once

#include "Sonorix/MIDI/SXMIDIMessage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The kinds of a MIDI file's meta events.
enum class SXMIDIMetaEventType : std::uint8_t {
    sequenceNumber = 0x00,
    textEvent = 0x01,
    copyright = 0x02,
    trackName = 0x03,
    instrumentName = 0x04,
    lyric = 0x05,
    marker = 0x06,
    cuePoint = 0x07,
    programName = 0x08,
    devicePortName = 0x09,
    metaEvent10 = 0x0A,
    metaEvent12 = 0x0C,
    channelPrefix = 0x20,
    midiPort = 0x21,
    endOfTrack = 0x2F,
    setTempo = 0x51,
    smtpeOffset = 0x54,
    timeSignature = 0x58,
    keySignature = 0x59,
    sequencerSpecificMetaEvent = 0x7F,
};

namespace SXMIDIMetaEventTypes {
std::optional<SXMIDIMetaEventType> fromRawValue(std::uint8_t rawValue) noexcept;
} // namespace SXMIDIMetaEventTypes

std::string description(SXMIDIMetaEventType type);

/// A meta event of a track: 0xFF, its type, its length quantity and its payload.
class SXMIDIMetaEvent final : public SXMIDIMessage {
  public:
    /// From bytes that start with a meta event (the rest of a track may follow); absent
    /// for fewer than 3 bytes, a first byte other than 0xFF or an unlisted type.
    static std::optional<SXMIDIMetaEvent> from(std::span<const std::uint8_t> bytes);

    std::optional<double> positionInBeats;

    std::span<const std::uint8_t> data() const noexcept override { return data_; }
    SXMIDIMetaEventType type() const noexcept { return type_; }
    /// The declared payload length.
    std::size_t length() const noexcept { return length_; }
    /// Bytes the event occupies as declared.
    std::uint64_t declaredSize() const noexcept { return declaredSize_; }
    /// The payload as UTF-8 text; absent when it is not valid UTF-8.
    std::optional<std::string> name() const;
    std::string description() const override;

  private:
    SXMIDIMetaEvent() = default;
    std::span<const std::uint8_t> payload() const noexcept;

    std::vector<std::uint8_t> data_;
    SXMIDIMetaEventType type_ = SXMIDIMetaEventType::sequenceNumber;
    std::size_t length_ = 0;
    std::uint64_t declaredSize_ = 0;
};
