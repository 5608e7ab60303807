/*
 * Turns raw MIDI bytes into text and numbers and checks whether bytes are proper UTF-8. The
 * functions keep no state and only read the spans they are given, so they can be called in any
 * order. The two numeric and validity checks report bad input through their result and do not
 * throw.
 */
#include "Sonorix/MIDI/SXMIDIBytes.hpp"

#include <cstdio>
#include <limits>

namespace SXMIDIBytes {

std::string hex(std::uint8_t byte)
{
    // Four characters and the terminating null.
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string hexDigits(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

std::optional<long long> hexIntegerValue(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty())
        return std::nullopt;
    unsigned long long value = 0;
    for (auto byte : bytes) {
        // Tested before the shift, which would push the top byte out. Leading zero bytes cost
        // nothing, so a list longer than eight bytes can still fit. The bytes 07 A1 20 give
        // 500000.
        if (value > (std::numeric_limits<unsigned long long>::max() >> 8))
            return std::nullopt;
        value = (value << 8) | byte;
    }
    if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return static_cast<long long>(value);
}

std::string list(std::span<const std::uint8_t> bytes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(bytes[i]);
    }
    return text + "]";
}

bool isValidUTF8(std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint8_t lead = bytes[i];
        std::size_t extra;
        std::uint32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The difference counts the lead byte too, so it must be greater than the number of
        // continuation bytes.
        if (bytes.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Indexed by the number of continuation bytes. It refuses overlong forms: C0 80 decodes to
        // 0, below the 0x80 a two-byte form must reach.
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace SXMIDIBytes
