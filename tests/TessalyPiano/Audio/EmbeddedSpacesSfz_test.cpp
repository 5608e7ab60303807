/*
 * Checks the reader of SFZ maps whose sample names may hold blanks, first as a parser from text to
 * a list of regions, then as a loader that hands those regions to a sampler. The loader tests
 * write a map and its samples into a scratch folder and read back what a recording sampler was
 * asked to load. Where decoding or the lookup of a note matters, a real sampler is loaded and its
 * DSP is asked instead. Every load first empties the sampler, so one sampler can serve several
 * loads within a test.
 */
#include "Platform/Foundation/Log.hpp"
#include "TessalyPiano/Audio/EmbeddedSpacesSfz.hpp"
#include "TessalyPiano/Audio/SXSampler+EmbeddedSpaces.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "tests/Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/TessalyPiano/Audio/AudioTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Region = EmbeddedSpacesSfzRegion;

// Builds an expected region. The default arguments are the values a map line has when it sets
// nothing: root 60, all keys, all velocities, no loop mode and loop points of 0, so a case spells
// out only what its map changes.
Region region(const std::string &sample, int root = 60, int low = 0, int high = 127, int lovel = 0,
              int hivel = 127, std::string mode = {}, float loopStart = 0, float loopEnd = 0)
{
    Region r;
    r.rootNote = root;
    r.lowestNote = low;
    r.highestNote = high;
    r.lowestVelocity = lovel;
    r.highestVelocity = hivel;
    r.loopMode = std::move(mode);
    r.loopStart = loopStart;
    r.loopEnd = loopEnd;
    r.sample = sample;
    return r;
}

TEST(EmbeddedSpacesSfz, MapsParse)
{
    // Each case is a whole map and the regions it must give, in map order. A region comes from its
    // sample=, not from <region>, so maps without a header load too. key= sets the root and both
    // key limits at once: key=64 gives 64, 64, 64. After <global> the loop points are back at 0
    // and only the loop mode survives.
    struct Case {
        const char *what;
        const char *map;
        // Names are compared exactly. In "sample=a b.wav sample=c.wav" the name runs right up to
        // the second sample=, so it keeps its trailing blank, and c.wav gives no region of its
        // own.
        std::vector<Region> expected;
    } cases[] = {
        {"blanks stay in the name",
         "<region> key=64 sample=Grand Piano C4.wav\n",
         {region("Grand Piano C4.wav", 64, 64, 64)}},
        {"backslashes become slashes", "sample=..\\x.wav", {region("../x.wav")}},
        {"a second sample= ends the name", "sample=a b.wav sample=c.wav", {region("a b.wav ")}},
        {"keycenter, lokey and hikey",
         "pitch_keycenter=60 lokey=58 hikey=62 sample=x.wav",
         {region("x.wav", 60, 58, 62)}},
        {"values carry over to the next line",
         "lovel=64 hivel=127 lokey=10 sample=loud.wav\nsample=also loud.wav\n",
         {region("loud.wav", 60, 10, 127, 64), region("also loud.wav", 60, 10, 127, 64)}},
        {"<global> restores the defaults but keeps the loop mode",
         "key=40 lovel=3 hivel=9 loop_mode=loop_continuous loop_start=10 loop_end=200.5 sample=a.wav\n"
         "<global>\nsample=b.wav",
         {region("a.wav", 40, 40, 40, 3, 9, "loop_continuous", 10, 200.5f),
          region("b.wav", 60, 0, 127, 0, 127, "loop_continuous")}},
        {"comments and empty lines change nothing",
         "// key=10 sample=no.wav\n\n   \r\n\tkey=+12 sample=yes.wav\r\n",
         {region("yes.wav", 12, 12, 12)}},
        {"runs of blanks and tabs", "key=50  \t lovel=-1   sample=t.wav", {region("t.wav", 50, 50, 50, -1)}},
        {"a value runs to the next =", "hikey=70=80 sample=x.wav", {region("x.wav", 60, 0, 70)}},
        {"malformed values are ignored",
         "lokey hikey=abc key=3.5 loop_start=x1 lovel=12junk sample=m.wav",
         {region("m.wav")}},
        {"unknown opcodes and headers are ignored",
         "<group> <region> amp_veltrack=0 tune=5 sample=u.wav",
         {region("u.wav")}},
        {"a line without a sample loads nothing", "key=30\n", {}},
        {"an empty map", "", {}},
    };
    // The cases also fix how numbers are read. A sign is accepted, and lovel=-1 is kept as -1
    // rather than raised to 0. A whole-number value must be a number to its end: lovel=12junk
    // leaves 0 instead of giving 12, and key=3.5 leaves the key range alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseEmbeddedSpacesSfz(c.map), c.expected);
    }
}

