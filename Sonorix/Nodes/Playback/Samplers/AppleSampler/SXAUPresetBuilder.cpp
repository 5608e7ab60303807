/*
 * Writes a sampler preset as property list XML, assembled as text from small fragment helpers.
 * createAUPreset turns each sound with usable notes into a layer and each distinct file into a
 * file reference, then hands both texts to buildInstrument, which adds the surrounding dictionary.
 * Layers and file references are tied together by waveform numbers, so the two must stay in step.
 * buildInstrument also works alone on ready-made fragments, and makes a single default layer when
 * it is given no layers.
 */
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXAUPresetBuilder.hpp"

#include "Platform/Foundation/PropertyListSerialization.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXPresetManager.hpp"

#include <array>
#include <cstring>
#include <fstream>

namespace {

// The first distinct file gets this number and each further one the next, so the second file is
// 268435458. The same number appears in the "Sample:" key and in the zone's "waveform".
constexpr std::int64_t kFirstWaveform = 268435457; // 0x10000001
constexpr std::int64_t kLayerConnectionDestination = 816840704; // 0x30B00000
constexpr std::int64_t kLayerGainDestination = 1343225856;      // 0x50100000
constexpr std::int64_t kLayerGainSource = 536870912;            // 0x20000000
constexpr double kLastStageTime = 0.004999999888241291;         // 0.005 in single precision

using PropertyListSerialization::xmlElement;
using PropertyListSerialization::xmlEscaped;

std::string keyLine(const std::string &key, int depth)
{
    return std::string(std::size_t(depth), '\t') + "<key>" + xmlEscaped(key) + "</key>\n";
}

std::string entry(const std::string &key, const PropertyList &value, int depth)
{
    return keyLine(key, depth) + xmlElement(value, depth);
}

std::string wrapped(const char *element, const std::string &content, int depth)
{
    // Nothing is escaped here: content goes in as it is and must already be well-formed XML, and
    // element has to be a bare tag name.
    const std::string indent(std::size_t(depth), '\t');
    return indent + "<" + element + ">\n" + content + indent + "</" + element + ">\n";
}

PropertyList::Dictionary connection(std::int64_t id, std::int64_t destination, bool inverse, double scale,
                                    std::int64_t source)
{
    return {{"ID", id},           {"control", std::int64_t(0)}, {"destination", destination}, {"enabled", true},
            {"inverse", inverse}, {"scale", scale},             {"source", source},           {"transform", std::int64_t(1)}};
}

/// The three connections of layer L, shifted by 256 per layer.
std::string layerConnections(std::int64_t L, int depth)
{
    // Layer 1 gets destination 816840960 for ID 0 and 1343226112 for IDs 1 and 2, with source
    // 536871168 for ID 1. Sources 300 and 301 are the same for every layer.
    std::string text;
    text += xmlElement(connection(0, kLayerConnectionDestination + 256 * L, false, 12800, 300), depth);
    text += xmlElement(connection(1, kLayerGainDestination + 256 * L, true, -96, kLayerGainSource + 256 * L), depth);
    text += xmlElement(connection(2, kLayerGainDestination + 256 * L, true, -96, 301), depth);
    return text;
}

/// The template's connections without "ID" 3, in the order 0, 1, 2, 4, 7, 8, 6, 5.
std::string defaultConnections(int depth)
{
    // The lookups below take for granted that the template has at least one layer, with a
    // "Connections" array whose entries all carry an "ID". A change to the template has to keep
    // that shape.
    const SXAUPreset skeleton = mutableSkeleton();
    const auto &layer = SXAUPresetAccess::layers(skeleton)->array()->front();
    std::string text;
    for (const PropertyList &c : *layer.find("Connections")->array()) {
        if (c.find("ID")->integer() != 3) {
            text += xmlElement(c, depth);
        }
    }
    return text;
}

// The values are the times of stages 0 to 3, the level of stage 4 and the time of stage 5; stage 6
// has a fixed time. For {0, 0.1, 0, 0, 1, 0.5}, stage 1 lasts 0.1 s, stage 4 holds level 1 and
// stage 5 lasts 0.5 s. Stage 4 is written without curve or time, so the 0 in its place in curves
// only keeps the indices aligned.
std::string envelope(std::int64_t id, const std::array<double, 6> &values, int depth)
{
    PropertyList::Array stages;
    const std::int64_t curves[] = {20, 22, 20, 20, 0, 20, 20};
    for (std::int64_t stage = 0; stage < 7; ++stage) {
        if (stage == 4) {
            stages.push_back(PropertyList::Dictionary{{"level", values[4]}, {"stage", stage}});
            continue;
        }
        const double time = stage == 6 ? kLastStageTime : values[std::size_t(stage < 4 ? stage : 5)];
        stages.push_back(PropertyList::Dictionary{{"curve", curves[stage]}, {"stage", stage}, {"time", time}});
    }
    return xmlElement(PropertyList::Dictionary{{"ID", id}, {"Stages", std::move(stages)}, {"enabled", true}}, depth);
}

std::string defaultFilter(int depth)
{
    return xmlElement(PropertyList::Dictionary{{"ID", std::int64_t(0)},
                                               {"cutoff", 20000.0},
                                               {"enabled", false},
                                               {"resonance", 0.0},
                                               {"type", std::int64_t(40)}},
                      depth);
}

std::string defaultLFO(int depth)
{
    return xmlElement(
        PropertyList::Dictionary{{"ID", std::int64_t(0)}, {"delay", 0.0}, {"enabled", true}, {"rate", 3.0}}, depth);
}

// The texts are finished XML fragments, which layer() inserts without checking them. An empty
// zones text has no default and gives an empty array.
struct LayerText {
    std::int64_t number = 0;
    std::string connections, envelopes, filter, lfos, zones;
    bool oneShot = false;
    std::optional<std::int64_t> voiceCount;
};

// The layer dictionary; `depth` is its own level. Empty texts take their defaults.
std::string layer(const LayerText &l, int depth)
{
    // Depth affects only the tabs, and whitespace between property list elements has no meaning,
    // so a fragment built for another level still reads the same.
    const int inner = depth + 1;
    const int element = depth + 2;
    const auto idEnabled = PropertyList::Dictionary{{"ID", std::int64_t(0)}, {"enabled", true}};
    std::string text;
    text += entry("Amplifier", idEnabled, inner);
    text += keyLine("Connections", inner) +
            wrapped("array", l.connections.empty() ? layerConnections(l.number, element) : l.connections, inner);
    text += keyLine("Envelopes", inner) +
            wrapped("array", l.envelopes.empty() ? envelope(0, {0, 0, 0, 0, 1, 0}, element) : l.envelopes, inner);
    // Unlike its neighbours, "Filters" holds a single dictionary and not an array, so the filter
    // text is not wrapped and sits at the level of its key.
    text += keyLine("Filters", inner) + (l.filter.empty() ? defaultFilter(inner) : l.filter);
    text += entry("ID", l.number, inner);
    text += keyLine("LFOs", inner) + wrapped("array", l.lfos.empty() ? defaultLFO(element) : l.lfos, inner);
    text += entry("Oscillator", idEnabled, inner);
    text += keyLine("Zones", inner) + wrapped("array", l.zones, inner);
    if (l.oneShot) {
        text += entry("trigger mode", std::int64_t(11), inner);
    }
    if (l.voiceCount) {
        text += entry("voice count", *l.voiceCount, inner);
    }
    return wrapped("dict", text, depth);
}

/// A note number of a sound: 0…255, else absent.
std::optional<std::int64_t> note(const SXSoundDescription &sound, const char *key)
{
    const PropertyList *value = find(sound, key);
    const auto number = value ? value->integer() : std::nullopt;
    // Reporting an out-of-range number as absent lets createAUPreset treat 256 or -1 like a
    // missing note and fall back to the root note.
    return number && *number >= 0 && *number <= 255 ? number : std::nullopt;
}

} // namespace

