/*
 * Checks a bank of two tone samplers and a noise sampler: how files are shared out over the keys,
 * at which frame the layers sound, and which key the noise follows. Notes reach the samplers at
 * once, but the list of held keys is kept by a tracker running apart, so a test has to wait for it
 * before reading that list. The last tests build a layer from the files of a registered bundle and
 * read the loads back from a recording sampler.
 */
#include "TessalyPiano/Audio/GeneratorBank.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/TessalyPiano/Audio/AudioTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <span>

namespace {

constexpr double rate = 44100;

// The ranges are 127 / count keys wide, rounded down, and the last one runs on to key 127. For
// three files 127 / 3 gives 42, so they get 42, 42 and 44 keys. For five it gives 25, so the last
// gets 28.
TEST(GeneratorBankKeys, EvenSplitOverTheKeyboard)
{
    using Ranges = std::vector<std::pair<uint8_t, uint8_t>>;
    EXPECT_EQ(GeneratorBank::keyRanges(0), Ranges{}) << "an empty folder leaves the layer empty";
    EXPECT_EQ(GeneratorBank::keyRanges(1), (Ranges{{0, 127}}));
    EXPECT_EQ(GeneratorBank::keyRanges(3), (Ranges{{0, 41}, {42, 83}, {84, 127}}));
    EXPECT_EQ(GeneratorBank::keyRanges(5), (Ranges{{0, 24}, {25, 49}, {50, 74}, {75, 99}, {100, 127}}));

    // The largest count with a key for each file: 127 / 127 is 1, and the last file takes both 126
    // and 127.
    const Ranges single = GeneratorBank::keyRanges(127);
    ASSERT_EQ(single.size(), 127u);
    for (std::size_t i = 0; i + 1 < single.size(); ++i) {
        EXPECT_EQ(single[i], std::make_pair(uint8_t(i), uint8_t(i)));
    }
    EXPECT_EQ(single.back(), std::make_pair(uint8_t(126), uint8_t(127)));
}

// From 128 files on, 127 / count rounds down to 0, so equal whole shares no longer work. The test
// does not fix the exact ranges, only their shape: they start at key 0, end at 127, never step
// back and leave no hole.
TEST(GeneratorBankKeys, MoreFilesThanKeysShareKeys)
{
    for (std::size_t count : {128u, 129u, 200u, 1000u}) {
        SCOPED_TRACE(count);
        const auto ranges = GeneratorBank::keyRanges(count);
        ASSERT_EQ(ranges.size(), count);
        EXPECT_EQ(ranges.front().first, 0);
        EXPECT_EQ(ranges.back().second, 127);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_LE(ranges[i].first, ranges[i].second);
            if (i > 0) {
                EXPECT_GE(ranges[i].first, ranges[i - 1].first);
                // The sum is an int, so 127 + 1 is 128 and does not wrap round to 0.
                EXPECT_LE(ranges[i].first, ranges[i - 1].second + 1) << "no key left uncovered";
            }
        }
    }
}

struct GeneratorBankFixture : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
};

struct BankSound : GeneratorBankFixture {
    // Each layer a tone of its own, so the output tells which layer sounds.
    static constexpr double firstHz = 441, secondHz = 1323, noiseHz = 2205;
    std::unique_ptr<GeneratorBank> bank = std::make_unique<GeneratorBank>();
    std::shared_ptr<SXMixer> out = SXMixer::make();

    // Loads a tone over the whole keyboard of each layer and joins the layers in one mixer, before
    // that mixer becomes the output and the engine starts.
    BankSound()
    {
        const struct {
            std::shared_ptr<SXSampler> sampler;
            double hz;
        } layers[] = {{bank->sampler1, firstHz}, {bank->sampler2, secondHz}, {bank->noiseSampler, noiseHz}};
        for (const auto &layer : layers) {
            const auto wav = scratch.path() / (std::to_string(int(layer.hz)) + ".wav");
            pianotest::writeWav(wav, pianotest::sine(layer.hz, 44100, 0.2f));
            pianotest::loadWholeKeyboard(*layer.sampler, wav);
            layer.sampler >> out;
        }
        SXManager::setOutput(out);
        startOffline(512);
    }
    // Returns the first channel alone, rendered in the 512-frame cycles the engine was started
    // with.
    std::vector<float> render(AVAudioFrameCount frames)
    {
        // No wait for the note tracker: the noise note must already be in the cycle.
        return sxtest::renderOutput(frames, 512)[0];
    }
    static double level(std::span<const float> s, double hz) { return sxtest::magnitudeAt(s, hz, rate); }
};

