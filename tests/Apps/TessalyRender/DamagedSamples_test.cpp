// A piano whose samples did not load is not rendered: the render is refused with a message that
// names the sample, be it garbage, another format, or cut short of what its header claims.

#include "Platform/Foundation/FileManager.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"
#include "TessalyRender.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace TessalyRender;

namespace {

namespace fs = std::filesystem;

// The built bundle's sampler folder, linked file by file, but for one sample that holds `damage`.
fs::path samplesWithOneDamaged(const fs::path &built, const fs::path &folder, const std::string &damaged,
                               const std::string &damage)
{
    const fs::path samples = folder / "Damaged Instruments";
    fs::create_directories(samples);
    for (const auto &entry : fs::directory_iterator(built)) {
        if (entry.path().filename() != damaged) {
            fs::create_symlink(entry.path(), samples / entry.path().filename());
        }
    }
    std::ofstream(samples / damaged, std::ios::binary) << damage;
    return samples;
}

TEST(TessalyRenderSamples, APianoWithADamagedSampleIsRefusedNamingIt)
{
    sxtest::ScratchFolder scratch;
    FileManager::defaultManager().setContainerRoot(scratch.path() / "containers");
    setDebugPrintSink([](const std::string &) {});
    registerPiano();
    const auto built = TessalyPianoAssetBundle::builtBundlePath();
    ASSERT_TRUE(built) << "the build writes the asset bundle";
    const auto samples = *built / "Sounds" / "Sampler Instruments";
    std::ifstream in(samples / "s700.sfz");
    const auto regions = parseEmbeddedSpacesSfz(std::string{std::istreambuf_iterator<char>(in), {}});
    ASSERT_GT(regions.size(), 2u);
    const std::string damaged = regions[1].sample;

    const auto installed = TessalyPiano_AudioUnit::dependencies();
    // The sample's own first 1,000 bytes: its header claims the whole sound. Cut inside its sound
    // chunk's header, it would load as a sample with no sound.
    std::ifstream whole(samples / damaged, std::ios::binary);
    std::string cut(1000, '\0');
    ASSERT_TRUE(whole.read(cut.data(), std::streamsize(cut.size())));
    const auto sound = cut.find("data");
    ASSERT_NE(sound, std::string::npos);
    // The sample's header alone, its data chunk claiming no sound: it would load, and sound, as
    // silence.
    std::string silent = cut.substr(0, sound + 8);
    silent.replace(sound + 4, 4, std::string(4, '\0'));
    const std::string damages[] = {"not a sample file", samplertest::flacHeaderClaiming(8), cut,
                                   cut.substr(0, sound + 7), silent};
    for (std::size_t i = 0; i < std::size(damages); ++i) {
        const std::string &damage = damages[i];
        SCOPED_TRACE(damage.size());
        const auto folder = samplesWithOneDamaged(samples, scratch.path() / std::to_string(i), damaged, damage);
        TessalyPiano_AudioUnit::setDependencies(
            {[] { return PresetsManager::shared(); },
             [folder](const std::shared_ptr<PresetsManager> &presets) -> std::shared_ptr<TessalyPianoSoundEngine> {
                 auto assets = TessalyPianoInstrument::Assets::fromAssetBundle();
                 assets.sampleFolder = folder.string();
                 return Conductor::make(presets, assets);
             }});
        Options options;
        options.sampleRate = 22050;
        try {
            makePiano(options);
            ADD_FAILURE() << "the piano was made";
        } catch (const RenderError &error) {
            EXPECT_NE(std::string(error.what()).find(damaged), std::string::npos) << error.what();
            if (damage == silent) {
                EXPECT_NE(std::string(error.what()).find(damaged + " couldn't be read: its header claims no sound."),
                          std::string::npos)
                    << error.what();
            }
        }
    }
    TessalyPiano_AudioUnit::setDependencies(installed);
    FileManager::defaultManager().resetLocations();
}

} // namespace
