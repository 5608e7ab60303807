#pragma once

// Presets of the system sampler: the built-in template, zones placing one sample file each on
// a key range, and handing a preset to a sampler unit as its class info.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVAudioUnitSampler;

/// A preset: a property-list dictionary.
using SXAUPreset = PropertyList::Dictionary;

/// The builder's zone record: one sample file on a key range.
class SXPresetZone {
  public:
    /// Enabled, not looping, not pitch tracked, every key = `key`; no ID or waveform yet.
    SXPresetZone(std::string filePath, std::int32_t key);
    static std::shared_ptr<SXPresetZone> zoneWithFilePath(std::string filePath, std::int32_t key)
    {
        return std::make_shared<SXPresetZone>(std::move(filePath), key);
    }
    /// The zone dictionary; `ID` and `waveform` are written only when set.
    PropertyList::Dictionary asDictionary() const;

    bool enabled = true;
    bool loopEnabled = false;
    bool pitchTracking = false;
    std::int32_t maxKey = 0;
    std::int32_t minKey = 0;
    std::int32_t rootKey = 0;
    std::string filePath;
    std::optional<std::int64_t> ID;
    std::optional<std::int64_t> waveform;
};

/// A fresh copy of the built-in template (parsed from its XML text on first use).
SXAUPreset mutableSkeleton();
/// One waveform number per distinct path, from 268435457 (0x10000001) in path order.
std::map<std::string, std::int64_t> waveformsPathIndexed(const std::vector<std::shared_ptr<SXPresetZone>> &zones);

class SXPresetManager {
  public:
    /// The template with the zones in its first layer (each "ID" 1) and their file references.
    static SXAUPreset presetWithZones(const std::vector<std::shared_ptr<SXPresetZone>> &zones, bool oneShot);
    /// One zone per path, on the key equal to its position in the list.
    static SXAUPreset presetWithFilePaths(const std::vector<std::string> &filePaths, bool oneShot);
    /// Sets the unit's class info. A refusal fills `error` (OSStatus domain, the status,
    /// "Set sampler preset fail") when given, else goes to the platform log; returns false.
    static bool setPreset(const SXAUPreset &preset, AUAudioUnit *sampler, std::optional<NSError> *error = nullptr);
    /// The unit's class info; nothing when the unit refuses.
    static std::optional<SXAUPreset> samplerPreset(AUAudioUnit *sampler);
};

// Accessors of a preset with at least one layer.
namespace SXAUPresetAccess {
const PropertyList *fileReferences(const SXAUPreset &preset);
const PropertyList *layers(const SXAUPreset &preset);
const PropertyList *zones(const SXAUPreset &preset);
/// True when the first layer's "trigger mode" is 11.
bool oneShot(const SXAUPreset &preset);
/// True sets the first layer's "trigger mode" to 11; false removes it.
void setOneShot(SXAUPreset &preset, bool oneShot);
} // namespace SXAUPresetAccess

// Preset access on a sampler node.
/// Applies the preset; a refusal's description goes to the platform log.
void setPreset(AVAudioUnitSampler &sampler, const SXAUPreset &preset);
std::optional<SXAUPreset> preset(const AVAudioUnitSampler &sampler);