// The match is exact and case-sensitive, so "Loop" gives no mode. The accepted words are those
// text() returns, and the two must be changed together.
std::optional<SampleTriggerMode> sampleTriggerMode(const std::string &text)
{
    if (text == "hold") {
        return SampleTriggerMode::Hold;
    }
    if (text == "trigger") {
        return SampleTriggerMode::Trigger;
    }
    if (text == "loop") {
        return SampleTriggerMode::Loop;
    }
    if (text == "repeat") {
        return SampleTriggerMode::Repeat;
    }
    return std::nullopt;
}

std::string text(SampleTriggerMode mode)
{
    // With no default case, compilers can warn when a new mode is not handled. The return after
    // the switch covers values outside the enumerators.
    switch (mode) {
    case SampleTriggerMode::Hold: return "hold";
    case SampleTriggerMode::Trigger: return "trigger";
    case SampleTriggerMode::Loop: return "loop";
    case SampleTriggerMode::Repeat: return "repeat";
    }
    return {};
}

// The result has no "triggerMode", so createAUPreset makes such a sound one-shot unless the caller
// adds "hold" or "loop".
SXSoundDescription SXAUPresetBuilder::generateDictionary(int rootNote, const std::string &filename, int startNote,
                                                         int endNote)
{
    return {{"rootnote", rootNote}, {"startnote", startNote}, {"endnote", endNote}, {"filename", filename}};
}

