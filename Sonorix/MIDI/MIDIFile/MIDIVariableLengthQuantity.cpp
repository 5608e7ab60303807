/*
 * Decodes MIDI variable-length numbers, keeping the bytes used beside the value.
 */
#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"

std::pair<std::size_t, std::uint32_t>
MIDIVariableLengthQuantity::read(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty())
        return {0, 0};
    std::uint32_t value = bytes[0] & 0x7F;
    std::size_t i = 0;
    // The size test ends a cut-off quantity at its last byte. For 0x81 0x48 the value goes from 1
    // to (1 << 7) | 0x48 = 200, with two bytes used.
    while ((bytes[i] & 0x80) && i + 1 < bytes.size()) {
        ++i;
        value = (value << 7) | (bytes[i] & 0x7F);
    }
    return {i + 1, value};
}

std::optional<MIDIVariableLengthQuantity>
MIDIVariableLengthQuantity::from(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    MIDIVariableLengthQuantity quantity;
    quantity.vlqResult = read(bytes);
    quantity.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(quantity.length()));
    return quantity;
}