// The mode string alone decides, with nothing else set on the region. No mode and an unknown mode
// both count as not looping.
TEST(EmbeddedSpacesSfz, OnlyTheLoopingModesLoop)
{
    const struct {
        const char *mode;
        bool loops;
    } cases[] = {{"", false},
                 {"no_loop", false},
                 {"one_shot", false},
                 {"loop_continuous", true},
                 {"loop_sustain", true},
                 {"whatever", false}};
    for (const auto &c : cases) {
        Region r;
        r.loopMode = c.mode;
        EXPECT_EQ(r.isLooping(), c.loops) << c.mode;
    }
}

// The rule is 440 * 2^((root - 69) / 12). Note 60 lies nine semitones below 69, so 440 * 2^(-0.75)
// = 261.6256, and note 21 lies four octaves below, so 440 / 16 = 27.5.
TEST(EmbeddedSpacesSfz, RootFrequencyIsEqualTempered)
{
    EXPECT_NEAR(region("x", 60).rootFrequency(), 261.6256, 1e-3);
    EXPECT_FLOAT_EQ(region("x", 69).rootFrequency(), 440.0f);
    EXPECT_NEAR(region("x", 21).rootFrequency(), 27.5, 1e-4);
}

struct EmbeddedSpacesLoader : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    // Keeps the path, the descriptor and the compressed flag of each load, and counts unloads and
    // key map builds. It records a .wv that holds plain text, so such a test is about paths and
    // descriptors, not about sound.
    std::shared_ptr<pianotest::RecordingSampler> sampler = SXSampler::make<pianotest::RecordingSampler>();

    // Replaces map.sfz and loads it without giving any played notes, so that no region is left out
    // for not being played.
    void load(const std::string &map)
    {
        pianotest::writeText(scratch.path() / "map.sfz", map);
        loadSfzWithEmbeddedSpacesInSampleNames(*sampler, scratch.path().string(), "map.sfz");
    }
    // The name may lead into a subfolder, as sub/low.aif.wav does.
    void sample(const std::string &name)
    {
        pianotest::writeWav(scratch.path() / name, pianotest::sine(441, 100));
    }
};

// Five regions give four loads. The .flac name is passed over and the map goes on behind it,
// unlike a .wav that cannot be opened, which ends the map.
TEST_F(EmbeddedSpacesLoader, LoadsEachRegionPreferringTheCompressedCopy)
{
    sample("Grand Piano C4.wav");
    sample("Grand Piano D4.wav");
    pianotest::writeText(scratch.path() / "Grand Piano D4.wv", "stand-in"); // only its existence counts
    // Only the last extension counts. The .aif inside the name must not be taken for it, and as no
    // sub/low.aif.wv exists, the .wav itself is loaded.
    sample("sub/low.aif.wav");
    load(
        "pitch_keycenter=60 lokey=58 hikey=62 lovel=1 hivel=90 loop_mode=one_shot sample=Grand Piano C4.wav\n"
        "key=62 loop_mode=loop_continuous loop_start=4 loop_end=96 sample=Grand Piano D4.wav\n"
        "sample=direct.wv\n"
        "sample=ignored.flac\n"
        "sample=sub\\low.aif.wav\n");

    ASSERT_EQ(sampler->loads.size(), 4u);
    const auto &first = sampler->loads[0];
    EXPECT_FALSE(first.compressed);
    EXPECT_EQ(first.path, scratch.path() / "Grand Piano C4.wav");
    EXPECT_EQ(first.descriptor.noteNumber, 60);
    EXPECT_NEAR(first.descriptor.noteFrequency, 261.63, 0.01);
    EXPECT_EQ(first.descriptor.minimumNoteNumber, 58);
    EXPECT_EQ(first.descriptor.maximumNoteNumber, 62);
    EXPECT_EQ(first.descriptor.minimumVelocity, 1);
    EXPECT_EQ(first.descriptor.maximumVelocity, 90);
    EXPECT_FALSE(first.descriptor.isLooping) << "one_shot plays once";

    const auto &second = sampler->loads[1];
    // Both Grand Piano D4.wav and Grand Piano D4.wv exist. The map names the first, and the loader
    // swaps the extension and takes the second.
    EXPECT_TRUE(second.compressed);
    EXPECT_EQ(second.path, scratch.path() / "Grand Piano D4.wv");
    EXPECT_TRUE(second.descriptor.isLooping);
    EXPECT_EQ(second.descriptor.loopStartPoint, 4);
    EXPECT_EQ(second.descriptor.loopEndPoint, 96);
    EXPECT_EQ(second.descriptor.minimumVelocity, 1) << "carried over";

    // No direct.wv was written to the folder: a name that already ends in .wv goes to the sampler
    // as compressed without its file being looked for.
    EXPECT_TRUE(sampler->loads[2].compressed);
    EXPECT_EQ(sampler->loads[2].path, scratch.path() / "direct.wv");
    EXPECT_EQ(sampler->loads[3].path, scratch.path() / "sub/low.aif.wav");
    // Four loads but one build, as the key map is built once for the whole map.
    EXPECT_EQ(sampler->keyMapBuilds, 1);
}

