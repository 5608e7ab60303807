/*
 * Loads short samples into an SXCoreSampler, builds one of its two key maps and checks which
 * SampleBuffer a note and velocity give back. The helpers describe a sample, hand it to the engine
 * and turn a key list into comparable root notes. Order matters throughout: loading a sample or
 * retuning a note leaves the key lists as they were until the next build. The later tests follow
 * the data itself: resolved start, end and loop points, planar layout, and fills that deliver
 * fewer frames than announced.
 */
#include "Sonorix/Engines/SXCoreSampler.hpp"

#include <gtest/gtest.h>
#include <vector>

using SonorixCore::KeyList;
using SonorixCore::SampleBuffer;
using SonorixCore::SXCoreSampler;

namespace {

/// Loads a silent mono sample.
void load(SXCoreSampler &engine, SXSampleDescriptor d, int frames = 100)
{
    // Silence is enough, because the tests that use this helper compare notes, velocities and list
    // sizes, not audio.
    std::vector<float> data(size_t(frames), 0.0f);
    SXSampleDataDescriptor dd{d, 44100.0f, false, 1, frames, data.data()};
    engine.loadSampleData(dd);
}

// The note range collapses to the root, so a full key map would give this sample to that one note.
SXSampleDescriptor rooted(int note, int minVelocity = -1, int maxVelocity = -1)
{
    SXSampleDescriptor d;
    d.noteNumber = note;
    // Each descriptor claims 440 Hz whatever its note. A map that measured distance by this field
    // would find roots 60 and 64 equally near, so the expected lists hold only if the distance
    // comes from the note number.
    d.noteFrequency = 440.0f;
    d.minimumNoteNumber = note;
    d.maximumNoteNumber = note;
    d.minimumVelocity = minVelocity;
    d.maximumVelocity = maxVelocity;
    return d;
}

// The low end doubles as the root: ranged(60, 64) has root 60 and covers five notes.
SXSampleDescriptor ranged(int low, int high, int minVelocity = -1, int maxVelocity = -1)
{
    SXSampleDescriptor d = rooted(low, minVelocity, maxVelocity);
    d.maximumNoteNumber = high;
    return d;
}

/// Root notes of a key list, in order.
std::vector<int> roots(const KeyList &list)
{
    std::vector<int> r;
    for (const SampleBuffer *b : list) {
        r.push_back(b->noteNumber);
    }
    return r;
}

} // namespace

// Each note is 440 × 2^((note − 69) / 12) Hz. Note 81 is twelve semitones up and doubles to 880;
// note 60 is nine down and gives about 261.63.
TEST(SampleStore, NoteFrequencyTableIsEqualTemperedFromA440)
{
    SXCoreSampler engine;
    const struct {
        unsigned note;
        float hertz;
    } cases[] = {{69, 440.0f}, {60, 261.62555f}, {81, 880.0f},
                 {57, 220.0f}, {0, 8.175799f},   {127, 12543.854f}};
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(engine.noteFrequency(c.note), c.hertz) << c.note;
    }
}

// Readiness says that a build has run, not that something can sound: with no samples both kinds of
// build set it, and each lookup still returns null.
TEST(SampleStore, EmptyStoreBuildsEmptyReadyMaps)
{
    for (bool simple : {true, false}) {
        SXCoreSampler engine;
        EXPECT_FALSE(engine.keyMapReady());
        simple ? engine.buildSimpleKeyMap() : engine.buildKeyMap();
        EXPECT_TRUE(engine.keyMapReady());
        for (unsigned note = 0; note < 128; ++note) {
            EXPECT_TRUE(engine.keyList(note).empty());
            EXPECT_EQ(engine.lookupSample(note, 64), nullptr);
        }
    }
}

// The simple map ignores the note ranges, so notes 0 and 127 get a sample although each descriptor
// covers a single note. Note 63 is about 311.13 Hz, 49.5 from root 60 and 18.5 from root 64, hence
// 64.
TEST(SampleStore, SimpleKeyMapPicksNearestRootInHertz)
{
    SXCoreSampler engine;
    load(engine, rooted(60));
    load(engine, rooted(64));
    engine.buildSimpleKeyMap();
    // Note 62 lies two semitones from both roots but nearer root 60 in hertz (32.04 against 35.96 Hz).
    const struct {
        unsigned note;
        std::vector<int> roots;
    } cases[] = {{0, {60}}, {60, {60}}, {61, {60}}, {62, {60}}, {63, {64}}, {64, {64}}, {127, {64}}};
    for (const auto &c : cases) {
        EXPECT_EQ(roots(engine.keyList(c.note)), c.roots) << c.note;
    }
}

