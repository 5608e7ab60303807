/*
 * Builds the folders the storage tests work in, points the platform at them and provides the
 * helpers that make banks and read or write files. SetUp empties the folders, registers the asset
 * bundle again and starts gathering diagnostic lines; TearDown stops the gathering. A derived
 * fixture that overrides SetUp has to call this one first.
 */
#include "PresetStorageFixture.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"
#include "support/TestSupport.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace presettest {

const Places &places()
{
    // Declared before the places because their initialiser takes its path from it.
    static sxtest::ScratchFolder root;
    static const Places made = [] {
        // The container folder is named after the app group because the platform is handed only
        // its parent.
        Places p{root.path() / "groups" / FileConstants::appGroupIdentifier, root.path() / "local",
                 root.path() / "assets.bundle"};
        for (const auto &folder : {p.container, p.shareDirectory, p.assetBundle}) {
            fs::create_directories(folder);
        }
        // Takes the places as an argument: a call to places() from here would re-enter a static
        // that is still being initialised, which is undefined. This is also why the bundle is
        // registered in SetUp.
        configurePlatformPlaces(p);
        return p;
    }();
    return made;
}

// Binary mode keeps every byte, so texts can be compared exactly. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the caller reads it.
    std::ofstream(path, std::ios::binary) << text;
}

void writeFactoryBank(const std::string &fileName, const std::string &text)
{
    writeFile(places().assetBundle / "PresetBanks" / fileName, text);
}

TessalyPianoPreset preset(const std::string &name, std::int64_t position)
{
    TessalyPianoPreset p(name);
    p.position = position;
    p.parameterValues = {ParameterValuePair("tessalyPianovolumeControl", 0.5f)};
    return p;
}

PresetBank bank(const std::string &name, const std::vector<std::string> &presetNames,
                std::optional<std::uint8_t> number)
{
    PresetBank b;
    b.name = name;
    b.midiBankChangeNumber = number;
    for (std::size_t i = 0; i < presetNames.size(); ++i) {
        b.presets.push_back(preset(presetNames[i], static_cast<std::int64_t>(i)));
    }
    return b;
}

std::vector<std::string> names(const std::vector<TessalyPianoPreset> &presets)
{
    std::vector<std::string> result;
    for (const auto &p : presets) {
        result.push_back(p.name);
    }
    return result;
}

std::vector<std::string> names(const std::vector<PresetBank> &banks)
{
    std::vector<std::string> result;
    for (const auto &b : banks) {
        result.push_back(b.name);
    }
    return result;
}

// Clears what is inside but keeps the folder itself, since the platform goes on using its path.
static void empty(const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

void StorageTest::SetUp()
{
    const auto &p = places();
    empty(p.container);
    empty(p.shareDirectory);
    empty(p.assetBundle);
    // An earlier test may have taken the bundle away.
    setAssetBundlePresent(true);
    setDebugPrintSink([this](const std::string &line) { lines.push_back(line); });
}

void StorageTest::TearDown()
{
    // The sink holds a pointer to this fixture, which googletest destroys after the test; a line
    // printed later would reach a dead object.
    setDebugPrintSink({});
}

std::vector<std::string> StorageTest::bankFiles() const
{
    std::vector<std::string> files;
    // The recursive iterator throws if the folder does not exist, and a test may not have saved
    // anything yet.
    if (!fs::exists(bankFolder())) {
        return files;
    }
    for (const auto &entry : fs::recursive_directory_iterator(bankFolder())) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(bankFolder()).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace presettest

namespace presettest {

void configurePlatformPlaces(const Places &p)
{
    FileManager::defaultManager().setContainerRoot(p.container.parent_path());
    FileManager::defaultManager().setDocumentsDirectory(p.shareDirectory);
}

void setAssetBundlePresent(bool present)
{
    if (present) {
        Bundle::registerBundle(
            std::make_shared<Bundle>(FileConstants::assetBundleIdentifier, places().assetBundle));
    } else {
        Bundle::unregisterBundle(FileConstants::assetBundleIdentifier);
    }
}

} // namespace presettest
