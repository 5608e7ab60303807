#pragma once

// Small conversions of bytes and byte lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace SXMIDIBytes {

/// The high four bits, 0 to 15.
constexpr std::uint8_t highBit(std::uint8_t byte) noexcept
{
    return byte >> 4;
}
constexpr std::uint8_t lowBit(std::uint8_t byte) noexcept
{
    return byte & 0x0F;
}
/// "0x" and two upper-case hexadecimal digits: "0x9C".
std::string hex(std::uint8_t byte);
/// Every byte as two upper-case hexadecimal digits, without separators: "07A120".
std::string hexDigits(std::span<const std::uint8_t> bytes);
/// `hexDigits` read as a base-16 number; absent for no bytes or when it does not fit.
std::optional<long long> hexIntegerValue(std::span<const std::uint8_t> bytes) noexcept;
/// "[144, 60, 100]".
std::string list(std::span<const std::uint8_t> bytes);
/// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::span<const std::uint8_t> bytes) noexcept;

} // namespace SXMIDIBytes
