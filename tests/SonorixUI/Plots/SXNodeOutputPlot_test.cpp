/*
 * Exercises the plots that draw what a node's tap delivers, using a tone node rendered offline so
 * the expected samples are known exactly. Frames travel from the render loop to the tap on bus 0,
 * through the tap block into the plot, and for the spectrum plot over the main queue as well.
 * Tests either drive that whole path or fetch the installed block and call it with a hand-made
 * buffer. A bus holds one tap, so much of the checking is about who owns it after a pause, a
 * resume, a change of node, a notification or destruction.
 */
#include "Sonorix/support/SXGraphFixture.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "SonorixUI/Plots/SXNodeFFTPlot.hpp"
#include "SonorixUI/Plots/SXNodeOutputPlot.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const CGRect plotFrame = CGRect::make(0, 0, 200, 80);

struct PlotTest : sxtest::GraphFixture {
    // Runs blocks still queued on the main queue while the base fixture is alive, since this body
    // finishes before the GraphFixture destructor starts.
    ~PlotTest() override { DispatchQueue::runMainUntilIdle(); }

    /// A tone node feeding the engine's output, rendered offline.
    std::shared_ptr<sxtest::ToneNode> runningTone()
    {
        auto tone = std::make_shared<sxtest::ToneNode>();
        // The output is set before the engine starts, and 512 matches the slice that render() asks
        // for.
        SXManager::setOutput(tone);
        startOffline(512);
        return tone;
    }
    // Renders in slices of 512, so a count that is no multiple is rounded up: 1536 takes three
    // passes, 1000 would take two. A failed assertion here returns from this helper but does not
    // stop the calling test.
    static void render(AVAudioFrameCount frames)
    {
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        for (AVAudioFrameCount done = 0; done < frames; done += 512) {
            ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
    }
    // Delivery has two stages and the order matters: the tap must have handed over its buffers
    // before the main queue is drained, or blocks queued by a late delivery would stay unrun.
    static void deliver(const SXNode &node)
    {
        ASSERT_TRUE(node.avAudioUnitOrNode()->waitForTapDeliveries());
        DispatchQueue::runMainUntilIdle();
    }
    /// A mono float buffer of `length` frames of `capacity`, sample i = first + i.
    static std::shared_ptr<AVAudioPCMBuffer> ramp(AVAudioFrameCount capacity, AVAudioFrameCount length, float first = 0)
    {
        auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(44100, 1), capacity);
        // Capacity and length are set apart so that a test can deliver fewer frames than the
        // buffer has room for.
        buffer->setFrameLength(length);
        for (AVAudioFrameCount i = 0; i < length; ++i) {
            buffer->floatChannelData()[0][i] = first + static_cast<float>(i);
        }
        return buffer;
    }
    // The result tests false when bus 0 has no tap, so it serves both as a check and as a way to
    // call the tap by hand.
    static AVAudioNodeTapBlock tapOf(const std::shared_ptr<SXNode> &node)
    {
        return node->avAudioUnitOrNode()->tapBlock(0);
    }
};

} // namespace

TEST_F(PlotTest, UpdatesCarryTheDeliveredFramesOfTheTappedNode)
{
    auto tone = runningTone();
    auto plot = SXNodeOutputPlot::make(tone, plotFrame, 1024);
    EXPECT_TRUE(plot->isConnected());
    EXPECT_EQ(plot->displayMode(), PlotDisplayMode::buffer);
    EXPECT_TRUE(plot->centerYAxis());
    render(2048);
    deliver(*tone);
    const auto samples = plot->samples();
    ASSERT_EQ(samples.size(), 1024u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The 2048 rendered frames make two deliveries of 1024 and the plot holds the later one,
        // so sample 0 is tone frame 1024 and sample 1023 is frame 2047.
        ASSERT_EQ(samples[i], sxtest::toneSample(1024 + static_cast<std::int64_t>(i), 0)) << i;
    }
    plot->writePNG("snapshots/kit/node-output-plot.png", 2);
}

