/*
 * Builds one bank of ready-made presets in memory and writes it as compact JSON into a given
 * folder. Each sound is a sparse set of changes laid over a shared table of control defaults, so a
 * preset always carries a value for every control in that table. Identifiers are hashed from
 * names, while program numbers come from the order of the sound list. A change that names a
 * control missing from the table throws before the file is written.
 */
#include "Apps/AssetBundleBuilder/FactoryBank.hpp"

#include "Apps/AssetBundleBuilder/SampleFiles.hpp"

#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/PresetJSON.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace {

/// The piano's controls in the order the conductor lists them, with their normalized defaults.
struct Control {
    // Stored without the "tessalyPiano" prefix, which factoryBank() adds when it fills a preset.
    const char *key;
    float defaultValue;
};
// The size must match the rows: a surplus row won't compile, but a missing one leaves a null key,
// which the map lookup in factoryBank() would turn into a std::string.
constexpr std::array<Control, 17> controls{{
    {"volumeControl", 0.777f},
    {"tremoloRate", 1.0f / 3.0f},
    {"tremoloDepth", 0.0f},
    {"driftRate", 0.3f},
    {"driftDepth", 0.1f},
    {"pianoVolume", 0.9f},
    {"cs80Volume", 0.1f},
    {"noiseVolume", 1.0f / 3.0f},
    {"toneFilter", 0.0f},
    {"release", 0.01502504f},
    {"tuningSemi", 0.5f},
    {"reverbEnable", 0.0f},
    {"reverbSize", 0.5f},
    {"reverbMix", 0.0f},
    {"crushEnable", 0.0f},
    {"crushRate", 0.0f},
    {"distortAmount", 0.0f},
}};

struct FactorySound {
    const char *name;
    const char *info;
    ModwheelDestination wheel;
    std::map<std::string, float> changes; // keys whose value differs from the default
};

/// A name-based UUID text (version 5 layout): FNV-1a over two seeds gives the 128 bits.
std::string uuidFromName(const std::string &name)
{
    // Unsigned char matters: a signed one would sign-extend bytes above 0x7F and flip the hash's
    // upper bits. The multiplication wraps modulo 2^64, as FNV-1a expects.
    auto hash = [&](std::uint64_t h) {
        for (unsigned char c : name) {
            h = (h ^ c) * 0x100000001B3ULL;
        }
        return h;
    };
    UUID::Bytes bytes{};
    // The second seed is the first with its 32-bit halves swapped, so one name gives two different
    // halves.
    const std::uint64_t halves[] = {hash(0xCBF29CE484222325ULL), hash(0x84222325CBF29CE4ULL)};
    for (std::size_t i = 0; i < 16; ++i) {
        // Lowest byte first, whatever the machine's byte order: byte 0 is the low byte of the
        // first half, byte 9 is the second half shifted right by 8.
        bytes[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
    }
    // Version 5 in the high nibble, so 0xA7 becomes 0x57.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    // The variant bits 10 on top, so 0xF3 becomes 0xB3.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return UUID(bytes).uuidString();
}

} // namespace

