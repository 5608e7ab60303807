// The disk streamer node: which files it takes, the points it sends, its position in frames,
// and when a volume reaches the unit at once, through the parameter, or not at all.

#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Samplers/PlaybackTestSupport.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The settings are static and shared by the whole test program, so they go back to their defaults
// both before and after each test. Logging is switched on because the refusal of a file is checked
// through the message it logs.
struct DiskStreamerNode : ::testing::Test {
    DiskStreamerNode()
    {
        SXSettings::resetToDefaults();
        SXSettings::setEnableLogging(true);
    }
    ~DiskStreamerNode() override { SXSettings::resetToDefaults(); }

    // Each channel holds a constant 0.25, which is enough here: these tests look at sizes, points
    // and callbacks, not at the samples. With the default length, size and end point are expected
    // to be 44,100.
    std::shared_ptr<SXAudioFile> file(const std::string &name, uint32_t channels, uint32_t frames = 44100)
    {
        const auto path = sxtest::writeAudioFile(
            scratch.path() / name, std::vector<std::vector<float>>(channels, std::vector<float>(frames, 0.25f)));
        return std::make_shared<SXAudioFile>(forReading, path);
    }
    /// Start, end, loop start and loop end points as the unit holds them.
    static std::array<float, 4> points(const SXDiskStreamerAudioUnit &unit)
    {
        return {unit.startPoint(), unit.endPoint(), unit.loopStartPoint(), unit.loopEndPoint()};
    }
    // 7 is a value no test expects, so a point that start or play fails to send stays visible as a
    // 7.
    static void scramble(SXDiskStreamerAudioUnit &unit)
    {
        unit.setStartPoint(7);
        unit.setEndPoint(7);
        unit.setLoopStartPoint(7);
        unit.setLoopEndPoint(7);
    }

    sxtest::ScratchFolder scratch;
    sxtest::CallCounter loads, completions;
};

TEST_F(DiskStreamerNode, BeforeAFileItIsEmptyAndStartSendsZeroPoints)
{
    const auto node = SXDiskStreamer::make(0.3);
    ASSERT_TRUE(node->internalAU);
    EXPECT_FLOAT_EQ(node->internalAU->volume(), 0.3f) << "the initial volume is sent";
    ASSERT_TRUE(node->volumeParameter);
    EXPECT_EQ(node->size(), 0u);
    EXPECT_EQ(node->position(), 0.0);
    // With no file there is no rate to report, so the result has to test as false rather than hold
    // a made-up number.
    EXPECT_FALSE(node->originalSampleRate());
    scramble(*node->internalAU);
    node->start();
    // Zeros here mean that start wrote all four points even without a file: left alone, they would
    // still be 7.
    EXPECT_EQ(points(*node->internalAU), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(node->isStarted());
    node->stop();
    EXPECT_FALSE(node->isStarted());
}

TEST_F(DiskStreamerNode, TakesMonoAndStereoAndRefusesSixChannelsKeepingWhatItHad)
{
    // The second argument is the handler for the end of playback and the third the one for
    // loading; swapped, the load counts below would stay at 0.
    const auto node = SXDiskStreamer::make(1.0, completions.callback(), loads.callback());
    const auto stereo = file("stereo.wav", 2);
    node->load(stereo);
    // The count is read with no wait in between, so the handler must have run by the time load
    // returns.
    EXPECT_EQ(loads(), 1) << "the unit opened the file and called back";
    EXPECT_EQ(node->loadedFile(), stereo);
    EXPECT_EQ(node->size(), 44100u);
    EXPECT_EQ(node->originalSampleRate(), 44100.0);
    // The points are in frames, not interleaved samples: the stereo file holds 88,200 samples, yet
    // its end is 44,100.
    EXPECT_EQ(node->internalAU->endPoint(), 44100.0f) << "load sends the end and loop points";
    EXPECT_EQ(node->internalAU->loopEndPoint(), 44100.0f);

    LogCapture log;
    node->load(file("six.wav", 6, 100));
    // This has to be an ASSERT, as the next check reads the first message and would index an empty
    // list if nothing had been logged.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("SXDiskStreamer currently only supports mono or stereo samples"),
              std::string::npos);
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(node->loadedFile(), stereo);
    EXPECT_EQ(node->size(), 44100u);

    // A refusal must not block later loads. The count goes from 1 to 2, so the six-channel file
    // added nothing to it.
    node->load(file("mono.wav", 1, 2205));
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(node->size(), 2205u);
}