// Samples with one root are equally near to each note, so neither may push the other out of the
// list; the choice between them is left to the lookup.
TEST(SampleStore, SimpleKeyMapListsEverySampleOfTheSameRootAndLookupDecidesByVelocity)
{
    SXCoreSampler engine;
    load(engine, rooted(60, 0, 63));
    load(engine, rooted(60, 64, 127));
    engine.buildSimpleKeyMap();
    // Asserted rather than expected, since the lookups below are dereferenced without a null
    // check.
    ASSERT_EQ(engine.keyList(50).size(), 2u);
    EXPECT_EQ(engine.lookupSample(50, 10)->maximumVelocity, 63);
    EXPECT_EQ(engine.lookupSample(50, 100)->minimumVelocity, 64);
}

TEST(SampleStore, FullKeyMapFollowsRangesAsFrequencies)
{
    SXCoreSampler engine;
    load(engine, ranged(60, 64));
    engine.buildKeyMap();
    for (unsigned note : {59u, 65u}) {
        EXPECT_TRUE(engine.keyList(note).empty()) << note;
    }
    for (unsigned note = 60; note <= 64; ++note) {
        EXPECT_EQ(engine.keyList(note).size(), 1u) << note;
    }
    // 329 Hz lies inside 261.63 … 329.63 Hz; the default 349.23 Hz did not.
    engine.setNoteFrequency(65, 329.0f);
    EXPECT_TRUE(engine.keyList(65).empty()) << "the map is not rebuilt by setNoteFrequency";
    engine.buildKeyMap();
    EXPECT_EQ(engine.keyList(65).size(), 1u);
    // Both notes lie outside the 128 entries and have to be ignored. Reading note 127 shows that
    // neither call was clamped onto the last entry.
    engine.setNoteFrequency(128, 1.0f);
    engine.setNoteFrequency(-1, 1.0f);
    EXPECT_FLOAT_EQ(engine.noteFrequency(127), 12543.854f);
}

// A list with one sample returns it at once. A longer list is searched for a velocity range that
// fits, in loading order, and only then for a sample that takes any velocity.
TEST(SampleStore, LookupByVelocity)
{
    SXCoreSampler engine;
    load(engine, ranged(60, 60, 0, 40)); // alone on note 60
    load(engine, ranged(61, 62, 0, 80)); // first loaded of the overlap
    load(engine, ranged(61, 62, 50, 127));
    load(engine, ranged(62, 62, -1, 0)); // any velocity, reached only by the walk
    engine.buildKeyMap();
    const struct {
        unsigned note, velocity;
        int expectedMaximumVelocity; // identifies the sample; 999 = none
    } cases[] = {
        {60, 100, 40},                             // a single sample is returned outside its range
        {61, 60, 80},                              // overlapping ranges: the first loaded wins
        {61, 100, 127}, {61, 0, 80}, {62, 128, 0}, // beyond both ranges: the any-velocity sample
        {63, 64, 999},                             // empty list
        {200, 64, 999},                            // beyond the notes
    };
    for (const auto &c : cases) {
        const SampleBuffer *b = engine.lookupSample(c.note, c.velocity);
        // The four samples have the distinct maxima 40, 80, 127 and 0, so this one field tells
        // which was found.
        EXPECT_EQ(b ? b->maximumVelocity : 999, c.expectedMaximumVelocity) << c.note << " " << c.velocity;
    }
}

