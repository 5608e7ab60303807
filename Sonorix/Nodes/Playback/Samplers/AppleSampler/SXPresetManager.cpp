/*
 * Builds sampler presets as property-list dictionaries and moves them in and out of a sampler
 * unit. Paths become one zone each, distinct paths get waveform numbers, and presetWithZones puts
 * both into a copy of the built-in template, where the number ties a zone to its "Sample:" entry
 * among the file references. setPreset hands the result to the unit as its class info, and
 * samplerPreset reads it back. The zone and one-shot accessors look at the first layer only and
 * cope with a preset that has none.
 */
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXPresetManager.hpp"

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitProperties.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/PropertyListSerialization.hpp"

#include <set>

namespace {

constexpr std::int64_t kFirstWaveform = 268435457; // 0x10000001
constexpr std::int64_t kOneShotTriggerMode = 11;

// The built-in template, kept as the text of a property list.
constexpr const char *kSkeletonText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>AU version</key>"
    "<real>1.0</real><key>Instrument</key><dict><key>Layers</key><array><dict><key>trigger mode</key>"
    "<integer>11</integer><key>Amplifier</key><dict><key>ID</key><integer>0</integer><key>enabled</key>"
    "<true/></dict><key>Connections</key><array><dict><key>ID</key><integer>0</integer><key>control</key>"
    "<integer>0</integer><key>destination</key><integer>816840704</integer><key>enabled</key><true/>"
    "<key>inverse</key><false/><key>scale</key><real>12800.0</real><key>source</key>"
    "<integer>300</integer><key>transform</key><integer>1</integer></dict><dict><key>ID</key>"
    "<integer>1</integer><key>control</key><integer>0</integer><key>destination</key>"
    "<integer>1343225856</integer><key>enabled</key><true/><key>inverse</key><true/><key>scale</key>"
    "<real>-96.0</real><key>source</key><integer>301</integer><key>transform</key><integer>2</integer>"
    "</dict><dict><key>ID</key><integer>2</integer><key>control</key><integer>0</integer>"
    "<key>destination</key><integer>1343225856</integer><key>enabled</key><true/><key>inverse</key>"
    "<true/><key>scale</key><real>-96.0</real><key>source</key><integer>7</integer><key>transform</key>"
    "<integer>2</integer></dict><dict><key>ID</key><integer>3</integer><key>control</key>"
    "<integer>0</integer><key>destination</key><integer>1343225856</integer><key>enabled</key><true/>"
    "<key>inverse</key><true/><key>scale</key><real>-96.0</real><key>source</key><integer>11</integer>"
    "<key>transform</key><integer>2</integer></dict><dict><key>ID</key><integer>4</integer>"
    "<key>control</key><integer>0</integer><key>destination</key><integer>1344274432</integer>"
    "<key>enabled</key><true/><key>inverse</key><false/><key>max value</key>"
    "<real>0.5080000162124634</real><key>min value</key><real>-0.5080000162124634</real><key>source</key>"
    "<integer>10</integer><key>transform</key><integer>1</integer></dict><dict><key>ID</key>"
    "<integer>7</integer><key>control</key><integer>241</integer><key>destination</key>"
    "<integer>816840704</integer><key>enabled</key><true/><key>inverse</key><false/><key>max value</key>"
    "<real>12800.0</real><key>min value</key><real>-12800.0</real><key>source</key><integer>224</integer>"
    "<key>transform</key><integer>1</integer></dict><dict><key>ID</key><integer>8</integer>"
    "<key>control</key><integer>0</integer><key>destination</key><integer>816840704</integer>"
    "<key>enabled</key><true/><key>inverse</key><false/><key>max value</key><real>100.0</real>"
    "<key>min value</key><real>-100.0</real><key>source</key><integer>242</integer><key>transform</key>"
    "<integer>1</integer></dict><dict><key>ID</key><integer>6</integer><key>control</key>"
    "<integer>1</integer><key>destination</key><integer>816840704</integer><key>enabled</key><true/>"
    "<key>inverse</key><false/><key>max value</key><real>50.0</real><key>min value</key>"
    "<real>-50.0</real><key>source</key><integer>268435456</integer><key>transform</key>"
    "<integer>1</integer></dict><dict><key>ID</key><integer>5</integer><key>control</key>"
    "<integer>0</integer><key>destination</key><integer>1343225856</integer><key>enabled</key><true/>"
    "<key>inverse</key><true/><key>scale</key><real>-96.0</real><key>source</key>"
    "<integer>536870912</integer><key>transform</key><integer>1</integer></dict></array>"
    "<key>Envelopes</key><array><dict><key>ID</key><integer>0</integer><key>Stages</key><array><dict>"
    "<key>curve</key><integer>20</integer><key>stage</key><integer>0</integer><key>time</key>"
    "<real>0.0</real></dict><dict><key>curve</key><integer>22</integer><key>stage</key>"
    "<integer>1</integer><key>time</key><real>0.0</real></dict><dict><key>curve</key>"
    "<integer>20</integer><key>stage</key><integer>2</integer><key>time</key><real>0.0</real></dict>"
    "<dict><key>curve</key><integer>20</integer><key>stage</key><integer>3</integer><key>time</key>"
    "<real>0.0</real></dict><dict><key>level</key><real>1.0</real><key>stage</key><integer>4</integer>"
    "</dict><dict><key>curve</key><integer>20</integer><key>stage</key><integer>5</integer>"
    "<key>time</key><real>0.0</real></dict><dict><key>curve</key><integer>20</integer><key>stage</key>"
    "<integer>6</integer><key>time</key><real>0.004999999888241291</real></dict></array>"
    "<key>enabled</key><true/></dict></array><key>Filters</key><dict><key>ID</key><integer>0</integer>"
    "<key>cutoff</key><real>20000.0</real><key>enabled</key><false/><key>resonance</key><real>0.0</real>"
    "<key>type</key><integer>40</integer></dict><key>ID</key><integer>0</integer><key>LFOs</key><array>"
    "<dict><key>ID</key><integer>0</integer><key>enabled</key><true/></dict></array><key>Oscillator</key>"
    "<dict><key>ID</key><integer>0</integer><key>enabled</key><true/></dict><key>Zones</key><array/>"
    "</dict></array><key>name</key><string>Default Instrument</string></dict><key>coarse tune</key>"
    "<integer>0</integer><key>data</key>"
    "<data>AAAAAAAAAAAAAAAEAAADhAAAAAAAAAOFAAAAAAAAA4YAAAAAAAADhwAAAAA=</data><key>file-references</key>"
    "<dict/><key>fine tune</key><real>0.0</real><key>gain</key><real>0.0</real><key>manufacturer</key>"
    "<integer>1634758764</integer><key>name</key><string>Skeleton</string><key>output</key>"
    "<integer>0</integer><key>pan</key><real>0.0</real><key>subtype</key><integer>1935764848</integer>"
    "<key>type</key><integer>1635085685</integer><key>version</key><integer>0</integer>"
    "<key>voice count</key><integer>64</integer></dict></plist>";

// Parsed once, on the first call, in a function-local static whose initialisation C++ guards
// against concurrent first calls. The dereference relies on the template's root being a
// dictionary, so an edit to the text must keep that. Callers share this one object and copy it
// before changing anything.
const SXAUPreset &skeleton()
{
    static const SXAUPreset parsed = *PropertyListSerialization::propertyListFromXML(kSkeletonText).dictionary();
    return parsed;
}

// Gives a pointer into the preset itself, so writing through it changes the preset. Null when
// there is no layers array, when it is empty, or when its first element is not a dictionary.
PropertyList::Dictionary *firstLayer(SXAUPreset &preset)
{
    auto *instrument = preset["Instrument"].dictionary();
    auto *layers = instrument ? (*instrument)["Layers"].array() : nullptr;
    return layers && !layers->empty() ? layers->front().dictionary() : nullptr;
}

const PropertyList::Dictionary *firstLayer(const SXAUPreset &preset)
{
    const PropertyList *layers = SXAUPresetAccess::layers(preset);
    return layers && layers->array() && !layers->array()->empty() ? layers->array()->front().dictionary() : nullptr;
}

} // namespace

