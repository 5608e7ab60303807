#pragma once

// A bar's beat count and the note value that counts as one beat.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

/// The power of two of the note value.
enum class TimeSignatureBottomValue : std::uint8_t { two = 1, four = 2, eight = 3, sixteen = 4 };

inline std::optional<TimeSignatureBottomValue> timeSignatureBottomValueFromRawValue(std::uint8_t raw)
{
    if (raw < 1 || raw > 4) {
        return std::nullopt;
    }
    return TimeSignatureBottomValue(raw);
}

struct SXTimeSignature {
    std::uint8_t topValue = 4;
    TimeSignatureBottomValue bottomValue = TimeSignatureBottomValue::four;

    /// (top, note value), e.g. (6, 8).
    std::pair<int, int> readableTimeSignature() const { return {topValue, 1 << int(bottomValue)}; }
    /// "6/8"
    std::string description() const
    {
        const auto [top, bottom] = readableTimeSignature();
        return std::to_string(top) + "/" + std::to_string(bottom);
    }
    friend bool operator==(const SXTimeSignature &, const SXTimeSignature &) = default;
};
