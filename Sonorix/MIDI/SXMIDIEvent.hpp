#pragma once

#include "Platform/CoreMIDI/MIDIPacket.hpp"
#include "Sonorix/MIDI/SXMIDIMessage.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SXMIDIFileChunkEvent;

/// One MIDI message: its bytes (status byte first; empty when the input was no usable
/// message), a time stamp and, for events from a file, a position in beats.
///
/// Messages of up to `inlineCapacity` bytes are held in the value itself, so decoding the
/// bytes of a channel message allocates nothing and may run on a render thread.
class SXMIDIEvent final : public SXMIDIMessage {
  public:
    static constexpr std::size_t inlineCapacity = 16;

    SXMIDIEvent() noexcept = default;
    /// Decodes bytes: a channel message keeps every byte, data bytes masked to 7 bits; a
    /// system message keeps its bytes as they are; anything else gives empty data. While a
    /// system-exclusive message is being gathered, the bytes up to the first 0xF7 are kept,
    /// or none when there is no 0xF7.
    SXMIDIEvent(std::span<const std::uint8_t> bytes, MIDITimeStamp offset);
    SXMIDIEvent(std::initializer_list<std::uint8_t> bytes, MIDITimeStamp offset)
        : SXMIDIEvent(std::span<const std::uint8_t>(bytes.begin(), bytes.size()), offset)
    {
    }
    /// The packet's first message, stamped with the packet's time stamp. Reads the first
    /// three bytes of the packet's data area, so the packet must own the whole area (as a
    /// `MIDIPacket` value does). A 0xF0 starts gathering; an 0xF7 in the same packet ends it.
    explicit SXMIDIEvent(const MIDIPacket &packet);

    static SXMIDIEvent noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    static SXMIDIEvent noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    static SXMIDIEvent programChange(std::uint8_t program, std::uint8_t channel);
    static SXMIDIEvent controllerChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    /// The MIDI message of one event of a file track; absent for meta events and empty bytes.
    static std::optional<SXMIDIEvent> fromFileEvent(const SXMIDIFileChunkEvent &event);

    /// The events of one Bluetooth LE MIDI packet (a header byte, then messages each after a
    /// time-stamp byte, running status allowed).
    static std::vector<SXMIDIEvent> generateFrom(std::span<const std::uint8_t> bluetoothData);
    /// One event per packet of the list, each the packet's first message.
    static std::vector<SXMIDIEvent> midiEventsFrom(const MIDIPacketList *packetList);

    std::span<const std::uint8_t> data() const noexcept override;
    void setData(std::span<const std::uint8_t> bytes);

    MIDITimeStamp offset = 0;
    std::optional<double> positionInBeats;

    /// Present for a channel status, 0x80 to 0xEF.
    std::optional<SXMIDIStatus> status() const noexcept;
    /// Present for every system command but 0xFF.
    std::optional<SXMIDISystemCommand> command() const noexcept;
    std::optional<std::uint8_t> channel() const noexcept;
    /// The note of a note-on or note-off.
    std::optional<std::uint8_t> noteNumber() const noexcept;
    /// First data byte + 128 × second, for a pitch-wheel message.
    std::optional<std::uint16_t> pitchbendAmount() const noexcept;
    int length() const noexcept { return static_cast<int>(data().size()); }
    std::string description() const override;
    /// The bytes in pieces of 256.
    std::vector<std::vector<std::uint8_t>> internalPackets() const;

    friend bool operator==(const SXMIDIEvent &a, const SXMIDIEvent &b) noexcept;

  private:
    struct Raw {};
    /// Keeps the bytes exactly as given.
    SXMIDIEvent(Raw, std::span<const std::uint8_t> bytes, MIDITimeStamp offset);
    std::span<std::uint8_t> mutableData() noexcept;

    std::array<std::uint8_t, inlineCapacity> inline_{};
    std::uint8_t inlineCount_ = 0;
    std::vector<std::uint8_t> long_;

    friend class SXMIDIPacketReader;
};