PresetBank factoryBank()
{
    // Values are normalized, as the presets store them. Darken, bit crush: 0 is the open end.
    const FactorySound sounds[] = {
        {"Clean Grand",
         "The piano as it is: no effects, a short release.",
         ModwheelDestination::vibrato,
         {{"release", 0.05f}}},
        {"Bright Stage",
         "Open tone, more hammer and key noise, a touch of room.",
         ModwheelDestination::vibrato,
         {{"pianoVolume", 1.0f},
          {"cs80Volume", 0.0f},
          {"noiseVolume", 0.5f},
          {"reverbEnable", 1.0f},
          {"reverbSize", 0.3f},
          {"reverbMix", 0.15f}}},
        {"Soft Felt",
         "A dark, quiet piano with a longer release.",
         ModwheelDestination::vibrato,
         {{"toneFilter", 0.6f}, {"noiseVolume", 0.2f}, {"release", 0.12f}, {"volumeControl", 0.7f}}},
        {"Lo-Fi Cassette",
         "Crushed, darkened and drifting like a worn tape.",
         ModwheelDestination::vibrato,
         {{"crushEnable", 1.0f},
          {"crushRate", 0.55f},
          {"toneFilter", 0.35f},
          {"driftRate", 0.45f},
          {"driftDepth", 0.5f},
          {"noiseVolume", 0.6f}}},
        {"Tremolo Keys",
         "A steady amplitude tremolo over piano and pad.",
         ModwheelDestination::tremolo,
         {{"tremoloDepth", 0.6f}, {"tremoloRate", 0.5f}, {"cs80Volume", 0.3f}}},
        {"Roomy Hall",
         "A large reverb with a long release.",
         ModwheelDestination::vibrato,
         {{"reverbEnable", 1.0f}, {"reverbSize", 0.75f}, {"reverbMix", 0.45f}, {"release", 0.2f}}},
        {"Pad Blend",
         "The pad layer up front, the piano behind it.",
         ModwheelDestination::vibrato,
         {{"cs80Volume", 0.75f},
          {"pianoVolume", 0.55f},
          {"release", 0.3f},
          {"reverbEnable", 1.0f},
          {"reverbMix", 0.3f}}},
        {"Driven",
         "Distortion with the top rolled off.",
         ModwheelDestination::vibrato,
         {{"distortAmount", 0.55f}, {"toneFilter", 0.3f}, {"volumeControl", 0.65f}}},
        {"Old Radio",
         "Narrow, crushed and slightly detuned.",
         ModwheelDestination::vibrato,
         {{"crushEnable", 1.0f},
          {"crushRate", 0.8f},
          {"toneFilter", 0.5f},
          {"distortAmount", 0.3f},
          {"tuningSemi", 0.45f}}},
    };

    PresetBank bank;
    // The "bank:" and "preset:" prefixes keep a bank and a preset of the same name from sharing an
    // identifier.
    bank.uuid = *UUID::fromString(uuidFromName("bank:Factory"));
    bank.name = "Factory";
    bank.midiBankChangeNumber = 0;
    bank.canDelete = false;
    std::int64_t position = 0;
    for (const auto &sound : sounds) {
        TessalyPianoPreset preset(sound.name);
        // Renaming a sound gives it a new uid; changing its values or its place in the list
        // doesn't.
        preset.uid = uuidFromName(std::string("preset:") + sound.name);
        preset.originalUid = preset.uid;
        preset.position = position;
        // Counted from 0 in list order, so inserting a sound anywhere but at the end shifts the
        // program numbers of those after it.
        preset.programChangeNumber = position;
        preset.infoText = sound.info;
        preset.modWheelDestination = sound.wheel;
        preset.version = TessalyPianoAssetBundle::version;
        for (const auto &control : controls) {
            const auto change = sound.changes.find(control.key);
            // For "Clean Grand", release takes its change, 0.05, while pianoVolume has none and
            // stays at 0.9.
            const float value = change == sound.changes.end() ? control.defaultValue : change->second;
            preset.parameterValues.emplace_back(std::string("tessalyPiano") + control.key, value);
        }
        // The loop above looks up only keys from the table, so a misspelt change would otherwise
        // be dropped silently and the default used.
        for (const auto &[key, value] : sound.changes) {
            if (std::none_of(controls.begin(), controls.end(),
                             [&](const Control &c) { return key == c.key; })) {
                throw std::logic_error("factory preset " + std::string(sound.name) +
                                       " sets an unknown control " + key);
            }
        }
        bank.presets.push_back(std::move(preset));
        ++position;
    }
    return bank;
}

void writeFactoryBank(const std::filesystem::path &bankFolder)
{
    // Built in full first, so a throw here leaves no bank file behind.
    const auto bank = factoryBank();
    const auto path = bankFolder / DiskManager::fileName(bank.name, DiskManager::bankSuffix);
    AssetFiles::writeText(path, PresetCoding::compactText(bank.toJSON()));
}
