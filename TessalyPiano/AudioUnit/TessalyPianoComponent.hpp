#pragma once

// The extension's configuration as its bundle states it: the audio component it offers
// (type, subtype, manufacturer, name, version), and its registration in the process's
// component registry, which is what loading the extension does.

#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <cstdint>
#include <string>

namespace TessalyPianoComponent {

/// The extension's information dictionary: "NSExtension" → "NSExtensionAttributes" →
/// "AudioComponents", one entry with "type", "subtype", "manufacturer", "name", "version".
const PropertyList::Dictionary &extensionInfoDictionary();

/// The component the extension offers, read from its information dictionary.
AudioComponentDescription componentDescription();
std::string componentName();
std::uint32_t componentVersion();

/// Registers the piano's unit under its description (again replaces the earlier entry), with
/// the conductor as its sound engine unless another is installed.
void registerAudioUnit();

} // namespace TessalyPianoComponent
