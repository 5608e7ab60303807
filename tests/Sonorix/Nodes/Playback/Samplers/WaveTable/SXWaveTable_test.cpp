// The wave-table player: the kernel's ranges, directions, loops and callbacks read from a
// ramp whose sample value is its frame number, and the node around it.

#include "Sonorix/Nodes/Playback/Samplers/WaveTable/SXWaveTable.hpp"

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Samplers/PlaybackTestSupport.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using Kernel = SXWaveTableDSPKernel;
using sxtest::CallCounter;
using sxtest::renderKernel;

/// Channel 0 of frame i holds i, channel 1 holds −i.
std::vector<float> planarRamp(uint32_t frames)
{
    // Planar layout: all of channel 0, then all of channel 1. With 100 frames, data[5] is 5 and
    // data[105] is −5.
    std::vector<float> data(2 * std::size_t(frames));
    for (uint32_t i = 0; i < frames; ++i) {
        data[i] = float(i);
        data[frames + i] = -float(i);
    }
    return data;
}

// Each test gets a new fixture, so the table is freshly loaded and both counters start at 0.
// Rendered values can be read as play positions. The settings are global, so they are reset before
// and after each test to keep one test from affecting the next.
struct WaveTableKernel : ::testing::Test {
    WaveTableKernel()
    {
        SXSettings::resetToDefaults();
        kernel->init(2, 44100.0);
        kernel->reset();
        // This size and the one given to loadAudioData count samples over both channels, 2 × 100 =
        // 200, not frames.
        kernel->setupAudioFileTable(2 * kFrames);
        const std::vector<float> data = planarRamp(kFrames);
        kernel->loadAudioData(data.data(), uint32_t(data.size()), 44100.0f, 2);
        kernel->callbacks.setCompletionHandler(completions.callback());
        kernel->callbacks.setLoopCallback(loops.callback());
    }
    ~WaveTableKernel() override { SXSettings::resetToDefaults(); }

    // The points are stored in the order given; a start above the end is how the tests ask for a
    // reversed range.
    void range(float start, float end)
    {
        kernel->region.startPoint = start;
        kernel->region.endPoint = end;
    }
    // Also switches looping on, and nothing in the fixture switches it off again, so it lasts for
    // the rest of the test.
    void loopRegion(float start, float end)
    {
        kernel->region.loop = true;
        kernel->region.loopStartPoint = start;
        kernel->region.loopEndPoint = end;
    }
    /// Channel 0 of the next frames.
    std::vector<float> play(uint32_t frames) { return renderKernel(*kernel, frames)[0]; }

    static constexpr uint32_t kFrames = 100;
    std::unique_ptr<Kernel> kernel = std::make_unique<Kernel>();
    CallCounter completions, loops;
};

// Pins how the one-shot points replace the normal ones. Forwards, each flag replaces its own
// point. Under a negative rate the range is entered at the end point: the end flag alone moves the
// finish from 10 to 30, the start flag alone changes nothing, and both together give 70 down to
// 30. Rate 0 gives 0 and 0 whatever the flags say.
TEST_F(WaveTableKernel, EffectiveStartAndEndByRateAndOneShotFlags)
{
    SXPlayRegion &r = kernel->region;
    range(10, 90);
    r.tempStartPoint = 30;
    r.tempEndPoint = 70;
    struct Case {
        double rate;
        bool tempStart, tempEnd;
        float start, end;
        bool reversed;
    };
    const Case cases[] = {
        {1, false, false, 10, 90, false}, {1, true, false, 30, 90, false},  {1, false, true, 10, 70, false},
        {1, true, true, 30, 70, false},   {-1, false, false, 90, 10, true}, {-1, true, false, 90, 10, true},
        {-1, false, true, 90, 30, true},  {-1, true, true, 70, 30, true},   {0, true, true, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.tempStart << " " << c.tempEnd);
        r.useTempStartPoint = c.tempStart;
        r.useTempEndPoint = c.tempEnd;
        const SXPlayRegion::Bounds b = r.bounds(c.rate);
        EXPECT_EQ(b.start, c.start);
        EXPECT_EQ(b.end, c.end);
        EXPECT_EQ(b.reversed, c.reversed);
    }
}