TEST(SampleStore, LoadedAfterABuildSoundsOnlyAfterTheNextBuild)
{
    SXCoreSampler engine;
    load(engine, rooted(60));
    engine.buildSimpleKeyMap();
    load(engine, rooted(72));
    // Root 72 is already loaded and would be an exact match, but the list still dates from the
    // first build.
    EXPECT_EQ(roots(engine.keyList(72)), std::vector<int>{60});
    engine.buildSimpleKeyMap();
    EXPECT_EQ(roots(engine.keyList(72)), std::vector<int>{72});
    engine.unloadAllSamples();
    // Unloading resets the ready flag, the count and the lists together, so no key list goes on
    // pointing to an unloaded buffer.
    EXPECT_FALSE(engine.keyMapReady());
    EXPECT_EQ(engine.loadedSampleCount(), 0u);
    EXPECT_TRUE(engine.keyList(72).empty());
}

TEST(SampleStore, StartEndAndLoopPointsResolve)
{
    // An end of 0 or below becomes the last frame, 999 of 1000. A loop start up to 1 is a fraction
    // of the resolved end point, so 0.5 gives 499.5 for the whole sample but 400 when the end is
    // 800. The result is then raised to the start point if it lies below: −0.5 gives −499.5 and
    // ends up at 0.
    const struct {
        const char *name;
        bool looping;
        float loopStart, loopEnd, start, end;
        float expectedStart, expectedEnd, expectedLoopStart, expectedLoopEnd;
    } cases[] = {
        {"fraction of the last frame", true, 0.5f, 0, 0, 0, 0, 999, 499.5f, 999},
        {"loop end lowered to the end point", true, 0.5f, 0, 0, 800, 0, 800, 400, 800},
        {"1.0 means the end point", true, 1.0f, 0, 0, 0, 0, 999, 999, 999},
        {"above 1 is a frame", true, 1.5f, 900, 0, 0, 0, 999, 1.5f, 900},
        {"loop start raised to the start point", true, 10, 0, 100, 0, 100, 999, 100, 999},
        {"negative loop start is a fraction", true, -0.5f, 0, 0, 0, 0, 999, 0, 999},
        {"not looping keeps the whole sample", false, 0.3f, 500, 0, 0, 0, 999, 0, 999},
        {"negative start and end mean the whole sample", false, 0, 0, -5, -5, 0, 999, 0, 999},
    };
    for (const auto &c : cases) {
        SXCoreSampler engine;
        SXSampleDescriptor d = rooted(60);
        d.isLooping = c.looping;
        d.loopStartPoint = c.loopStart;
        d.loopEndPoint = c.loopEnd;
        d.startPoint = c.start;
        d.endPoint = c.end;
        std::vector<float> data(1000, 0.0f);
        SXSampleDataDescriptor dd{d, 44100.0f, false, 1, 1000, data.data()};
        engine.loadSampleData(dd);
        engine.buildSimpleKeyMap();
        const SampleBuffer *b = engine.lookupSample(60, 64);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->startPoint, c.expectedStart) << c.name;
        EXPECT_FLOAT_EQ(b->endPoint, c.expectedEnd) << c.name;
        EXPECT_FLOAT_EQ(b->loopStartPoint, c.expectedLoopStart) << c.name;
        EXPECT_FLOAT_EQ(b->loopEndPoint, c.expectedLoopEnd) << c.name;
        // The descriptor is filled in before the loop end is limited to the end point. With an end
        // of 800 the caller therefore sees 999 while the buffer's loop ends at 800.
        if (c.loopEnd == 0) {
            EXPECT_FLOAT_EQ(dd.sampleDescriptor.loopEndPoint, 999)
                << "the caller's descriptor takes the last frame";
        }
    }
}

// Planar means all frames of channel 0, then all of channel 1. Both inputs describe the same sound
// and must end up as the same six values.
TEST(SampleStore, DataIsStoredPlanar)
{
    const float interleaved[] = {1, -1, 2, -2, 3, -3};
    const float planar[] = {1, 2, 3, -1, -2, -3};
    for (bool isInterleaved : {true, false}) {
        SXCoreSampler engine;
        SXSampleDataDescriptor dd{rooted(60), 48000.0f, isInterleaved,
                                  2,          3,        isInterleaved ? interleaved : planar};
        engine.loadSampleData(dd);
        engine.buildSimpleKeyMap();
        const SampleBuffer *b = engine.lookupSample(60, 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->sampleRate, 48000.0f);
        EXPECT_EQ(b->channelCount, 2);
        EXPECT_EQ(b->sampleCount, 3);
        EXPECT_EQ(std::vector<float>(b->samples.get(), b->samples.get() + 6),
                  std::vector<float>(planar, planar + 6));
    }
}

