// SFZ maps and audio files written by the tests, loaded through the sampler node.

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include "SamplerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace samplertest;
using SonorixCore::SampleBuffer;

namespace {

// The cast is unchecked, so the node must have its unit and that unit's DSP object must really be
// an SXSamplerDSP.
SXSamplerDSP &kernelOf(const SXSampler &node)
{
    return *static_cast<SXSamplerDSP *>(node.internalAU->dsp());
}

/// A mono file of `frames` frames: its length tells which file a region loaded.
void writeMono(const std::filesystem::path &path, int frames)
{
    std::filesystem::create_directories(path.parent_path());
    writeAudioFile(path, {sine(441, frames, 44100)}, 44100);
}

// Each test writes audio files and a map into its own scratch folder, loads the map through the
// node, then reads the result back from the kernel and the captured log.
struct SFZ : sxtest::GraphFixture {
    SFZ() { SXSettings::setEnableLogging(true); }

    std::filesystem::path write(const std::string &text, const std::string &name = "map.sfz")
    {
        const auto path = folder.path() / name;
        // The stream is a temporary, so the file is closed before the path is returned and can be
        // loaded at once. Binary mode keeps the line endings exactly as the test wrote them.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const SampleBuffer *sample(unsigned note, unsigned velocity) const
    {
        return kernelOf(*node).lookupSample(note, velocity);
    }
    bool logged(const std::string &text) const
    {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }

    sxtest::ScratchFolder folder;
    std::shared_ptr<SXSampler> node = SXSampler::make();
    LogCapture log;
};

TEST_F(SFZ, LoadsRegionsWithTheirKeysVelocitiesLoopsAndSubFolders)
{
    writeMono(folder.path() / "soft.wav", 100);
    writeMono(folder.path() / "loud.aif", 200);
    writeMono(folder.path() / "sub" / "high notes.wav", 300);
    writeMono(folder.path() / "mid.wav", 400);
    // The text mixes CRLF and LF endings and adds a leading tab and trailing spaces. None of these
    // may end up in a file name, or the region's file would not be found.
    node->loadSFZ(
        write("// a comment line\r\n"
              "<group> lokey=0 hikey=59 pitch_keycenter=48\r\n"
              "<region> lovel=0 hivel=63 sample=soft.wav\r\n"
              "\t<region> lovel=64 loop_mode=loop_continuous loop_start=10 loop_end=90 sample=loud.aif  \r\n"
              "<group> key=72\r\n"
              "<region> sample=sub/high notes.wav\r\n"
              "<group> hikey=100\n"
              "<region> sample=mid.wav\n"));
    EXPECT_EQ(kernelOf(*node).loadedSampleCount(), 4u);

    // Velocity alone separates these two: 30 lies in 0-63 and 100 in 64-127. Note 50 is also
    // inside mid.wav's 0-100 range, so the result depends on which overlapping region the lookup
    // picks.
    const SampleBuffer *soft = sample(50, 30), *loud = sample(50, 100);
    ASSERT_TRUE(soft && loud);
    EXPECT_EQ(soft->sampleCount, 100);
    EXPECT_EQ(soft->noteNumber, 48);
    // Equal temperament from A4 at 440 Hz: 440 * 2^((48 - 69) / 12) is about 130.81.
    EXPECT_FLOAT_EQ(soft->noteFrequency, 130.81278f);
    EXPECT_EQ(soft->maximumNoteNumber, 59);
    EXPECT_EQ(soft->maximumVelocity, 63);
    EXPECT_FALSE(soft->isLooping);
    EXPECT_EQ(loud->sampleCount, 200);
    EXPECT_EQ(loud->minimumVelocity, 64);
    EXPECT_EQ(loud->maximumVelocity, 127) << "a region's values are its own";
    EXPECT_TRUE(loud->isLooping);
    EXPECT_EQ(loud->loopStartPoint, 10.0f);
    EXPECT_EQ(loud->loopEndPoint, 90.0f);

    const SampleBuffer *high = sample(72, 100);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->sampleCount, 300);
    EXPECT_EQ(high->noteNumber, 72);
    EXPECT_EQ(high->minimumNoteNumber, 72);
    EXPECT_EQ(high->maximumNoteNumber, 72);
    EXPECT_EQ(high->minimumVelocity, 0) << "the previous region's lowest velocity does not carry over";
    EXPECT_FALSE(high->isLooping) << "nor does its loop";

