#include "Apps/AssetBundleBuilder/AssetBundle.hpp"

#include "Apps/AssetBundleBuilder/FactoryBank.hpp"
#include "Apps/AssetBundleBuilder/SampleFiles.hpp"
#include "Apps/AssetBundleBuilder/Synthesis.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"

#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace AssetBundle {

namespace {

using namespace AssetSynthesis;
namespace fs = std::filesystem;

// Roots every three semitones from A0 to C8: A, C, E flat and G flat of each octave.
constexpr int lowestRoot = 21;
constexpr int highestRoot = 108;
constexpr int rootStep = 3;
// The noise layer loops its recordings over this many frames.
constexpr std::int64_t noiseLoopLength = 79380;

std::string noteName(int note)
{
    static const char *const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return names[note % 12] + std::to_string(note / 12 - 1);
}

void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

struct Region {
    int lowKey, highKey, root, lowVelocity, highVelocity;
    std::string sample;
    Sound sound;
};

/// One line per region, "sample=" last since the name runs to the end of the line.
std::string sfzText(const std::string &title, const std::vector<Region> &regions)
{
    std::string text =
        "// " + title + "\n// Written by tessaly-assets; every sample also has a WavPack copy.\n<global>\n";
    for (const auto &r : regions) {
        text += "<region> lokey=" + std::to_string(r.lowKey) + " hikey=" + std::to_string(r.highKey) +
                " pitch_keycenter=" + std::to_string(r.root) + " lovel=" + std::to_string(r.lowVelocity) +
                " hivel=" + std::to_string(r.highVelocity) +
                " loop_mode=loop_continuous loop_start=" + std::to_string(r.sound.loopStart) +
                " loop_end=" + std::to_string(r.sound.loopEnd) + " sample=" + r.sample + "\n";
    }
    return text;
}

struct Layer {
    std::string root;  // the layer's name, first word of its sample names
    std::string title; // the map's opening comment
    struct Velocity {
        int low, high;
        std::string word;
        std::function<Sound(int)> sound;
    };
    std::vector<Velocity> velocities;
};

void writeLayer(const fs::path &folder, const Layer &layer)
{
    // Every note is made on its own thread: the builder then takes seconds.
    std::vector<std::future<Region>> pending;
    for (int root = lowestRoot; root <= highestRoot; root += rootStep) {
        const int lowKey = root == lowestRoot ? 0 : root - 1;
        const int highKey = root + rootStep > highestRoot ? 127 : root + 1;
        for (const auto &velocity : layer.velocities) {
            pending.push_back(std::async(std::launch::async, [=, &folder, &layer] {
                Region region{lowKey,
                              highKey,
                              root,
                              velocity.low,
                              velocity.high,
                              layer.root + " " + noteName(root) + " " + velocity.word + ".wav",
                              velocity.sound(root)};
                AssetFiles::writeSample(region.sound, folder / region.sample);
                return region;
            }));
        }
    }
    std::vector<Region> regions;
    for (auto &region : pending) {
        regions.push_back(region.get());
    }
    writeText(folder / (layer.root + ".sfz"), sfzText(layer.title, regions));
}

std::string infoPlist()
{
    const std::pair<const char *, std::string> entries[] = {
        {"CFBundleIdentifier", TessalyPianoAssetBundle::identifier},
        {"CFBundleName", "TessalyPianoAssets"},
        {"CFBundlePackageType", "BNDL"},
        {"CFBundleShortVersionString", TessalyPianoAssetBundle::version},
        {"CFBundleVersion", TessalyPianoAssetBundle::version},
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto &[key, value] : entries) {
        text += "\t<key>" + std::string(key) + "</key>\n\t<string>" + value + "</string>\n";
    }
    return text + "</dict>\n</plist>\n";
}

} // namespace

void build(const fs::path &bundleFolder)
{
    // A fresh folder each time, so nothing of an older build survives.
    fs::remove_all(bundleFolder);
    const auto samplerFolder = bundleFolder / "Sounds" / "Sampler Instruments";
    const auto noiseFolder = bundleFolder / "Sounds" / "tessaly";
    const auto bankFolder = bundleFolder / "PresetBanks";
    for (const auto &folder : {samplerFolder, noiseFolder, bankFolder}) {
        fs::create_directories(folder);
    }

    writeLayer(samplerFolder, {"s700",
                               "s700: a struck-string piano, soft and hard strikes",
                               {{0, 79, "soft", [](int root) { return pianoTone(root, Strike::soft); }},
                                {80, 127, "hard", [](int root) { return pianoTone(root, Strike::hard); }}}});
    writeLayer(samplerFolder, {"cs80", "cs80: a soft detuned pad", {{0, 127, "pad", padTone}}});

    for (const auto &noise : actionNoises(noiseLoopLength)) {
        AssetFiles::writeWav(noise.sound, noiseFolder / (noise.name + ".wav"));
    }
    writeFactoryBank(bankFolder);
    // Written last: a bundle with its information dictionary is a complete one.
    writeText(bundleFolder / TessalyPianoAssetBundle::infoDictionaryFile, infoPlist());
}

} // namespace AssetBundle
