#pragma once

#include "Sonorix/MIDI/SXMIDIMessage.hpp"

#include <cstdint>
#include <optional>
#include <string>

/// The kind of a channel message, by the high four bits of its status byte.
enum class SXMIDIStatusType : int {
    noteOff = 8,
    noteOn = 9,
    polyphonicAftertouch = 10,
    controllerChange = 11,
    programChange = 12,
    channelAftertouch = 13,
    pitchWheel = 14,
};

namespace SXMIDIStatusTypes {
std::optional<SXMIDIStatusType> fromRawValue(int rawValue) noexcept;
/// Absent unless the byte is a channel status, 0x80 to 0xEF.
std::optional<SXMIDIStatusType> from(std::uint8_t byte) noexcept;
} // namespace SXMIDIStatusTypes

/// Bytes of a complete message of this kind, status byte included.
constexpr int length(SXMIDIStatusType type) noexcept
{
    return type == SXMIDIStatusType::programChange || type == SXMIDIStatusType::channelAftertouch ? 2 : 3;
}
std::string description(SXMIDIStatusType type);

/// The system messages 0xF0 to 0xFF; 0xF4, 0xF5, 0xF9 and 0xFD have none.
enum class SXMIDISystemCommand : std::uint8_t {
    sysEx = 0xF0,
    timeCodeQuarterFrame = 0xF1,
    songPosition = 0xF2,
    songSelect = 0xF3,
    tuneRequest = 0xF6,
    sysExEnd = 0xF7,
    clock = 0xF8,
    start = 0xFA,
    continue_ = 0xFB,
    stop = 0xFC,
    activeSensing = 0xFE,
    sysReset = 0xFF,
};

namespace SXMIDISystemCommands {
std::optional<SXMIDISystemCommand> fromRawValue(std::uint8_t rawValue) noexcept;
} // namespace SXMIDISystemCommands

constexpr std::uint8_t byte(SXMIDISystemCommand command) noexcept
{
    return static_cast<std::uint8_t>(command);
}
std::string description(SXMIDISystemCommand command);

/// Groups of system commands, for applications that classify them themselves.
enum class SXMIDISystemCommandType { systemRealtime, systemCommon, systemExclusive };

/// The status byte of a channel message, or a system byte when made from a command.
class SXMIDIStatus final : public SXMIDIMessage {
  public:
    /// Present only for a channel status, 0x80 to 0xEF.
    static std::optional<SXMIDIStatus> fromByte(std::uint8_t byte) noexcept;
    /// The channel is taken to four bits, so it never changes the kind.
    SXMIDIStatus(SXMIDIStatusType type, std::uint8_t channel) noexcept;
    explicit SXMIDIStatus(SXMIDISystemCommand command) noexcept;

    std::uint8_t byte() const noexcept { return byte_; }
    std::optional<SXMIDIStatusType> type() const noexcept { return SXMIDIStatusTypes::from(byte_); }
    std::uint8_t channel() const noexcept { return byte_ & 0x0F; }
    /// 3, 2 for program change and channel aftertouch, 0 for a system byte.
    int length() const noexcept;

    std::span<const std::uint8_t> data() const noexcept override { return {&byte_, 1}; }
    std::string description() const override;

    friend bool operator==(const SXMIDIStatus &a, const SXMIDIStatus &b) noexcept
    {
        return a.byte_ == b.byte_;
    }

  private:
    explicit SXMIDIStatus(std::uint8_t byte) noexcept : byte_(byte) {}
    std::uint8_t byte_;
};

/// True for the system real-time bytes 0xF8 to 0xFF, which may stand inside other messages.
constexpr bool isRealTimeByte(std::uint8_t byte) noexcept
{
    return byte >= 0xF8;
}

/// Bytes of a complete message that begins with this status byte (0 for sysEx, which runs
/// to its end byte, and for bytes that begin no message).
int messageLength(std::uint8_t statusByte) noexcept;
