#pragma once

#include <string>

namespace PresetIdentity {

/// A new UUID in canonical text form (upper-case, 8-4-4-4-12).
std::string newUUIDText();
/// The software version a new preset records: the bundle's "CFBundleVersion", else "unknown version".
std::string currentBundleVersion();

} // namespace PresetIdentity