    const SampleBuffer *mid = sample(80, 10);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->sampleCount, 400);
    EXPECT_EQ(mid->noteNumber, 60) << "a new group starts from the defaults";
    EXPECT_EQ(mid->minimumNoteNumber, 0);
    EXPECT_EQ(mid->maximumNoteNumber, 100);
    EXPECT_TRUE(logged("load 48 130.81279 NN range 0-59 vel 0-63 soft.wav"));
    EXPECT_TRUE(logged("load 60 261.62558 NN range 0-100 vel 0-127 mid.wav"));
    EXPECT_TRUE(logged("load 72 523.25116 NN range 72-72 vel 0-127 sub/high notes.wav"));
}

TEST_F(SFZ, GlobalKeysApplyToEveryGroupUnderThem)
{
    writeMono(folder.path() / "a.wav", 100);
    writeMono(folder.path() / "b.wav", 200);
    // This overload takes the folder and the file name apart. write() runs while the arguments are
    // evaluated, so the map exists before loadSFZ starts.
    node->loadSFZ(folder.path().string(), write("<global> lokey=40 hikey=80 pitch_keycenter=50\n"
                                                "<region> sample=a.wav\n"
                                                "<group> hikey=45\n"
                                                "<region> sample=b.wav\n")
                                              .filename()
                                              .string());
    const SampleBuffer *a = sample(70, 10), *b = nullptr;
    // Note 42 is covered by both regions, 40-80 and 40-45, so the whole key list is searched for
    // the 200-frame file. b stays null if that file is absent.
    for (const SampleBuffer *entry : kernelOf(*node).keyList(42)) {
        b = entry->sampleCount == 200 ? entry : b;
    }
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sampleCount, 100);
    EXPECT_EQ(a->noteNumber, 50);
    EXPECT_EQ(b->sampleCount, 200);
    EXPECT_EQ(b->noteNumber, 50);
    // The low key 40 comes from the global line, while the group's own hikey=45 replaces the
    // global 80.
    EXPECT_EQ(b->minimumNoteNumber, 40);
    EXPECT_EQ(b->maximumNoteNumber, 45);
}

struct LoopModeCase {
    const char *name;
    const char *opcode;
    bool loops;
};

// SFZ already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class SFZLoopModes : public SFZ, public ::testing::WithParamInterface<LoopModeCase> {};

TEST_P(SFZLoopModes, OnlyLoopingModesLoop)
{
    writeMono(folder.path() / "tone.wav", 100);
    // An empty opcode leaves a region with no loop_mode, which covers the default.
    node->loadSFZ(write(std::string("<region> ") + GetParam().opcode + " sample=tone.wav\n"));
    ASSERT_TRUE(sample(60, 100));
    EXPECT_EQ(sample(60, 100)->isLooping, GetParam().loops);
}

// The generator's result becomes part of the test name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, SFZLoopModes,
                         ::testing::Values(LoopModeCase{"none", "", false},
                                           LoopModeCase{"noLoop", "loop_mode=no_loop", false},
                                           LoopModeCase{"oneShot", "loop_mode=one_shot", false},
                                           LoopModeCase{"continuous", "loop_mode=loop_continuous", true},
                                           LoopModeCase{"sustain", "loop_mode=loop_sustain", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SFZ, OpcodesOnTheWrongLineOrWithBadValuesChangeNothing)
{
    writeMono(folder.path() / "tone.wav", 100);
    // Key ranges are read from group lines and velocities from region lines, so lovel=50 and
    // key=30 have no effect here. The others fail on their values: c4 and x are not numbers, 300
    // is above 127, 1.5x has trailing text and key has no value.
    node->loadSFZ(write("<group> lovel=50 lokey=c4 hikey=300 key\n"
                        "<region> key=30 hivel=x loop_start=1.5x sample=tone.wav\n"));
    const SampleBuffer *tone = sample(60, 100);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->noteNumber, 60);
    EXPECT_EQ(tone->minimumNoteNumber, 0);
    EXPECT_EQ(tone->maximumNoteNumber, 127);
    EXPECT_EQ(tone->minimumVelocity, 0);
    EXPECT_EQ(tone->maximumVelocity, 127);
    EXPECT_TRUE(logged("SFZ opcode ignored: lokey=c4"));
    EXPECT_TRUE(logged("SFZ opcode ignored: hikey=300"));
    EXPECT_TRUE(logged("SFZ opcode ignored: loop_start=1.5x"));
}