TEST_F(DiskStreamerNode, StartAndPlaySendTheFourPointsOfTheFile)
{
    const auto node = SXDiskStreamer::make();
    node->load(file("f.wav", 2));
    // The points are spoiled after the load because load sends the end points itself; what is seen
    // after start can then come from start alone.
    scramble(*node->internalAU);
    node->start();
    EXPECT_EQ(points(*node->internalAU), (std::array<float, 4>{0, 44100, 0, 44100}));
    EXPECT_TRUE(node->isStarted());

    node->stop();
    // Spoiled a second time, so that play has to send the points on its own and cannot pass on
    // what start left behind.
    scramble(*node->internalAU);
    node->play();
    EXPECT_EQ(points(*node->internalAU), (std::array<float, 4>{0, 44100, 0, 44100}));
    EXPECT_TRUE(node->isStarted());
}

TEST_F(DiskStreamerNode, PositionIsInFramesOfTheFile)
{
    const auto node = SXDiskStreamer::make();
    node->load(file("f.wav", 2));
    // The stereo file has 44,100 × 2 = 88,200 samples, so 22,050 / 88,200 = 0.25, and 0.25 ×
    // 44,100 frames gives position 11,025. Seek and position therefore use different units for any
    // file with more than one channel.
    node->seek(22050); // interleaved samples of the stereo file: a quarter of it
    EXPECT_DOUBLE_EQ(node->normalizedPosition(), 0.25);
    EXPECT_DOUBLE_EQ(node->position(), 11025.0);
    node->rewind();
    EXPECT_DOUBLE_EQ(node->position(), 0.0);
}

TEST_F(DiskStreamerNode, AVolumeGoesAtOnceBeforeAllocationThroughTheParameterAfterAndNotAtAllUnchanged)
{
    const auto node = SXDiskStreamer::make(1.0);
    auto &unit = *node->internalAU;
    node->setVolume(0.5);
    EXPECT_FLOAT_EQ(unit.volume(), 0.5f) << "set at once before render resources exist";
    // The unit is changed behind the node's back. The node still remembers 0.5, so setting 0.5
    // again counts as unchanged and the 0.1 survives; without this step a repeated send could not
    // be told from none.
    unit.setVolume(0.1f);
    node->setVolume(0.5);
    EXPECT_FLOAT_EQ(unit.volume(), 0.1f) << "an unchanged value sends nothing";

    node->load(file("f.wav", 1));
    node->start();
    // The first cycle is what brings the unit to its set-up state, and from then on a new volume
    // takes the other path. The assertion below makes sure that state is reached before the path
    // is tested.
    sxtest::renderCycle(unit, 64, 0);
    ASSERT_TRUE(unit.isSetUp());
    node->setVolume(0.8);
    EXPECT_FLOAT_EQ(unit.volume(), 0.1f) << "not at once: the parameter's change arrives with the next render";
    ASSERT_TRUE(unit.cache().waitUntilReadAhead());
    sxtest::renderCycle(unit, 64, 64);
    EXPECT_FLOAT_EQ(node->volumeParameter->value(), 0.8f) << "through the parameter once set up";
    // The node gives back the double it was handed, so an exact comparison with 0.8 holds; the
    // parameter stores a float and needs the tolerant one.
    EXPECT_EQ(node->volume(), 0.8);
}