TEST_F(WaveTableKernel, ReversedRangesPlayDownwardsAndFinishOnceInSilence)
{
    // A negative rate over 10 … 20 plays from 20 down; the frame whose look-ahead passes 10
    // is already silent.
    range(10, 20);
    kernel->setRate(-1.0);
    kernel->start();
    std::vector<float> out = play(14);
    std::vector<float> expected(14, 0.0f);
    // Ten values sound, 20 to 11. At 11 the look-ahead is 10, which has not passed the end; at 10
    // it is 9, which has.
    for (int i = 0; i < 10; ++i) {
        expected[i] = float(20 - i);
    }
    EXPECT_EQ(out, expected);
    // Four of the 14 frames lie past the end, so a count of 1 also shows that the silent tail does
    // not complete again.
    EXPECT_EQ(completions(), 1);
    EXPECT_FALSE(kernel->isPlaying());

    // A positive rate over 20 … 10 also plays downwards; the look-ahead still adds the rate.
    range(20, 10);
    kernel->setRate(1.0);
    kernel->start();
    out = play(14);
    for (int i = 0; i < 14; ++i) {
        // Twelve values sound, 20 to 9, two more than above. At 9 the look-ahead is 9 + 1 = 10 and
        // has not passed the end; at 8 it is 9, and the play is over.
        expected[i] = i < 12 ? float(20 - i) : 0.0f;
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(completions(), 2);

    // Both together play forwards.
    range(20, 10);
    kernel->setRate(-1.0);
    kernel->start();
    EXPECT_EQ(play(3), (std::vector<float>{10, 11, 12}));
}

TEST_F(WaveTableKernel, LoopDirectionAndWrapFollowTheRegionAndTheRate)
{
    struct Case {
        const char *what;
        double rate;
        float loopStart, loopEnd;
        std::vector<float> cycle; // the loop phase from its first frame
    };
    // The loop point being approached is normally not heard: 5 to 8 gives 5, 6, 7, because 8 + 1
    // passes 8. In the reversed region the look-ahead still adds +1, so 5 and even 4 sound: 4 + 1
    // = 5 has not passed 5, while 3 + 1 = 4 has, and the position returns to 8.
    const Case cases[] = {
        {"forward region, forward rate", 1, 5, 8, {5, 6, 7, 5, 6, 7}},
        {"reversed region, forward rate", 1, 8, 5, {8, 7, 6, 5, 4, 8, 7}},
        {"forward region, reverse rate", -1, 3, 6, {6, 5, 4, 6, 5, 4}},
        {"equal points", 1, 4, 4, {4, 4, 4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        range(0, 10);
        loopRegion(c.loopStart, c.loopEnd);
        kernel->setRate(c.rate);
        kernel->start();
        // Ten frames in either direction, 0 to 9 forwards or 10 down to 1 backwards, so the next
        // frame rendered is the first of the loop phase.
        play(c.rate > 0 ? 10 : 10); // the main range, up to its last frame
        // The counter runs on through all the cases, so only the difference belongs to this one.
        const int before = loops();
        EXPECT_EQ(play(uint32_t(c.cycle.size())), c.cycle);
        EXPECT_TRUE(kernel->isPlaying());
        EXPECT_GE(loops() - before, 1);
        // The total also covers the stop() calls of the earlier cases, so stopping a loop by hand
        // does not complete it either.
        EXPECT_EQ(completions(), 0) << "a looping play never completes";
        kernel->stop();
    }
    // With equal points every frame of the loop phase wraps and calls back.
    range(0, 10);
    loopRegion(4, 4);
    kernel->setRate(1.0);
    kernel->start();
    // Ten frames of the main range and the first loop frame, which keeps the entry into the loop
    // out of the count below.
    play(11);
    const int before = loops();
    play(50);
    EXPECT_EQ(loops() - before, 50);
}

TEST_F(WaveTableKernel, RateFallingToZeroFinishesAndSlowMaterialAdvancesByItsRatio)
{
    range(0, 99);
    kernel->start();
    play(20);
    kernel->setRate(0.0);
    // The play ends instead of holding its current frame: the output is silent and the completion
    // fires although frame 99 was never reached.
    EXPECT_EQ(play(4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(completions(), 1);
    EXPECT_EQ(kernel->normalizedPosition(), 0.0) << "no division by zero at rate 0";

    const std::vector<float> data = planarRamp(kFrames);
    // Material at 22050 Hz in a 44100 Hz kernel advances 22050 / 44100 = 0.5 frames per output
    // frame. Output frame 3 therefore reads position 1.5, halfway between the ramp values 1 and 2,
    // and ten output frames end at 5.0.
    kernel->loadAudioData(data.data(), uint32_t(data.size()), 22050.0f, 2);
    kernel->setRate(1.0);
    kernel->start();
    const std::vector<float> out = play(10);
    EXPECT_EQ(kernel->position(), 5.0);
    EXPECT_EQ(out[3], 1.5f) << "read between frames 1 and 2";
    EXPECT_NEAR(kernel->normalizedPosition(), 5.0 / 99.0, 1e-6);
}

TEST_F(WaveTableKernel, NotesSetTheVolumeAndRestartAndNoteOffStopsWithoutCompletion)
{
    range(0, 99);
    kernel->start();
    play(30);
    AUMIDIEvent on{};
    on.length = 3;
    // In MIDI the high four bits 9 mean note-on and 8 note-off. The low four bits are the channel,
    // here 3, so the kernel has to respond on a channel other than 0.
    on.data[0] = 0x93;
    on.data[1] = 60;
    on.data[2] = 64;
    kernel->handleMIDIEvent(on);
    const sxtest::Frames out = renderKernel(*kernel, 3);
    const float v = 64.0f / 127.0f;
    // Velocity 64 scales the ramp by 64 / 127, about 0.504. The values start again from frame 0
    // although 30 frames had been played, which shows the restart.
    EXPECT_EQ(out[0], (std::vector<float>{0.0f, 1.0f * v, 2.0f * v}));
    // Negative zero compares equal to zero, so the sign of the first sample does not matter here.
    EXPECT_EQ(out[1], (std::vector<float>{-0.0f, -1.0f * v, -2.0f * v}));
    AUMIDIEvent off = on;
    off.data[0] = 0x83;
    kernel->handleMIDIEvent(off);
    EXPECT_FALSE(kernel->isPlaying());
    EXPECT_EQ(play(2), std::vector<float>(2, 0.0f));
    EXPECT_EQ(completions(), 0);
}

// The node: a scratch folder of files, the log captured.
struct WaveTableNode : ::testing::Test {
    WaveTableNode()
    {
        SXSettings::resetToDefaults();
        SXSettings::setEnableLogging(true);
    }
    ~WaveTableNode() override { SXSettings::resetToDefaults(); }

    // Each channel is a ramp raised by 1000 per channel, so frame 5 holds 5 in channel 0 and 1005
    // in channel 1. The result is opened for reading from the path that was just written.
    std::shared_ptr<SXAudioFile> file(const std::string &name, uint32_t frames, uint32_t channels = 2,
                                      double rate = 44100.0)
    {
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
        for (uint32_t c = 0; c < channels; ++c) {
            std::iota(data[c].begin(), data[c].end(), float(c * 1000));
        }
        const auto path = sxtest::writeAudioFile(scratch.path() / name, data, rate);
        return std::make_shared<SXAudioFile>(forReading, path);
    }
    // Matches any part of a message, so callers can leave out the variable text around the phrase
    // they look for.
    bool logged(const std::string &text) const
    {
        for (const auto &message : capture.messages()) {
            if (message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    sxtest::ScratchFolder scratch;
    LogCapture capture;
};

TEST_F(WaveTableNode, TakesItsEndPointFromTheFileAndLimitsPointsToItsSize)
{
    CallCounter loads;
    auto node = SXWaveTable::make(file("a.wav", 300), 0, 12, 1.0, 1.0, 0, {}, loads.callback());
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SXWaveTable");
    EXPECT_EQ(SXWaveTable::ComponentDescription.componentType, fourCharCode("aumu"));
    EXPECT_EQ(SXWaveTable::ComponentDescription.componentSubType, fourCharCode("smpl"));
    // The end point is the file's length, although the numbers 0 and 12 were passed to make.
    EXPECT_EQ(node->endPoint(), 300u);
    EXPECT_EQ(node->size(), 300u);
    EXPECT_EQ(node->internalAU->size(), 300);
    EXPECT_EQ(node->originalSampleRate(), 44100.0);
    EXPECT_EQ(loads(), 1);

    node->setStartPoint(1000);
    EXPECT_EQ(node->startPoint(), 1000u) << "stored as given";
    EXPECT_EQ(node->internalAU->startPoint(), 300.0f) << "sent limited";
    // Moves the unit to 7 without the node knowing. Had the node sent its repeated 1000 again, the
    // unit would read 300.
    node->internalAU->setStartPoint(7.0f);
    node->setStartPoint(1000);
    EXPECT_EQ(node->internalAU->startPoint(), 7.0f) << "an unchanged value sends nothing";
    // In 32 bits 5 + 4294967295 would wrap to 4. In 64 bits it is 4294967300, which is then
    // limited to the 300 frames of the file.
    node->play(uint32_t(5), uint32_t(UINT32_MAX));
    EXPECT_EQ(node->internalAU->tempEndPoint(), 300.0f) << "from + length in 64 bits";
}

// Three loads follow one another on the same node. The log is not cleared between them, so each
// check looks for a text of its own.
TEST_F(WaveTableNode, RefusedLoadsKeepTheOldMaterialAndALongerFileIsCut)
{
    auto node = SXWaveTable::make(file("a.wav", 200));
    ASSERT_EQ(node->internalAU->size(), 200);

    node->load(file("three.wav", 400, 3));
    EXPECT_TRUE(logged("SXWaveTable currently only supports mono or stereo samples"));
    EXPECT_EQ(node->size(), 200u);

    const AVAudioSettings settings = {{AVSampleRateKey, 44100.0}, {AVNumberOfChannelsKey, 1}};
    auto writing = std::make_shared<SXAudioFile>(forWriting, scratch.path() / "w.caf", settings);
    auto frames = AVAudioPCMBuffer::make(writing->processingFormat(), 10);
    frames->setFrameLength(10);
    writing->write(*frames); // still open for writing: reading it fails
    node->load(writing);
    EXPECT_TRUE(logged("Load audio file failed. Error was: "));
    EXPECT_EQ(node->size(), 200u);

    // The tables keep the first file's size: the rest of a longer file is cut.
    node->load(file("long.wav", 5000));
    EXPECT_TRUE(logged("the rest is cut"));
    EXPECT_EQ(node->internalAU->size(), 200);
    EXPECT_EQ(node->internalAU->kernel().tableSize(), 200u);
    auto &unit = *node->internalAU;
    unit.allocateRenderResources();
    // After the cut the two sizes differ: the unit holds 200 frames while the node counts 5000,
    // and start() passes on the node's figure.
    node->start();
    EXPECT_EQ(unit.startPoint(), 0.0f);
    EXPECT_EQ(unit.endPoint(), 5000.0f) << "the node's size is the new file's";
}

} // namespace