TEST_F(SFZ, CompressedTwinIsPreferredAndOtherEndingsLoadNothing)
{
    writeMono(folder.path() / "tone.wav", 100);
    writeWavPack(folder.path() / "tone.wv", std::vector<std::int32_t>(50, 1000), 1, 16, 44100);
    writeMono(folder.path() / "LOUD.WAV", 100);
    // The sample name runs to the end of the line, which is what allows spaces in it. The last
    // region therefore asks for "tone.wav hivel=100", which has no known ending. LOUD.WAV is not
    // loaded either, as its ending is in capitals.
    node->loadSFZ(write("<group> key=60\n<region> sample=tone.wav\n"
                        "<group> key=70\n<region> sample=LOUD.WAV\n"
                        "<group> key=80\n<region> sample=tone.wav hivel=100\n"));
    EXPECT_EQ(kernelOf(*node).loadedSampleCount(), 1u);
    ASSERT_TRUE(sample(60, 100));
    // 50 frames is the length of tone.wv; tone.wav has 100.
    EXPECT_EQ(sample(60, 100)->sampleCount, 50);
}

TEST_F(SFZ, UnreadableMapIsLoggedAndLeavesAnEmptyKeyMap)
{
    node->loadSFZ(folder.path() / "missing.sfz");
    EXPECT_TRUE(logged("Could not load SFZ: The file \u201cmissing.sfz\u201d couldn\u2019t be opened"));
    EXPECT_EQ(kernelOf(*node).loadedSampleCount(), 0u);
    EXPECT_TRUE(kernelOf(*node).keyMapReady());

    // The two escaped bytes lie above 0x7F, so the text cannot be read as ASCII.
    node->loadSFZ(write("<region> sample=caf\xC3\xA9.wav\n"));
    EXPECT_TRUE(logged("text encoding US-ASCII"));
}

TEST_F(SFZ, MissingSampleKeepsWhatLoadedAndStopsReading)
{
    writeMono(folder.path() / "a.wav", 100);
    writeMono(folder.path() / "c.wav", 300);
    std::ofstream(folder.path() / "broken.wav") << "not audio";
    // b.wav was never written. c.wav does exist, so a count of 1 shows that reading ended at the
    // missing file instead of skipping it.
    node->loadSFZ(write("<group> key=60\n<region> sample=a.wav\n"
                        "<group> key=62\n<region> sample=b.wav\n"
                        "<group> key=64\n<region> sample=c.wav\n"));
    EXPECT_TRUE(logged("Could not load SFZ: "));
    EXPECT_EQ(kernelOf(*node).loadedSampleCount(), 1u);
    EXPECT_TRUE(sample(60, 100));
    EXPECT_TRUE(kernelOf(*node).keyMapReady());

    // Without this, the message from the first load would satisfy the next check.
    log.clear();
    node->loadSFZ(write("<region> sample=broken.wav\n<region> sample=a.wav\n"));
    EXPECT_TRUE(logged("Could not load SFZ: "));
    // The a.wav kept by the first load is gone as well, and the one listed after the broken file
    // is never reached.
    EXPECT_EQ(kernelOf(*node).loadedSampleCount(), 0u);
}

TEST_F(SFZ, AfterAReloadTheSamplerPlays)
{
    writeMono(folder.path() / "tone.wav", 44100);
    node->internalAU->allocateRenderResources();
    node->loadSFZ(write("<region> loop_mode=loop_continuous sample=tone.wav\n"));
    node->play(60, 100, uint8_t(0), 0.0);
    StereoOutput out(1024);
    kernelOf(*node).setBuffer(&out.list);
    kernelOf(*node).process(1024, 0);
    EXPECT_GT(sxtest::rms(out.left), 0.05);
    node->internalAU->deallocateRenderResources();
}

TEST_F(SFZ, StereoFileLoadsAsTwoPlanarChannels)
{
    std::vector<float> left(1000), right(1000);
    for (int i = 0; i < 1000; ++i) {
        // The ramps differ in sign and slope, so swapped or interleaved channels would show: frame
        // 500 is 0.5 on the left and -0.25 on the right.
        left[std::size_t(i)] = float(i) / 1000.0f;
        right[std::size_t(i)] = -float(i) / 2000.0f;
    }
    const auto path = folder.path() / "stereo.wav";
    writeAudioFile(path, {left, right}, 48000);
    SXAudioFile file(forReading, path);
    node->loadSXAudioFile(wholeKeyboard(60, 261.6f, false), file);
    // Loading a single file does not build the key map as loadSFZ does, so the lookup needs this
    // call first.
    node->buildKeyMap();
    const SampleBuffer *loaded = sample(60, 100);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->channelCount, 2);
    EXPECT_EQ(loaded->sampleCount, 1000);
    EXPECT_EQ(loaded->sampleRate, 48000.0f);
    for (int i : {0, 1, 500, 999}) {
        EXPECT_EQ(loaded->frame(0, i), left[std::size_t(i)]) << i;
        EXPECT_EQ(loaded->frame(1, i), right[std::size_t(i)]) << i;
    }
}

} // namespace
