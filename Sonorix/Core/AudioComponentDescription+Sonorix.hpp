/*
 * Builds component descriptions, in constant expressions too, with the kind of unit fixed by the
 * function chosen. The effect, generator, instrument and mixer helpers go through
 * componentDescription, which supplies manufacturer and flags; appleEffectDescription fills in the
 * fields itself because both differ there.
 */
#pragma once

// Component descriptions of the framework's units: manufacturer "Snrx", sandbox-safe.

#include "Platform/AudioToolbox/AudioComponent.hpp"

#include <string_view>

inline constexpr FourCharCode SXManufacturerCode = fourCharCode("Snrx");

constexpr AudioComponentDescription componentDescription(OSType type, OSType subType) noexcept
{
    // Positional: type, subtype, manufacturer, flags, flags mask. The first three are all
    // four-character codes, so swapping two of them would still compile.
    return {type, subType, fourCharCode("Snrx"), kAudioComponentFlag_SandboxSafe, 0};
}
constexpr AudioComponentDescription effectDescription(std::string_view subType) noexcept
{
    return componentDescription(kAudioUnitType_Effect, fourCharCode(subType));
}
constexpr AudioComponentDescription effectDescription(OSType subType) noexcept
{
    // For a subtype already packed into an OSType; the string overload packs it first.
    return componentDescription(kAudioUnitType_Effect, subType);
}
constexpr AudioComponentDescription generatorDescription(std::string_view subType) noexcept
{
    return componentDescription(kAudioUnitType_Generator, fourCharCode(subType));
}
constexpr AudioComponentDescription instrumentDescription(std::string_view subType) noexcept
{
    return componentDescription(kAudioUnitType_MusicDevice, fourCharCode(subType));
}
constexpr AudioComponentDescription mixerDescription(std::string_view subType) noexcept
{
    return componentDescription(kAudioUnitType_Mixer, fourCharCode(subType));
}
/// A system effect: manufacturer "appl", no flags.
constexpr AudioComponentDescription appleEffectDescription(OSType subType) noexcept
{
    return {kAudioUnitType_Effect, subType, fourCharCode("appl"), 0, 0};
}
