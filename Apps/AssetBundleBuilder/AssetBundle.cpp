#include "Apps/AssetBundleBuilder/AssetBundle.hpp"

#include "Apps/AssetBundleBuilder/FactoryBank.hpp"
#include "Apps/AssetBundleBuilder/RecordedPiano.hpp"
#include "Apps/AssetBundleBuilder/SampleFiles.hpp"
#include "Apps/AssetBundleBuilder/SampleMap.hpp"
#include "Apps/AssetBundleBuilder/Synthesis.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace AssetBundle {

namespace {

using namespace AssetSynthesis;
using namespace SampleMap;
namespace fs = std::filesystem;

// The noise layer loops its recordings over this many frames.
constexpr std::int64_t noiseLoopLength = 79380;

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
        const auto [lowKey, highKey] = keyRange(root);
        for (const auto &velocity : layer.velocities) {
            pending.push_back(std::async(std::launch::async, [=, &folder, &layer] {
                Region region{
                    lowKey,        highKey,
                    root,          velocity.low,
                    velocity.high, layer.root + " " + noteName(root) + " " + velocity.word + ".wav"};
                const Sound sound = velocity.sound(root);
                region.loopStart = sound.loopStart;
                region.loopEnd = sound.loopEnd;
                AssetFiles::writeWav(sound, folder / region.sample);
                return region;
            }));
        }
    }
    std::vector<Region> regions;
    for (auto &region : pending) {
        regions.push_back(region.get());
    }
    AssetFiles::writeText(folder / (layer.root + ".sfz"), sfzText(layer.title, regions));
}

/// A copy of the file in the folder: a clone sharing its blocks where the file system has them,
/// else a plain copy. Never a link: what wrote through a bundle's sample would change the
/// sample cache and every other build's bundle.
void place(const fs::path &file, const fs::path &folder)
{
    const fs::path copy = folder / file.filename();
    const int from = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (from >= 0) {
        const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool cloned = to >= 0 && ::ioctl(to, FICLONE, from) == 0;
        if (to >= 0) {
            ::close(to);
        }
        ::close(from);
        if (cloned) {
            return;
        }
    }
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
}

void placeAll(const fs::path &from, const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) {
            place(entry.path(), folder);
        }
    }
}

std::string infoPlist(bool recorded)
{
    const std::pair<const char *, std::string> entries[] = {
        {TessalyPianoAssetBundle::pianoSamplesKey, recorded ? "recorded" : "synthesised"},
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

Piano build(const fs::path &bundleFolder, const std::optional<fs::path> &sampleCache)
{
    // A fresh folder each time, so nothing of an older build survives.
    fs::remove_all(bundleFolder);
    const auto samplerFolder = bundleFolder / "Sounds" / "Sampler Instruments";
    const auto noiseFolder = bundleFolder / "Sounds" / "tessaly";
    const auto bankFolder = bundleFolder / "PresetBanks";
    for (const auto &folder : {samplerFolder, noiseFolder, bankFolder}) {
        fs::create_directories(folder);
    }

    const auto recorded =
        sampleCache ? RecordedPiano::converted(*sampleCache, noiseLoopLength) : std::nullopt;
    if (recorded) {
        placeAll(recorded->samplerFolder, samplerFolder);
        placeAll(recorded->noiseFolder, noiseFolder);
        AssetFiles::writeText(bundleFolder / TessalyPianoAssetBundle::creditsFile, RecordedPiano::credits());
    } else {
        writeLayer(samplerFolder,
                   {"s700",
                    "s700: a struck-string piano, soft and hard strikes",
                    {{0, 79, "soft", [](int root) { return pianoTone(root, Strike::soft); }},
                     {80, 127, "hard", [](int root) { return pianoTone(root, Strike::hard); }}}});
        for (const auto &noise : actionNoises(noiseLoopLength)) {
            AssetFiles::writeWav(noise.sound, noiseFolder / (noise.name + ".wav"));
        }
    }
    writeLayer(samplerFolder, {"cs80", "cs80: a soft detuned pad", {{0, 127, "pad", padTone}}});
    writeFactoryBank(bankFolder);
    // Written last: a bundle with its information dictionary is a complete one.
    AssetFiles::writeText(bundleFolder / TessalyPianoAssetBundle::infoDictionaryFile,
                          infoPlist(recorded.has_value()));
    return recorded ? Piano::recorded : Piano::synthesised;
}

} // namespace AssetBundle
