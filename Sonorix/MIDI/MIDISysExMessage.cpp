/*
 * Reads a system-exclusive message in its MIDI file form, keeping its bytes and its declared
 * length.
 */
#include "Sonorix/MIDI/MIDISysExMessage.hpp"

#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"

#include <algorithm>
#include <string>

std::optional<MIDISysExMessage> MIDISysExMessage::from(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 3 || bytes[0] != 0xF0)
        return std::nullopt;
    auto [count, value] = MIDIVariableLengthQuantity::read(bytes.subspan(1));
    MIDISysExMessage message;
    message.length_ = value;
    // For F0 03 01 02 F7 this is 1 + 1 + 3 = 5. It keeps the declared value even when fewer bytes
    // are there to copy.
    message.declaredSize_ = 1 + std::uint64_t(count) + value;
    auto kept = std::min<std::uint64_t>(message.declaredSize_, bytes.size());
    message.data_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    return message;
}

std::string MIDISysExMessage::description() const
{
    return "MIDI SysEx message " + std::to_string(length_) + " bytes long";
}