// Every early return comes before the file is opened, so an existing file at path is then left as
// it was. With at least one sound, both attack and release are needed to get as far as writing; an
// empty list writes the default layer.
void SXAUPresetBuilder::createAUPreset(const std::vector<SXSoundDescription> &dict, const std::string &path,
                                       const std::string &instrumentName, std::optional<double> attack,
                                       std::optional<double> release)
{
    std::string fileReferences;
    std::string layers;
    std::vector<SXSoundDescription> taken;
    std::int64_t distinctFiles = 0;
    for (std::size_t i = 0; i < dict.size(); ++i) {
        SXSoundDescription sound = dict[i];
        const PropertyList *filename = find(sound, "filename");
        std::optional<std::int64_t> waveform;
        // Looks for an earlier sound with the same filename and takes over its waveform number.
        // Files a, b, a get 268435457, 268435458 and 268435457 again, with only two file
        // references. On the first sound this loop has nothing to visit, so its filename is
        // checked further down.
        for (const auto &other : taken) {
            const PropertyList *otherName = find(other, "filename");
            if (!filename || !filename->string() || !otherName || !otherName->string()) {
                SXLog({"Unable to load new sound in PresetBuilder"});
                return;
            }
            if (*filename->string() == *otherName->string()) {
                const PropertyList *number = find(other, "sampleNum");
                if (!number || number->kind() != PropertyList::Kind::integer) {
                    SXLog({"No sampleNum provided in PresetBuilder"});
                    return;
                }
                waveform = number->integer();
                break;
            }
        }
        const PropertyList *root = find(sound, "rootnote");
        // One missing bound replaces both: root note 60 with start note 50 and no end note becomes
        // the range 60 to 60.
        if ((!find(sound, "startnote") || !find(sound, "endnote")) && root) {
            sound["startnote"] = *root;
            sound["endnote"] = *root;
        }
        if (!waveform) {
            waveform = kFirstWaveform + distinctFiles;
            if (!filename || !filename->string()) {
                SXLog({"No filename provided in PresetBuilder"});
                return;
            }
            fileReferences += entry("Sample:" + std::to_string(*waveform), *filename->string(), 2);
            ++distinctFiles;
        }
        const auto rootNote = note(sound, "rootnote");
        // Missing bounds were filled in above, so this fallback is for those present but unusable:
        // with root note 60, a start note of 300 becomes 60.
        const auto startNote = note(sound, "startnote").has_value() ? note(sound, "startnote") : rootNote;
        const auto endNote = note(sound, "endnote").has_value() ? note(sound, "endnote") : rootNote;
        const PropertyList *mode = find(sound, "triggerMode");
        const std::string triggerMode = mode && mode->string() ? *mode->string() : std::string();
        // Recorded before the notes are checked, so a sound that gets no layer still passes its
        // waveform on to later sounds with the same file.
        sound["sampleNum"] = *waveform;
        taken.push_back(sound);
        if (!attack || !release) {
            return;
        }
        if (!rootNote || !startNote || !endNote) {
            continue;
        }
        LayerText l;
        // Numbers follow the position in dict, not the count of layers written. If the second of
        // three sounds is skipped, the layers are numbered 1 and 3.
        l.number = std::int64_t(i) + 1;
        l.envelopes = envelope(0, {0, *attack, 0, 0, 1, *release}, 5);
        const bool loops = triggerMode == "loop";
        // Only "loop" and "hold" avoid one-shot; "trigger", "repeat", an unknown word and a
        // missing mode all end up here as one-shot.
        l.oneShot = !loops && triggerMode != "hold";
        l.zones = xmlElement(PropertyList::Dictionary{{"ID", std::int64_t(i)},
                                                      {"enabled", true},
                                                      {"loop enabled", loops},
                                                      {"max key", *endNote},
                                                      {"min key", *startNote},
                                                      {"root key", *rootNote},
                                                      {"waveform", *waveform}},
                             5);
        l.voiceCount = 1;
        layers += layer(l, 4);
    }
    // With no layer the default one gets an empty zone array: still a property list.
    const std::string document = buildInstrument(instrumentName, "", "", "", "", "", fileReferences, layers);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file << document;
        // Flushing before the check below pushes the buffered bytes out, so a failed write shows
        // in the stream's state and gets logged. Left to the destructor, it would go unnoticed.
        file.flush();
    }
    if (!file) {
        SXLog({"Could not write to " + path});
        SXLog({std::string(std::strerror(errno))});
    }
}

