#pragma once

// Component descriptions: what kind of audio unit, by four-character codes.

#include <cstdint>
#include <string_view>

using FourCharCode = uint32_t;
using OSType = FourCharCode;

/// The code of a four-byte text, first byte in the most significant byte; 0 for any other length.
constexpr FourCharCode fourCharCode(std::string_view text) noexcept
{
    if (text.size() != 4) {
        return 0;
    }
    FourCharCode code = 0;
    for (char c : text) {
        code = (code << 8) | FourCharCode(static_cast<unsigned char>(c));
    }
    return code;
}

inline constexpr OSType kAudioUnitType_Output = fourCharCode("auou");
inline constexpr OSType kAudioUnitType_MusicDevice = fourCharCode("aumu");
inline constexpr OSType kAudioUnitType_MusicEffect = fourCharCode("aumf");
inline constexpr OSType kAudioUnitType_FormatConverter = fourCharCode("aufc");
inline constexpr OSType kAudioUnitType_Effect = fourCharCode("aufx");
inline constexpr OSType kAudioUnitType_Mixer = fourCharCode("aumx");
inline constexpr OSType kAudioUnitType_Generator = fourCharCode("augn");
inline constexpr OSType kAudioUnitType_MIDIProcessor = fourCharCode("aumi");

inline constexpr uint32_t kAudioComponentFlag_SandboxSafe = 2;
inline constexpr uint32_t kAudioComponentFlag_CanLoadInProcess = 16;

struct AudioComponentDescription {
    OSType componentType = 0;
    OSType componentSubType = 0;
    OSType componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;

    friend bool operator==(const AudioComponentDescription &, const AudioComponentDescription &) = default;
    /// Same type, subtype and manufacturer: the identity of a component.
    bool identifies(const AudioComponentDescription &other) const noexcept
    {
        return componentType == other.componentType && componentSubType == other.componentSubType &&
               componentManufacturer == other.componentManufacturer;
    }
};

enum AudioComponentInstantiationOptions : uint32_t {
    kAudioComponentInstantiation_Default = 0,
    kAudioComponentInstantiation_LoadOutOfProcess = 1,
    kAudioComponentInstantiation_LoadInProcess = 2,
};

class AUAudioUnit;
/// A handle on a unit instance, as kernels that drive another unit hold it.
using AudioUnit = AUAudioUnit *;
