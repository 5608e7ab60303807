#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

/// A number written seven bits per byte, most significant group first; every byte but the
/// last has bit 7 set.
struct MIDIVariableLengthQuantity {
    /// Bytes used and the value. The value keeps its low 32 bits; bytes running out while
    /// bit 7 is still set end the quantity at the last byte. No bytes give (0, 0).
    static std::pair<std::size_t, std::uint32_t> read(std::span<const std::uint8_t> bytes) noexcept;
    /// Absent for no bytes.
    static std::optional<MIDIVariableLengthQuantity> from(std::span<const std::uint8_t> bytes);

    std::vector<std::uint8_t> data;
    std::pair<std::size_t, std::uint32_t> vlqResult{0, 0};

    std::size_t length() const noexcept { return vlqResult.first; }
    std::uint32_t quantity() const noexcept { return vlqResult.second; }
};