TEST_F(PlotTest, PausingTwiceUntapsOnceAndANewNodeMovesTheTap)
{
    auto tone = runningTone();
    auto other = std::make_shared<sxtest::ToneNode>();
    // The second node has to be in the engine too: a node in no engine keeps its tap when a plot
    // lets go, and the last check of this test would then fail.
    engine()->attach(other->avAudioUnitOrNode());
    auto plot = SXNodeOutputPlot::make(tone, plotFrame, 1024);
    ASSERT_TRUE(tapOf(tone));
    EXPECT_NO_THROW(plot->resume()) << "connected: nothing installed twice";

    plot->pause();
    EXPECT_FALSE(tapOf(tone));
    EXPECT_TRUE(plot->isNotConnected());
    // A foreign tap now sits on the bus. Were the second pause to remove a tap again, it would
    // take this one.
    tone->avAudioUnitOrNode()->installTapOnBus(0, 256, std::nullopt, [](auto &&...) {});
    plot->pause();
    EXPECT_TRUE(tapOf(tone)) << "the second pause removes nothing";
    tone->avAudioUnitOrNode()->removeTapOnBus(0);

    plot->resume();
    ASSERT_TRUE(tapOf(tone));
    plot->setNode(other);
    EXPECT_FALSE(tapOf(tone)) << "the old node is untapped";
    EXPECT_TRUE(tapOf(other));
    EXPECT_EQ(plot->node(), other);

    plot.reset();
    EXPECT_FALSE(tapOf(other)) << "destruction untaps";
}

TEST_F(PlotTest, TheNotificationsReinstallTheTap)
{
    auto tone = runningTone();
    auto plot = SXNodeOutputPlot::make(tone, plotFrame, 1024);
    auto bare = SXNodeOutputPlot::make(nullptr, plotFrame, 1024);
    for (const char *name : {"IAAConnected", "IAADisconnected"}) {
        // A stand-in tap shows the plot took its own away before tapping again.
        plot->pause();
        tone->avAudioUnitOrNode()->installTapOnBus(0, 256, std::nullopt, [](auto &&...) {});
        // Sets the plot's state to connected while the bus holds the foreign tap, so the
        // notification finds a plot that believes it has a tap to remove.
        plot->setIsConnected(true);
        NotificationCenter::defaultCenter().post(name);
        EXPECT_TRUE(plot->isConnected()) << name;
        EXPECT_TRUE(bare->isConnected()) << name;
        render(1024);
        deliver(*tone);
        // The foreign block discards its buffers, so a full 1024 samples must come through a tap
        // of the plot's own.
        EXPECT_EQ(plot->samples().size(), 1024u) << name << ": the plot's own tap delivers again";
    }
}

TEST_F(PlotTest, ADecodedPlotTapsTheEngineOutput)
{
    auto tone = runningTone();
    // The coder carries just a frame, so the node has to come from the manager's current output.
    auto plot = UIView::decode<SXNodeOutputPlot>(NSCoder{plotFrame, {}});
    ASSERT_TRUE(plot->node());
    EXPECT_EQ(plot->node(), SXManager::output());
    EXPECT_TRUE(tapOf(plot->node()));
    plot->pause();
    EXPECT_FALSE(tapOf(SXManager::output()));

    auto rolling = SXRollingOutputPlot::make(plotFrame, 2048);
    EXPECT_EQ(rolling->displayMode(), PlotDisplayMode::rolling);
    EXPECT_EQ(rolling->bufferSize(), 2048u);
    EXPECT_TRUE(rolling->fill() && rolling->mirror());
    // Frees the output's bus before the loop below installs further taps on it.
    rolling.reset();
    // One at a time: a bus takes one tap.
    for (auto create : {&SXRollingOutputPlot::createView, &SXOutputWaveformPlot::createView}) {
        // The container dies at the end of each pass, which lets the next view tap the same
        // output.
        auto container = create(300, 60);
        EXPECT_EQ(container->frame(), CGRect::make(0, 0, 300, 60));
        ASSERT_EQ(container->subviews().size(), 1u);
        EXPECT_EQ(container->subviews()[0]->frame(), CGRect::make(0, 0, 300, 60));
        EXPECT_TRUE(tapOf(SXManager::output()));
    }
}