// Given the played notes, only regions holding one of their keys are read: here each velocity
// layer of a range, as both layers are played.
TEST_F(EmbeddedSpacesLoader, GivenThePlayedKeysOnlyTheRegionsTheyReachLoad)
{
    for (const char *name : {"low soft.wav", "low loud.wav", "middle.wav", "high.wav", "top.wav"}) {
        sample(name);
    }
    // Values carry over from line to line, so the third line needs lovel=0 to undo the 64 of the
    // second. hivel stays at 127, and the last two lines then cover all velocities without saying
    // so.
    pianotest::writeText(scratch.path() / "map.sfz", "lokey=0 hikey=40 lovel=0 hivel=63 sample=low soft.wav\n"
                                                     "lovel=64 hivel=127 sample=low loud.wav\n"
                                                     "lokey=41 hikey=59 lovel=0 sample=middle.wav\n"
                                                     "lokey=60 hikey=62 sample=high.wav\n"
                                                     "lokey=63 hikey=127 sample=top.wav\n");
    // Velocity 10 falls into 0-63 and velocity 100 into 64-127, both on key 40. No key from 41 to
    // 62 is played, so middle.wav and high.wav must stay unread although their files exist.
    PlayedNotes notes;
    notes.add(40, 10); // the low range's top key, soft and loud
    notes.add(40, 100);
    notes.add(63, 64); // the top range's lowest key
    loadSfzWithEmbeddedSpacesInSampleNames(*sampler, scratch.path().string(), "map.sfz", &notes);
    std::vector<std::filesystem::path> loaded;
    for (const auto &load : sampler->loads) {
        loaded.push_back(load.path.filename());
    }
    EXPECT_EQ(loaded, (std::vector<std::filesystem::path>{"low soft.wav", "low loud.wav", "top.wav"}));
    EXPECT_EQ(sampler->keyMapBuilds, 1);

    // An empty set of notes differs from leaving the argument out: without the argument every
    // region loads, with an empty set none does. The old samples are still dropped and the key map
    // is still rebuilt.
    const PlayedNotes none;
    loadSfzWithEmbeddedSpacesInSampleNames(*sampler, scratch.path().string(), "map.sfz", &none);
    EXPECT_TRUE(sampler->loads.empty()) << "no note, no region";
    EXPECT_EQ(sampler->keyMapBuilds, 2);
}

