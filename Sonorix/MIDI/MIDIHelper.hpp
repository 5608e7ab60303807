#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

/// Byte conversions; holds no state.
class MIDIHelper {
  public:
    MIDIHelper() = delete;

    static constexpr std::uint32_t convertTo32Bit(std::uint8_t msb, std::uint8_t data1, std::uint8_t data2,
                                                  std::uint8_t lsb) noexcept
    {
        return (std::uint32_t(msb) << 24) | (std::uint32_t(data1) << 16) | (std::uint32_t(data2) << 8) | lsb;
    }
    /// Eight bits from each byte, not seven.
    static constexpr std::uint16_t convertTo16Bit(std::uint8_t msb, std::uint8_t lsb) noexcept
    {
        return static_cast<std::uint16_t>((msb << 8) | lsb);
    }
    /// Every byte in decimal, without separators: [1, 23] gives "123".
    static std::string convertToString(std::span<const std::uint8_t> bytes);
    /// The bytes as UTF-8 text; absent when they are not valid UTF-8.
    static std::optional<std::string> convertToASCII(std::span<const std::uint8_t> bytes);
};