TEST(SampleBuffer, InitSpansTheSampleAndSetDataStaysInside)
{
    SampleBuffer b;
    EXPECT_EQ(b.samples, nullptr);
    EXPECT_FALSE(b.isLooping);
    b.init(44100, 2, 4);
    EXPECT_EQ(b.endPoint, 3);
    EXPECT_EQ(b.loopEndPoint, 3);
    // Two channels of four frames give indices 0 to 7. Index 7 is channel 1, frame 3 (1 × 4 + 3),
    // which is read back below.
    b.setData(7, 0.25f);
    b.setData(8, 1.0f); // outside: ignored
    EXPECT_EQ(b.samples[7], 0.25f);
    EXPECT_EQ(b.frame(1, 3), 0.25f);
    // A frame past the end reads as silence.
    EXPECT_EQ(b.frame(1, 4), 0.0f);
    b.init(44100, 1, 0);
    EXPECT_EQ(b.endPoint, -1) << "a sample without frames ends before it begins";
}

// A decoder that delivers fewer frames than its header promised gives a sample of those frames,
// each channel whole and the loop end on the last of them.
TEST(SampleStore, AShortFillShortensTheSample)
{
    SXCoreSampler engine;
    SXSampleDescriptor d = rooted(60);
    d.isLooping = true;
    // The data pointer is null because the callback supplies the values. It writes planar even
    // though the interleaved flag is set, and the values are kept in that order.
    SXSampleDataDescriptor dd{d, 44100.0f, true, 2, 5, nullptr};
    engine.loadSampleValues(dd, [](float *planar) {
        const float written[] = {1, 2, 3, 0, 0, -1, -2, -3}; // channel 1 starts at frame 5
        std::copy(std::begin(written), std::end(written), planar);
        return 3;
    });
    engine.buildSimpleKeyMap();
    const SampleBuffer *b = engine.lookupSample(60, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sampleCount, 3);
    // Channel 1 was written from index 5 and has to move down to index 3, because its place
    // follows from the frame count, now 3 instead of 5.
    EXPECT_EQ(std::vector<float>(b->samples.get(), b->samples.get() + 6),
              (std::vector<float>{1, 2, 3, -1, -2, -3}));
    EXPECT_EQ(b->endPoint, 2);
    EXPECT_FLOAT_EQ(dd.sampleDescriptor.loopEndPoint, 2);
    EXPECT_EQ(b->loopEndPoint, 2);
}

// Values kept 16-bit read as v / 32768, and a short fill shortens them as it does floats.
TEST(SampleStore, SixteenBitValuesReadAsTheirFractionsAndShorten)
{
    SXCoreSampler engine;
    SXSampleDataDescriptor dd{rooted(60), 44100.0f, false, 2, 5, nullptr};
    engine.loadSampleValues16(dd, [](std::int16_t *planar) {
        const std::int16_t written[] = {16384, -32768, 32767, 0, 0, -1, 8192, 1}; // channel 1 at 5
        std::copy(std::begin(written), std::end(written), planar);
        return 3;
    });
    engine.buildSimpleKeyMap();
    const SampleBuffer *b = engine.lookupSample(60, 1);
    ASSERT_NE(b, nullptr);
    // A buffer filled this way has only the 16-bit array, so code reading the float array directly
    // would meet a null pointer; frame() serves both kinds.
    EXPECT_EQ(b->samples, nullptr);
    ASSERT_NE(b->samples16, nullptr);
    EXPECT_EQ(b->sampleCount, 3);
    const float expected[2][3] = {{0.5f, -1.0f, 32767.0f / 32768.0f},
                                  {-1.0f / 32768.0f, 0.25f, 1.0f / 32768.0f}};
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 3; ++i) {
            // Exact comparison is right here: a 16-bit integer divided by 32768, a power of two,
            // has an exact float value.
            EXPECT_EQ(b->frame(c, i), expected[c][i]) << "channel " << c << ", frame " << i;
        }
    }
    EXPECT_EQ(b->frame(0, 3), 0.0f) << "past the shortened end";
    EXPECT_EQ(b->endPoint, 2);
}