// Only the regions the played velocities sound load, and every played note then finds in a
// real sampler the sample it finds after a whole load (or nothing, where it finds nothing).
TEST_F(EmbeddedSpacesLoader, GivenThePlayedNotesEachFindsTheSampleOfAWholeLoad)
{
    // Roots tell the samples apart. Keys 40-45 have a gap above velocity 100; 44-45 also have a
    // later full range behind the layers; 60 has a lone layer, which answers every velocity.
    const std::string map = "lokey=40 hikey=45 pitch_keycenter=40 lovel=0 hivel=40 sample=a soft.wav\n"
                            "pitch_keycenter=41 lovel=41 hivel=80 sample=a middle.wav\n"
                            "pitch_keycenter=42 lovel=81 hivel=100 sample=a loud.wav\n"
                            "lokey=44 hikey=50 pitch_keycenter=47 lovel=0 hivel=127 sample=behind.wav\n"
                            "lokey=60 hikey=60 pitch_keycenter=60 lovel=10 hivel=20 sample=lone.wav\n"
                            "lokey=61 hikey=62 pitch_keycenter=61 lovel=0 hivel=63 sample=b soft.wav\n"
                            "pitch_keycenter=62 lovel=64 hivel=127 sample=b loud.wav\n";
    for (const char *name :
         {"a soft.wav", "a middle.wav", "a loud.wav", "behind.wav", "lone.wav", "b soft.wav", "b loud.wav"}) {
        sample(name);
    }
    pianotest::writeText(scratch.path() / "map.sfz", map);
    const struct Case {
        const char *what;
        // Pairs of key and velocity. For 41/110 the whole map finds nothing, as the layers of key
        // 41 end at 100. Were only a soft.wav kept for that key, it would be a lone layer, answer
        // every velocity and sound where nothing should.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> notes;
        // File names in map order, not in the order of the notes. 45/110 lies above the layers and
        // needs behind.wav, 44/50 falls into 41-80, and yet a middle.wav comes first.
        std::vector<std::filesystem::path> loaded;
    } cases[] = {
        {"one layer of one range", {{40, 30}}, {"a soft.wav"}},
        {"two layers, both edges", {{40, 41}, {42, 100}, {43, 80}}, {"a middle.wav", "a loud.wav"}},
        {"a velocity in the gap keeps every region of its key",
         {{41, 110}},
         {"a soft.wav", "a middle.wav", "a loud.wav"}},
        {"... so that a lone layer left does not answer it", {{41, 110}, {41, 30}},
         {"a soft.wav", "a middle.wav", "a loud.wav"}},
        {"the range behind the layers fills their gap", {{45, 110}, {44, 50}}, {"a middle.wav", "behind.wav"}},
        {"a lone layer answers any velocity", {{60, 99}}, {"lone.wav"}},
        {"the loud layer of another range", {{62, 64}, {61, 127}}, {"b loud.wav"}},
        {"a key without regions", {{90, 64}}, {}},
    };
    // The reference: a real sampler loaded without played notes, whose answers the reduced
    // samplers below must match.
    auto whole = SXSampler::make();
    loadSfzWithEmbeddedSpacesInSampleNames(*whole, scratch.path().string(), "map.sfz");
    const auto &all = *static_cast<SXSamplerDSP *>(whole->internalAU->dsp());
    // All seven must be there before anything is compared. With an empty reference, two lookups
    // that both find nothing would pass for agreement.
    ASSERT_EQ(all.loadedSampleCount(), 7u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayedNotes notes;
        for (const auto &[key, velocity] : c.notes) {
            notes.add(key, velocity);
        }
        // The recording sampler is reused for every case. This works because the load empties it
        // first, so its list holds only this case's files.
        loadSfzWithEmbeddedSpacesInSampleNames(*sampler, scratch.path().string(), "map.sfz", &notes);
        std::vector<std::filesystem::path> loaded;
        for (const auto &load : sampler->loads) {
            loaded.push_back(load.path.filename());
        }
        EXPECT_EQ(loaded, c.loaded);

        // The recording sampler shows what was asked for. A fresh real one shows what a note finds
        // once only those files are loaded.
        auto some = SXSampler::make();
        loadSfzWithEmbeddedSpacesInSampleNames(*some, scratch.path().string(), "map.sfz", &notes);
        const auto &few = *static_cast<SXSamplerDSP *>(some->internalAU->dsp());
        EXPECT_EQ(few.loadedSampleCount(), c.loaded.size());
        for (const auto &[key, velocity] : c.notes) {
            const SonorixCore::SampleBuffer *expected = all.lookupSample(key, velocity);
            const SonorixCore::SampleBuffer *found = few.lookupSample(key, velocity);
            // Either both samplers find a sample or neither does. Being an ASSERT, it also keeps
            // found from being null where it is read below.
            ASSERT_EQ(found == nullptr, expected == nullptr) << int(key) << "/" << int(velocity);
            if (expected) {
                // The samplers hold separate buffers, so pointers cannot be compared. The note
                // number can, because the roots in the map all differ: 40, 41, 42, 47, 60, 61 and
                // 62.
                EXPECT_EQ(found->noteNumber, expected->noteNumber) << int(key) << "/" << int(velocity);
            }
        }
    }
}