// One key fills all three fields, so the zone spans exactly one key: 36 gives 36 to 36 with root
// 36.
SXPresetZone::SXPresetZone(std::string filePath, std::int32_t key)
    : maxKey(key), minKey(key), rootKey(key), filePath(std::move(filePath))
{
}

// The path is not written. A zone is tied to its sample only through the waveform number, so that
// must be set before this call, as presetWithZones does, for the entry to refer to a file.
PropertyList::Dictionary SXPresetZone::asDictionary() const
{
    PropertyList::Dictionary zone{{"enabled", enabled},       {"loop enabled", loopEnabled},
                                  {"max key", maxKey},        {"min key", minKey},
                                  {"root key", rootKey},      {"pitch tracking", pitchTracking}};
    if (waveform) {
        zone["waveform"] = *waveform;
    }
    if (ID) {
        zone["ID"] = *ID;
    }
    return zone;
}

SXAUPreset mutableSkeleton()
{
    SXAUPreset copy = skeleton();
    // presetWithZones dereferences this entry as a dictionary without a check, so it has to exist
    // as one in every copy.
    copy["file-references"] = PropertyList::Dictionary{};
    return copy;
}

// The set drops repeated paths and sorts them, so numbers depend on the path text and not on zone
// order. Zones on "b.wav", "a.wav" and "b.wav" give 268435457 for "a.wav" and 268435458 for
// "b.wav". No zones give an empty map.
std::map<std::string, std::int64_t> waveformsPathIndexed(const std::vector<std::shared_ptr<SXPresetZone>> &zones)
{
    std::set<std::string> paths;
    for (const auto &zone : zones) {
        paths.insert(zone->filePath);
    }
    std::map<std::string, std::int64_t> numbers;
    std::int64_t next = kFirstWaveform;
    for (const auto &path : paths) {
        numbers[path] = next++;
    }
    return numbers;
}

