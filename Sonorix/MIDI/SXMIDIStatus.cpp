/*
 * Converts raw status bytes to typed kinds and commands, and derives lengths and readable names
 * from them. Below 0xF0 the high four bits give the kind and the low four the channel; from 0xF0
 * up the whole byte is the command. Length and description lookups therefore try the channel
 * reading first and the system reading second.
 */
#include "Sonorix/MIDI/SXMIDIStatus.hpp"

std::optional<SXMIDIStatusType> SXMIDIStatusTypes::fromRawValue(int rawValue) noexcept
{
    // The check must come before the cast, which would accept any number; 15 is refused because
    // that nibble belongs to system messages.
    if (rawValue < 8 || rawValue > 14)
        return std::nullopt;
    return static_cast<SXMIDIStatusType>(rawValue);
}

std::optional<SXMIDIStatusType> SXMIDIStatusTypes::from(std::uint8_t byte) noexcept
{
    // The bounds leave exactly 8 to 14 after the shift: 0x93 gives 9, note on, while the data byte
    // 0x7F gives nothing.
    if (byte < 0x80 || byte > 0xEF)
        return std::nullopt;
    return static_cast<SXMIDIStatusType>(byte >> 4);
}

std::string description(SXMIDIStatusType type)
{
    switch (type) {
    case SXMIDIStatusType::noteOff:
        return "Note Off";
    case SXMIDIStatusType::noteOn:
        return "Note On";
    case SXMIDIStatusType::polyphonicAftertouch:
        return "Polyphonic Aftertouch / Pressure";
    case SXMIDIStatusType::controllerChange:
        return "Control Change";
    case SXMIDIStatusType::programChange:
        return "Program Change";
    case SXMIDIStatusType::channelAftertouch:
        return "Channel Aftertouch / Pressure";
    case SXMIDIStatusType::pitchWheel:
        return "Pitch Wheel";
    }
    // Reached only by a value cast from outside the enumerators.
    return {};
}

std::optional<SXMIDISystemCommand> SXMIDISystemCommands::fromRawValue(std::uint8_t rawValue) noexcept
{
    // The commands have gaps, so they are listed instead of tested as a range; a new enumerator
    // must be added here too, or its byte is not recognised.
    switch (rawValue) {
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF6:
    case 0xF7:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
        return static_cast<SXMIDISystemCommand>(rawValue);
    default:
        return std::nullopt;
    }
}

std::string description(SXMIDISystemCommand command)
{
    switch (command) {
    case SXMIDISystemCommand::sysEx:
        return "SysEx Begin";
    case SXMIDISystemCommand::timeCodeQuarterFrame:
        return "Timecode Quater Frame";
    case SXMIDISystemCommand::songPosition:
        return "Song Position";
    case SXMIDISystemCommand::songSelect:
        return "Song Selection";
    case SXMIDISystemCommand::tuneRequest:
        return "Tune Request";
    case SXMIDISystemCommand::sysExEnd:
        return "SysEx End";
    case SXMIDISystemCommand::clock:
        return "Timing Clock";
    case SXMIDISystemCommand::start:
        return "Start";
    case SXMIDISystemCommand::continue_:
        return "Continue";
    case SXMIDISystemCommand::stop:
        return "Stop";
    case SXMIDISystemCommand::activeSensing:
        return "Active Sensing";
    case SXMIDISystemCommand::sysReset:
        return "System Reset";
    }
    return {};
}

std::optional<SXMIDIStatus> SXMIDIStatus::fromByte(std::uint8_t byte) noexcept
{
    if (byte < 0x80 || byte > 0xEF)
        return std::nullopt;
    return SXMIDIStatus(byte);
}

// Note on with channel 18 gives 0x90 | 0x02 = 0x92, because only the low four bits of 18 are kept.
SXMIDIStatus::SXMIDIStatus(SXMIDIStatusType type, std::uint8_t channel) noexcept
    : byte_(static_cast<std::uint8_t>((static_cast<int>(type) << 4) | (channel & 0x0F)))
{
}

// The leading :: reaches the free function, which the member byte() would otherwise hide.
SXMIDIStatus::SXMIDIStatus(SXMIDISystemCommand command) noexcept : byte_(::byte(command)) {}

int SXMIDIStatus::length() const noexcept
{
    // System bytes have no channel kind and give 0 even when their length is fixed: a song
    // position status returns 0 here, but messageLength(0xF2) returns 3.
    auto kind = type();
    return kind ? ::length(*kind) : 0;
}

std::string SXMIDIStatus::description() const
{
    // Channels are printed from 0, so 0x90 reads "Note On channel 0".
    if (auto kind = type())
        return ::description(*kind) + " channel " + std::to_string(channel());
    if (auto command = SXMIDISystemCommands::fromRawValue(byte_))
        return "Command: " + ::description(*command);
    return "Invalid message";
}

int messageLength(std::uint8_t statusByte) noexcept
{
    if (auto kind = SXMIDIStatusTypes::from(statusByte))
        return length(*kind);
    auto command = SXMIDISystemCommands::fromRawValue(statusByte);
    // Callers must read 0 as "no fixed length": data bytes such as 0x40 and undefined bytes such
    // as 0xF4 also end here.
    if (!command || *command == SXMIDISystemCommand::sysEx)
        return 0;
    if (*command == SXMIDISystemCommand::timeCodeQuarterFrame || *command == SXMIDISystemCommand::songSelect)
        return 2;
    if (*command == SXMIDISystemCommand::songPosition)
        return 3;
    return 1;
}
