#pragma once

// Property lists as XML text (the platform's preset and information files).

#include "Platform/Foundation/PropertyList.hpp"

#include <string>
#include <string_view>

inline const std::string NSCocoaErrorDomain = "NSCocoaErrorDomain";
/// The code of a property list that cannot be read.
inline constexpr std::int64_t NSPropertyListReadCorruptError = 3840;

namespace PropertyListSerialization {

/// Reads an XML property list. Malformed text, an unknown element or a value that does not
/// read as its type throws an NSError (NSCocoaErrorDomain, 3840) naming the fault.
PropertyList propertyListFromXML(std::string_view text);
/// Reads a file holding an XML property list; an unreadable file throws as malformed text does.
PropertyList propertyListFromFile(const std::string &path);
/// Writes a value as an XML property list.
/// Objects and absent values have no form in a file: they throw an NSError (3851).
std::string xmlText(const PropertyList &value);
/// One value as the elements of a property list, a tab of indent per level, each on its own line.
std::string xmlElement(const PropertyList &value, int depth = 0);
/// &, < and > as entity references.
std::string xmlEscaped(const std::string &text);

} // namespace PropertyListSerialization