TEST_F(BankSound, NotesStartAtTheirFrameOnBothLayersAndTheNoise)
{
    // A buffer-length setting smaller than the host's cycle must not move the note.
    SXSettings::setBufferLength(SXSettings::BufferLength::samples256);
    // The last argument is the frame within the next cycle. 300 lies beyond the 256 of the setting
    // but inside the 512 of the cycle, so an offset cut down to the setting would sound too early
    // and break the silence check below.
    bank->play(60, 100, 0, 300);
    const auto cycle = render(512);
    EXPECT_LT(sxtest::peak(std::span(cycle).first(300)), 1e-6) << "nothing before the note's frame";
    const auto sounding = std::span(cycle).subspan(300);
    EXPECT_GT(sxtest::peak(sounding.first(8)), 1e-4) << "the note starts at its frame";
    const auto later = render(4410);
    EXPECT_GT(level(later, firstHz), 0.1);
    EXPECT_GT(level(later, secondHz), 0.1);
    EXPECT_GT(level(later, noiseHz), 0.1);
}

TEST_F(BankSound, NoiseSoundsFromTheFirstPressToTheLastRelease)
{
    bank->play(60, 100, 0, 0);
    bank->play(64, 100, 0, 0);
    render(2048);
    bank->stop(60, 0, 0);
    const auto oneHeld = render(4410);
    EXPECT_GT(level(std::span(oneHeld).subspan(2048), noiseHz), 0.1) << "one key still held";

    bank->stop(64, 0, 0);
    const auto released = render(4410);
    // The peak covers all three layers, so the tones must have faded as well within the 2048
    // frames skipped, about 46 ms.
    EXPECT_LT(sxtest::peak(std::span(released).subspan(2048)), 1e-4) << "the noise stops with the last key";
}

// The noise takes the first key of a phrase and keeps it until no key is held, even when that very
// key is let go earlier: after 60, 64 and the release of 60 it is still 60. Held keys form a set,
// so two presses of one key end with one release.
TEST_F(GeneratorBankFixture, HeldKeysDecideTheNoiseNote)
{
    struct Step {
        bool press;
        uint8_t note;
    };
    const struct {
        const char *what;
        std::vector<Step> steps;
        std::vector<uint8_t> held;
        std::optional<uint8_t> noise;
    } cases[] = {
        {"first key starts the noise", {{true, 60}, {true, 64}}, {60, 64}, 60},
        {"release of one of two", {{true, 60}, {true, 64}, {false, 60}}, {64}, 60},
        {"last release stops it", {{true, 60}, {true, 64}, {false, 60}, {false, 64}}, {}, std::nullopt},
        {"same key twice, released once", {{true, 60}, {true, 60}, {false, 60}}, {}, std::nullopt},
        {"release of a key not held", {{true, 60}, {false, 61}}, {60}, 60},
        {"a new phrase takes its own first key", {{true, 60}, {false, 60}, {true, 72}}, {72}, 72},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorBank bank;
        for (const Step &step : c.steps) {
            step.press ? bank.play(step.note, 90, 0, 0) : bank.stop(step.note, 0, 0);
        }
        // play and stop may return before the tracker has dealt with the note. Without this wait
        // the two reads below could see an earlier state.
        bank.waitForNoteTracking();
        EXPECT_EQ(bank.heldNotes(), c.held);
        EXPECT_EQ(bank.lastNoiseNote(), c.noise);
    }
}

// The tracker is woken only when it sleeps: a note given just as it falls asleep must still
// be handled (a lost wake would leave the wait below hanging).
TEST_F(GeneratorBankFixture, EveryNoteIsTrackedWhenTheTrackerSleepsBetweenThem)
{
    GeneratorBank bank;
    // Waiting after every third press and every second release repeats as a pattern of six rounds.
    // It mixes notes that meet an idle tracker with notes that follow each other closely.
    for (int round = 0; round < 3000; ++round) {
        const auto key = uint8_t(40 + round % 40);
        bank.play(key, 90, 0, 0);
        if (round % 3 == 0) {
            bank.waitForNoteTracking();
        }
        bank.stop(key, 0, 0);
        if (round % 2 == 0) {
            bank.waitForNoteTracking();
        }
    }
    // Every round released its own key, so 60 must be the only key held and must also start a new
    // phrase for the noise.
    bank.play(60, 90, 0, 0);
    bank.waitForNoteTracking();
    EXPECT_EQ(bank.heldNotes(), std::vector<uint8_t>{60});
    EXPECT_EQ(bank.lastNoiseNote(), std::optional<uint8_t>(60));
}