TEST_F(PlotTest, DeliveriesNeverReadPastTheBufferAndADeadPlotsAreLogged)
{
    auto detached = std::make_shared<sxtest::ToneNode>(); // in no engine: nothing removes its tap
    auto plot = SXNodeOutputPlot::make(detached, plotFrame, 1024);
    // This copy of the block is called directly below, which allows any buffer shape without an
    // engine and outlives the plot.
    auto block = tapOf(detached);
    ASSERT_TRUE(block);
    block(ramp(512, 512), AVAudioTime(0, 44100.0));
    // The samples are there without draining the main queue, unlike the spectrum plot's.
    EXPECT_EQ(plot->samples().size(), 512u) << "capacity 512 at buffer size 1024 hands on 512";
    // Length 1500 in a capacity of 2048: the plot keeps the tail, starting at frame 1500 - 1024 =
    // 476. With the ramp starting at 10 that gives 486 first and 1509 last.
    block(ramp(2048, 1500, 10), AVAudioTime(0, 44100.0));
    const auto last = plot->samples();
    ASSERT_EQ(last.size(), 1024u) << "the last 1024 of the 1500 delivered";
    EXPECT_EQ(last.front(), 10 + 476);
    EXPECT_EQ(last.back(), 10 + 1499);

    // The block is still held after the plot is gone, so the next call must notice the dead plot
    // and log it instead of using it.
    plot.reset();
    LogCapture log;
    SXSettings::setEnableLogging(true);
    block(ramp(512, 512), AVAudioTime(0, 44100.0));
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        return m.find("Unable to create strong reference to self") != std::string::npos;
    }));
    detached->avAudioUnitOrNode()->removeTapOnBus(0);
}

TEST_F(PlotTest, TheSpectrumOfEachBufferReachesThePlotOnTheMainQueue)
{
    auto tone = runningTone();
    auto plot = SXNodeFFTPlot::make(tone, plotFrame, 1024);
    const auto fft = plot->fft();
    ASSERT_TRUE(fft);
    EXPECT_EQ(fft->maximumBufferSize(), 1024u);
    EXPECT_EQ(fft->sampleRate(), static_cast<float>(SXSettings::sampleRate()));

    auto block = tapOf(tone);
    auto sine = AVAudioPCMBuffer::make(AVAudioFormat(44100, 1), 1024);
    sine->setFrameLength(1024);
    for (int i = 0; i < 1024; ++i) {
        sine->floatChannelData()[0][i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
    }
    block(sine, AVAudioTime(0, 44100.0));
    EXPECT_TRUE(plot->samples().empty()) << "only through the main queue";
    DispatchQueue::runMainUntilIdle();
    const auto magnitudes = plot->samples();
    ASSERT_EQ(magnitudes.size(), 512u);
    // A bin is 44100 / 1024, about 43.07 Hz wide, so 1000 Hz falls at 23.2 and peaks in bin 23. A
    // transform of 1024 real samples leaves 512 magnitudes.
    EXPECT_EQ(std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin(), 23);
    plot->writePNG("snapshots/kit/node-fft-plot.png", 2);

    NotificationCenter::defaultCenter().post("IAAConnected");
    EXPECT_EQ(plot->fft(), fft) << "kept across a reconnect";
    render(2048);
    deliver(*tone);
    EXPECT_EQ(plot->samples().size(), 512u);

    auto bare = SXNodeFFTPlot::make(nullptr, plotFrame, 1024);
    const auto bareFFT = bare->fft();
    EXPECT_TRUE(bareFFT) << "made without a node";
    // Giving the plot its first node must keep the transform it was made with.
    bare->setNode(std::make_shared<sxtest::ToneNode>());
    EXPECT_EQ(bare->fft(), bareFFT);
}

// Pausing hands on the part of a buffer the tap held, too short for the plot's spectrum: the
// spectrum of the last whole buffer stays.
TEST_F(PlotTest, APausedSpectrumKeepsTheLastWholeBuffers)
{
    auto tone = runningTone();
    auto plot = SXNodeFFTPlot::make(tone, plotFrame, 1024);
    // 1536 frames are one whole buffer of 1024 and 512 more that stay in the tap until the pause.
    render(1536);
    deliver(*tone);
    const auto whole = plot->samples();
    ASSERT_EQ(whole.size(), 512u);
    plot->pause();
    // Without this drain the comparison would pass trivially, because an update queued by the
    // pause would not have run yet.
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(plot->samples(), whole);
}

TEST_F(PlotTest, APlotOnANodeInNoEngineReconnectsWithoutTappingTwice)
{
    auto detached = std::make_shared<sxtest::ToneNode>();
    auto plot = SXNodeOutputPlot::make(detached, plotFrame, 1024);
    plot->pause();
    EXPECT_TRUE(tapOf(detached)) << "a node in no engine keeps its tap through a pause";
    // The tap survived the pause, so resuming must cope with a bus that is already tapped; the
    // notification repeats the check on the reconnect path.
    EXPECT_NO_THROW(plot->resume());
    EXPECT_NO_THROW(NotificationCenter::defaultCenter().post("IAADisconnected"));
    EXPECT_TRUE(tapOf(detached));
    plot.reset();
    // The tap outlives the plot on a detached node, so it is taken off by hand.
    detached->avAudioUnitOrNode()->removeTapOnBus(0);
}