TEST_F(DiskStreamerNode, RateLoopRampAndCallbacksReachTheUnit)
{
    const auto node = SXDiskStreamer::make();
    node->setRate(2);
    EXPECT_EQ(node->rate(), 2.0);
    node->setLoopEnabled(true);
    EXPECT_TRUE(node->internalAU->loop());
    // Looping goes off again because a looping file never reaches its completion, which the end of
    // this test counts.
    node->setLoopEnabled(false);
    node->setRampDuration(0.25);
    EXPECT_EQ(node->internalAU->rampDuration(), 0.25);

    sxtest::CallCounter replaced;
    // The handler has to be in place before load, since load is what calls it.
    node->setLoadCompletionHandler(replaced.callback());
    node->load(file("f.wav", 1, 441));
    EXPECT_EQ(replaced(), 1);

    node->setCompletionHandler(completions.callback());
    node->setRate(1);
    node->start();
    // Four cycles of 256 frames make 1,024, well over the 441 in the file. The bound turns a
    // completion that never comes into a failed check instead of an endless loop.
    for (int k = 0; k < 4 && completions() == 0; ++k) {
        // Outside offline rendering a late read is played as silence, so the reader gets to catch
        // up before each cycle.
        ASSERT_TRUE(node->internalAU->cache().waitUntilReadAhead());
        sxtest::renderCycle(*node->internalAU, 256, k * 256.0);
    }
    EXPECT_EQ(completions(), 1) << "the 441 frames played to their end";
}

// What a user meets: an engine rendering offline straight after the load and start, in
// calls of several sizes, gives the whole file sample for sample; the engine tells the unit
// which way it renders.
TEST_F(DiskStreamerNode, AnEngineRenderingOfflineGivesTheWholeFileSampleForSample)
{
    constexpr AVAudioFrameCount frames = 44100;
    const auto data = sxtest::stereoRamp(frames);
    const auto path = sxtest::writeAudioFile(scratch.path() / "ramp.wav", data);
    const AVAudioFormat format(44100.0, 2);
    // 44,100 is a multiple of 100 but not of 512 or 4,096, so the end of the file falls both on
    // the edge of a call and inside one.
    for (const AVAudioFrameCount call : {512u, 100u, 4096u}) {
        SCOPED_TRACE(call);
        const auto engine = AVAudioEngine::make();
        const auto node = SXDiskStreamer::make();
        engine->attach(node->avAudioUnitOrNode());
        engine->connect(node->avAudioUnitOrNode(), engine->outputNode(), format);
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, call);
        engine->start();
        EXPECT_TRUE(node->internalAU->renderingOffline());
        node->load(std::make_shared<SXAudioFile>(forReading, path));
        // Nothing waits for the reader between load and the first render; offline, the render
        // itself has to do the waiting.
        node->start();
        auto out = AVAudioPCMBuffer::make(format, call);
        std::vector<std::vector<float>> got(2);
        // Whole calls are collected, so the last one may run past the file: 87 calls of 512 give
        // 44,544 frames, and the resize below cuts the surplus 444.
        while (got[0].size() < frames) {
            ASSERT_EQ(engine->renderOffline(call, *out), AVAudioEngineManualRenderingStatus::success);
            for (std::uint32_t c = 0; c < 2; ++c) {
                got[c].insert(got[c].end(), out->floatChannelData()[c], out->floatChannelData()[c] + call);
            }
        }
        for (std::uint32_t c = 0; c < 2; ++c) {
            got[c].resize(frames);
            // The comparison is exact, without tolerance: at the default rate and volume the
            // samples must pass through the engine unchanged.
            EXPECT_EQ(got[c], data[c]) << "channel " << c;
        }
        // The mode is changed on a stopped engine. The node stays attached throughout, so this
        // shows that an already connected unit is told again when the mode changes.
        engine->stop();
        engine->disableManualRenderingMode();
        engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format, call);
        engine->start();
        EXPECT_FALSE(node->internalAU->renderingOffline()) << "in real time a late read stays silence";
        engine->stop();
    }
}

} // namespace