// The builder finds its files through a bundle identifier, not a path, so the scratch folder is
// registered as a bundle.
struct SamplerMapBuilder : GeneratorBankFixture {
    std::shared_ptr<pianotest::RecordingSampler> sampler = SXSampler::make<pianotest::RecordingSampler>();
    GeneratorBank bank;
    const std::string identifier = "test.noise.bundle";

    SamplerMapBuilder() { Bundle::registerBundle(std::make_shared<Bundle>(identifier, scratch.path())); }
    // The registration outlives the fixture unless it is taken back, and a later test would then
    // find a bundle pointing at an old scratch folder.
    ~SamplerMapBuilder() override { Bundle::unregisterBundle(identifier); }
    void build()
    {
        // After the extension come the looping flag, attack, decay, sustain and release, and last
        // the loop end, as the checks below read them back.
        bank.buildSamplerMap(*sampler, "Sounds/tessaly", identifier, "wav", true, 0.01, 0.02, 0.5, 0.3, 1000);
    }
};

TEST_F(SamplerMapBuilder, SortedFilesSpreadOverTheKeysAndBadOnesSkipped)
{
    const auto folder = scratch.path() / "Sounds/tessaly";
    for (const char *name : {"c.wav", "a.wav", "d.wav"}) {
        pianotest::writeWav(folder / name, pianotest::sine(441, 100));
    }
    // b.wav has the right extension, so it counts in the split although it cannot be opened: 127 /
    // 4 gives 31 keys each, and keys 31 to 61 stay silent. e.aif is not counted at all.
    pianotest::writeText(folder / "b.wav", "not audio");
    pianotest::writeText(folder / "e.aif", "other type");

    build();
    ASSERT_EQ(sampler->loads.size(), 3u);
    const struct {
        const char *name;
        int low, high;
    } expected[] = {{"a.wav", 0, 30}, {"c.wav", 62, 92}, {"d.wav", 93, 127}}; // b.wav left a gap
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const auto &load = sampler->loads[i];
        EXPECT_EQ(load.path, folder / expected[i].name);
        // The root is the lowest key of the range, so d.wav plays at its own pitch on key 93 and
        // higher on the keys above.
        EXPECT_EQ(load.descriptor.noteNumber, expected[i].low);
        EXPECT_EQ(load.descriptor.minimumNoteNumber, expected[i].low);
        EXPECT_EQ(load.descriptor.maximumNoteNumber, expected[i].high);
        EXPECT_EQ(load.descriptor.minimumVelocity, 0);
        EXPECT_EQ(load.descriptor.maximumVelocity, 127);
        EXPECT_TRUE(load.descriptor.isLooping);
        EXPECT_EQ(load.descriptor.loopEndPoint, 1000);
        EXPECT_NEAR(load.descriptor.noteFrequency, 440 * std::pow(2.0, (expected[i].low - 69) / 12.0), 1e-3);
    }
    EXPECT_EQ(sampler->keyMapBuilds, 1);
    EXPECT_DOUBLE_EQ(sampler->attackDuration(), 0.01);
    EXPECT_DOUBLE_EQ(sampler->decayDuration(), 0.02);
    EXPECT_DOUBLE_EQ(sampler->sustainLevel(), 0.5);
    EXPECT_DOUBLE_EQ(sampler->releaseDuration(), 0.3);
}

// Nothing is written here, so the folder does not even exist in the bundle. That counts as no
// files: the key map is built and the envelope set all the same.
TEST_F(SamplerMapBuilder, AnEmptyFolderLeavesTheLayerEmpty)
{
    build();
    EXPECT_TRUE(sampler->loads.empty());
    EXPECT_EQ(sampler->keyMapBuilds, 1);
    EXPECT_DOUBLE_EQ(sampler->releaseDuration(), 0.3);
}

TEST_F(SamplerMapBuilder, NoBundleUnloadsAndStops)
{
    // The call below passes 0.3, so reading 2 back shows that it returned before it reached the
    // envelope, though after the unload.
    sampler->setReleaseDuration(2);
    bank.buildSamplerMap(*sampler, "Sounds/tessaly", "no.such.bundle", "wav", true, 0, 0, 1, 0.3, 1000);
    EXPECT_EQ(sampler->unloads, 1);
    EXPECT_EQ(sampler->keyMapBuilds, 0);
    EXPECT_DOUBLE_EQ(sampler->releaseDuration(), 2) << "the envelope is left as it was";
}

} // namespace