// three.wav exists but stands behind the missing file. A single load therefore shows that the
// reader stopped there and did not just skip a line. The key map is still built for what had
// loaded.
TEST_F(EmbeddedSpacesLoader, AnUnopenableSampleEndsTheMapKeepingWhatLoaded)
{
    sample("one.wav");
    sample("three.wav");
    load("sample=one.wav\nsample=missing two.wav\nsample=three.wav\n");
    ASSERT_EQ(sampler->loads.size(), 1u);
    EXPECT_EQ(sampler->loads[0].path, scratch.path() / "one.wav");
    EXPECT_EQ(sampler->keyMapBuilds, 1);
}

// A sample that is there but cannot be decoded (not audio, or a header claiming frames the file
// does not hold) ends the map as a missing one: the error is logged, naming it, nothing is
// printed, and the regions before it stay.
TEST_F(EmbeddedSpacesLoader, AnUndecodableSampleEndsTheMapKeepingWhatLoaded)
{
    sample("one.wav");
    sample("three.wav");
    pianotest::writeText(scratch.path() / "map.sfz", "sample=one.wav\nsample=damaged two.wav\nsample=three.wav\n");
    for (const std::string &damage : {std::string("not a sample file"), samplertest::flacHeaderClaiming(8)}) {
        // The first four characters label the case without putting a whole binary header into the
        // message.
        SCOPED_TRACE(damage.substr(0, 4));
        pianotest::writeText(scratch.path() / "damaged two.wav", damage);
        // The failure has to come from decoding, so a real sampler is used here instead of the
        // recording one.
        const auto real = SXSampler::make();
        LogCapture log;
        // GoogleTest allows one stdout capture at a time. GetCapturedStdout ends this one, so it
        // must be reached before the next round starts another.
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(loadSfzWithEmbeddedSpacesInSampleNames(*real, scratch.path().string(), "map.sfz"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(static_cast<SXSamplerDSP *>(real->internalAU->dsp())->loadedSampleCount(), 1u);
        const auto messages = log.messages();
        // Exactly one message may name the damaged file. Messages about other things do not count.
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string &m) { return m.find("damaged two.wav") != std::string::npos; }),
                  1)
            << testing::PrintToString(messages);
    }
}

// old.wav is loaded first, so that an emptied sampler can be told from one that never held
// anything.
TEST_F(EmbeddedSpacesLoader, UnreadableOrEmptyMapsLeaveTheSamplerEmpty)
{
    sample("old.wav");
    load("sample=old.wav");
    ASSERT_EQ(sampler->loads.size(), 1u);

    const struct {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"empty map", [&] { load(""); }},
        {"missing map",
         [&] { loadSfzWithEmbeddedSpacesInSampleNames(*sampler, scratch.path().string(), "none.sfz"); }},
        {"not ASCII", [&] { load("sample=caf\xc3\xa9.wav"); }},
        {"no folder", [&] { loadSfzWithEmbeddedSpacesInSampleNames(*sampler, "", "map.sfz"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both counters run on through all the cases, so each case is judged by the difference it
        // makes. Even a map that cannot be read or is refused must cause one unload and one build,
        // which leaves no keys of the former map behind.
        const int unloads = sampler->unloads;
        const int builds = sampler->keyMapBuilds;
        c.run();
        EXPECT_EQ(sampler->unloads, unloads + 1);
        EXPECT_TRUE(sampler->loads.empty());
        EXPECT_EQ(sampler->keyMapBuilds, builds + 1);
    }
}

} // namespace