// The zones passed in are modified: ID and waveform stay set on the caller's objects, and a later
// call with other zones beside them can change the waveform. Every pointer must be non-null. With
// no zones the template's zone list and file references stay empty.
SXAUPreset SXPresetManager::presetWithZones(const std::vector<std::shared_ptr<SXPresetZone>> &zones, bool oneShot)
{
    SXAUPreset preset = mutableSkeleton();
    const auto numbers = waveformsPathIndexed(zones);
    auto &references = *preset["file-references"].dictionary();
    for (const auto &[path, number] : numbers) {
        // A path numbered 268435457 is stored under "Sample:268435457", and its zones carry the
        // same number as "waveform".
        references["Sample:" + std::to_string(number)] = path;
    }
    auto &layerZones = *(*firstLayer(preset))["Zones"].array();
    for (const auto &zone : zones) {
        // ID and waveform must be set before asDictionary(), which copies the values of that
        // moment. The lookup with at() finds an entry for each zone because the map was built from
        // the same zones.
        zone->ID = 1;
        zone->waveform = numbers.at(zone->filePath);
        layerZones.push_back(zone->asDictionary());
    }
    // Needed for both values: the template already has trigger mode 11, so false has to remove it.
    SXAUPresetAccess::setOneShot(preset, oneShot);
    return preset;
}

// Keys count up from 0 in list order. "kick.wav", "snare.wav", "kick.wav" make three zones on keys
// 0, 1 and 2 but only two waveforms: keys 0 and 2 share 268435457, and key 1 has 268435458.
SXAUPreset SXPresetManager::presetWithFilePaths(const std::vector<std::string> &filePaths, bool oneShot)
{
    std::vector<std::shared_ptr<SXPresetZone>> zones;
    for (std::size_t i = 0; i < filePaths.size(); ++i) {
        zones.push_back(SXPresetZone::zoneWithFilePath(filePaths[i], std::int32_t(i)));
    }
    return presetWithZones(zones, oneShot);
}

bool SXPresetManager::setPreset(const SXAUPreset &preset, AUAudioUnit *sampler, std::optional<NSError> *error)
{
    const CFPropertyListRef reference = std::make_shared<const PropertyList>(preset);
    // The property's data is the reference itself, so its address and its own size are passed, not
    // those of the dictionary. The preset was copied into a new property list first, which leaves
    // the caller's untouched.
    const OSStatus status = AudioUnitSetProperty(sampler, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                                 &reference, sizeof reference);
    if (status == noErr) {
        return true;
    }
    // A caller that passes error gets the status there and nothing is logged here; on success
    // error is left as it was.
    if (error) {
        *error = NSError(NSOSStatusErrorDomain, status, {{NSLocalizedDescriptionKey, "Set sampler preset fail"}});
    } else {
        NSLog("Set sampler preset fail OSStatus " + std::to_string(status));
    }
    return false;
}

std::optional<SXAUPreset> SXPresetManager::samplerPreset(AUAudioUnit *sampler)
{
    CFPropertyListRef reference;
    std::uint32_t size = sizeof reference;
    // The reference is looked at only after the unit reports success. A null reference, or a root
    // that is not a dictionary, counts as having no preset.
    if (AudioUnitGetProperty(sampler, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &reference, &size) !=
            noErr ||
        !reference || !reference->dictionary()) {
        return std::nullopt;
    }
    return *reference->dictionary();
}

namespace SXAUPresetAccess {

const PropertyList *fileReferences(const SXAUPreset &preset)
{
    return find(preset, "file-references");
}

const PropertyList *layers(const SXAUPreset &preset)
{
    const PropertyList *instrument = find(preset, "Instrument");
    return instrument ? instrument->find("Layers") : nullptr;
}

const PropertyList *zones(const SXAUPreset &preset)
{
    const auto *layer = firstLayer(preset);
    return layer ? find(*layer, "Zones") : nullptr;
}

bool oneShot(const SXAUPreset &preset)
{
    const auto *layer = firstLayer(preset);
    const PropertyList *mode = layer ? find(*layer, "trigger mode") : nullptr;
    // The kind is tested first, so a trigger mode stored as anything but an integer reads as
    // false, as does a missing one.
    return mode && mode->kind() == PropertyList::Kind::integer && mode->integer() == kOneShotTriggerMode;
}

void setOneShot(SXAUPreset &preset, bool oneShot)
{
    auto *layer = firstLayer(preset);
    if (!layer) {
        return;
    }
    if (oneShot) {
        (*layer)["trigger mode"] = kOneShotTriggerMode;
    } else {
        layer->erase("trigger mode");
    }
}

} // namespace SXAUPresetAccess

// Passing error keeps the manager from writing its own log line, so a refusal is logged once,
// here.
void setPreset(AVAudioUnitSampler &sampler, const SXAUPreset &preset)
{
    std::optional<NSError> error;
    if (!SXPresetManager::setPreset(preset, sampler.audioUnit().get(), &error) && error) {
        NSLog(error->localizedDescription());
    }
}

// The result is a copy: changes to it reach the unit only when it is handed back through
// setPreset.
std::optional<SXAUPreset> preset(const AVAudioUnitSampler &sampler)
{
    return SXPresetManager::samplerPreset(sampler.audioUnit().get());
}
