#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// A random (version 4) universally unique identifier.
class UUID {
  public:
    using Bytes = std::array<std::uint8_t, 16>;

    UUID();
    explicit UUID(const Bytes &bytes) : bytes_(bytes) {}
    /// Reads "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" in either case; no value for anything else.
    static std::optional<UUID> fromString(const std::string &text);

    /// Upper-case hexadecimal in groups of 8-4-4-4-12.
    std::string uuidString() const;
    const Bytes &bytes() const { return bytes_; }

    auto operator<=>(const UUID &) const = default;

  private:
    Bytes bytes_;
};

template <> struct std::hash<UUID> {
    std::size_t operator()(const UUID &id) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (auto b : id.bytes()) {
            h = (h ^ b) * 1099511628211ull;
        }
        return h;
    }
};
