/*
 * Turns byte runs into strings, either as decimal digits or as text if they pass a UTF-8 check.
 */
#include "Sonorix/MIDI/MIDIHelper.hpp"

#include "Sonorix/MIDI/SXMIDIBytes.hpp"

std::string MIDIHelper::convertToString(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (auto byte : bytes)
        text += std::to_string(byte);
    return text;
}

// Accepts more than ASCII: C3 A9 passes and is returned unchanged.
std::optional<std::string> MIDIHelper::convertToASCII(std::span<const std::uint8_t> bytes)
{
    if (!SXMIDIBytes::isValidUTF8(bytes))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}
