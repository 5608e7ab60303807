/*
 * Describes the piano's audio component in one static property list and registers the unit from
 * it. The type codes, name and version are read back out of that list, so what is registered
 * matches the published dictionary.
 */
#include "TessalyPiano/AudioUnit/TessalyPianoComponent.hpp"

#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"

namespace TessalyPianoComponent {

namespace {

// The path must follow the nesting built in extensionInfoDictionary(). The returned reference
// stays valid because that dictionary is static.
const PropertyList::Dictionary &audioComponent()
{
    const PropertyList &extension = extensionInfoDictionary().at("NSExtension");
    const PropertyList &attributes = extension.dictionary()->at("NSExtensionAttributes");
    return *attributes.dictionary()->at("AudioComponents").array()->front().dictionary();
}

// Only for string entries; the version is an integer and has its own reader.
std::string text(const char *key)
{
    return *audioComponent().at(key).string();
}

} // namespace

const PropertyList::Dictionary &extensionInfoDictionary()
{
    static const PropertyList::Dictionary info{
        {"CFBundleIdentifier", "com.tessaly.piano.extension"},
        {"CFBundleVersion", "1"},
        {"NSExtension",
         PropertyList::Dictionary{
             {"NSExtensionPointIdentifier", "com.apple.AudioUnit-UI"},
             {"NSExtensionPrincipalClass", "AudioUnitViewController"},
             {"NSExtensionAttributes",
              PropertyList::Dictionary{
                  {"AudioComponents", PropertyList::Array{PropertyList::Dictionary{
                                          {"type", "aumu"},
                                          {"subtype", "tspn"},
                                          {"manufacturer", "Tsly"},
                                          {"name", "Tessaly: Tessaly Piano"},
                                          {"version", std::int64_t(65536)},
                                          {"sandboxSafe", true},
                                      }}},
              }},
         }},
    };
    return info;
}

AudioComponentDescription componentDescription()
{
    AudioComponentDescription description;
    // Each of these three texts must stay four characters long to form a code.
    description.componentType = fourCharCode(text("type"));
    description.componentSubType = fourCharCode(text("subtype"));
    description.componentManufacturer = fourCharCode(text("manufacturer"));
    return description;
}

std::string componentName()
{
    return text("name");
}

std::uint32_t componentVersion()
{
    // 65536 is 0x00010000: major version 1 in the high 16 bits, minor and bugfix 0 in the two low
    // bytes.
    return std::uint32_t(*audioComponent().at("version").integer());
}

void registerAudioUnit()
{
    // The conductor is the sound engine unless a program or test installed another.
    if (!TessalyPiano_AudioUnit::dependencies().makeSoundEngine) {
        // With no played notes given, pianos are not limited to the samples of a known
        // performance.
        Conductor::installAsPianoSoundEngine();
    }
    // Registration comes last, so the engine factory is already set when a host first creates the
    // unit.
    AUAudioUnit::registerSubclass<TessalyPiano_AudioUnit>(componentDescription(), componentName(),
                                                          componentVersion());
}

} // namespace TessalyPianoComponent
