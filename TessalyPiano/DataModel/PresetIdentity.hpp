#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PresetIdentity {

/// A new UUID in canonical text form (upper-case, 8-4-4-4-12).
std::string newUUIDText();
/// The canonical form of a UUID text, or nothing when the text is not a UUID.
std::optional<std::string> canonicalUUIDText(std::string_view text);
/// The software version a new preset records: the bundle's "CFBundleVersion", else "unknown version".
std::string currentBundleVersion();

} // namespace PresetIdentity