std::string SXAUPresetBuilder::buildInstrument(const std::string &name, const std::string &connections,
                                               const std::string &envelopes, const std::string &filter,
                                               const std::string &lfos, const std::string &zones,
                                               const std::string &filerefs, const std::string &layers)
{
    // A non-empty layers text wins outright, and connections, envelopes, filter, lfos and zones
    // are then ignored. They only shape the single layer, number 0, that is made when layers is
    // empty.
    std::string layersText = layers;
    if (layersText.empty()) {
        LayerText l;
        // Filled in here so that the template's connections are used; left empty, layer() would
        // put in the three from layerConnections instead.
        l.connections = connections.empty() ? defaultConnections(5) : connections;
        l.envelopes = envelopes;
        l.filter = filter;
        l.lfos = lfos;
        l.zones = zones;
        layersText = layer(l, 4);
    }
    // The instrument's inner name is fixed, and the name passed in goes into the outer dictionary
    // further down.
    std::string instrument = keyLine("Layers", 2) + wrapped("array", layersText, 2) +
                             entry("name", "Code Generated Instrument", 2);
    std::string top;
    top += entry("AU version", 1.0, 1);
    top += keyLine("Instrument", 1) + wrapped("dict", instrument, 1);
    top += entry("coarse tune", std::int64_t(0), 1);
    top += entry("data", *mutableSkeleton()["data"].data(), 1);
    top += keyLine("file-references", 1) + wrapped("dict", filerefs, 1);
    top += entry("fine tune", 0.0, 1);
    top += entry("gain", 0.0, 1);
    top += entry("manufacturer", std::int64_t(1634758764), 1);
    top += entry("name", name, 1);
    top += entry("output", std::int64_t(0), 1);
    top += entry("pan", 0.0, 1);
    top += entry("subtype", std::int64_t(1935764848), 1);
    top += entry("type", std::int64_t(1635085685), 1);
    top += entry("version", std::int64_t(0), 1);
    top += entry("voice count", std::int64_t(16), 1);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + wrapped("dict", top, 0) +
           "</plist>\n";
}
