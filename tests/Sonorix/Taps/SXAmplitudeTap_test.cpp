// The amplitude tap: RMS levels of a node's first two channels from a platform tap, the tap
// following the bus and the node, and what it says of a node outside any engine. Then the
// amplitude and lazy taps together on a sine in a running engine.

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillator.hpp"
#include "Sonorix/Taps/SXAmplitudeTap.hpp"
#include "Sonorix/Taps/SXLazyTap.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// A full-scale sine has an RMS of 1/√2.
constexpr double kSineRMS = 0.70710678;

struct AmplitudeTap : sxtest::GraphFixture {
    AmplitudeTap() { SXSettings::setEnableLogging(true); }
    /// Renders offline until the tap has had its buffers.
    void render(AVAudioFrameCount frames)
    {
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        // Whole blocks of 512 are rendered, so a count that is no multiple of 512 is rounded up.
        for (AVAudioFrameCount done = 0; done < frames; done += 512) {
            ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        }
        // Tap buffers are delivered apart from the render call, so a level read before this wait
        // could still be the old one.
        ASSERT_TRUE(oscillator->avAudioUnitOrNode()->waitForTapDeliveries());
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> found;
        for (const auto &m : log.messages()) {
            // Drops everything from the first " (" on. In a message without one, find returns npos
            // and the whole text is kept.
            found.push_back(m.substr(0, m.find(" (")));
        }
        return found;
    }
    std::shared_ptr<SXOscillator> oscillator = SXOscillator::make();
    LogCapture log;
};

TEST_F(AmplitudeTap, AFullScaleSineReadsItsRMSOnBothChannels)
{
    SXManager::setOutput(oscillator);
    startOffline();
    oscillator->start();
    SXAmplitudeTap tap(oscillator, 4096);
    EXPECT_EQ(tap.amplitude(), 0.0f);
    tap.start();
    render(3 * 4096);
    // 4,096 frames hold 40.9 periods of 440 Hz: the part period moves the RMS by under 0.3 %.
    EXPECT_NEAR(tap.leftAmplitude(), kSineRMS, 0.003);
    EXPECT_NEAR(tap.rightAmplitude(), kSineRMS, 0.003);
    EXPECT_NEAR(tap.amplitude(), kSineRMS, 0.003);
    tap.stop();
    EXPECT_FALSE(tap.isStarted());
    // Stopping clears both levels as well as removing the tap, so a stopped tap does not go on
    // showing its last reading.
    EXPECT_EQ(tap.leftAmplitude(), 0.0f);
    EXPECT_EQ(tap.rightAmplitude(), 0.0f);
    EXPECT_FALSE(oscillator->avAudioUnitOrNode()->tapBlock(0));
}

TEST_F(AmplitudeTap, AMonoBufferLeavesTheRightLevelAtZeroSoTheAmplitudeIsHalf)
{
    SXManager::setOutput(oscillator);
    startOffline();
    SXAmplitudeTap tap(oscillator, 1024);
    tap.start();
    // Calling the installed block by hand feeds the tap a buffer of the test's own making, here
    // with one channel, and needs no render or wait.
    const auto block = oscillator->avAudioUnitOrNode()->tapBlock(0);
    ASSERT_TRUE(block);
    auto mono = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 1), 1000);
    // The 1,000 given to make is room for frames; the frame length says how many of them count.
    mono->setFrameLength(1000);
    for (int i = 0; i < 1000; ++i) {
        mono->floatChannelData()[0][i] = float(std::sin(2 * M_PI * 10 * i / 1000.0)); // ten whole periods
    }
    block(mono, AVAudioTime(AVAudioFramePosition(0), 44100.0));
    EXPECT_NEAR(tap.leftAmplitude(), kSineRMS, 1e-5);
    EXPECT_EQ(tap.rightAmplitude(), 0.0f);
    // The amplitude is the mean of the two levels: (0.7071 + 0) / 2 = 0.3536.
    EXPECT_NEAR(tap.amplitude(), kSineRMS / 2, 1e-5);
}

TEST_F(AmplitudeTap, TheTapFollowsTheBusAndANewNodeButNotTheSameOne)
{
    SXManager::setOutput(oscillator);
    startOffline();
    SXAmplitudeTap tap(oscillator, 512);
    const auto node = oscillator->avAudioUnitOrNode();
    tap.setBus(1); // not started: stored only
    EXPECT_FALSE(node->tapBlock(1));
    tap.setBus(0);
    tap.start();
    // On a started tap the change takes effect at once: the block leaves bus 0, appears on bus 1,
    // and the tap stays started.
    tap.setBus(1);
    EXPECT_TRUE(tap.isStarted());
    EXPECT_EQ(tap.bus(), 1);
    EXPECT_FALSE(node->tapBlock(0));
    EXPECT_TRUE(node->tapBlock(1));

    // Setting the node it already has must leave the running tap in place.
    tap.setInput(oscillator);
    EXPECT_TRUE(node->tapBlock(1));

    const auto other = SXOscillator::make();
    // The new node has to be in the engine before the tap moves to it, or the tap would log that
    // it isn't attached and the check for no messages at the end would fail.
    engine()->attach(other->avAudioUnitOrNode());
    // The tap keeps its bus when the node changes, so bus 1 of the new node is the one to look at.
    tap.setInput(other);
    EXPECT_FALSE(node->tapBlock(1));
    EXPECT_TRUE(other->avAudioUnitOrNode()->tapBlock(1));
    tap.dispose();
    EXPECT_FALSE(tap.isStarted());
    EXPECT_FALSE(tap.input());
    EXPECT_FALSE(other->avAudioUnitOrNode()->tapBlock(1));
    EXPECT_TRUE(messages().empty());
}

TEST_F(AmplitudeTap, ANodeOutsideAnEngineIsSaidSoFromStartAndRemoveTap)
{
    oscillator->detach();
    SXAmplitudeTap tap(oscillator, 512);
    tap.start();
    EXPECT_TRUE(tap.isStarted());
    const auto said = messages();
    // Starting first clears any earlier tap and then installs its own. Both steps find the node
    // outside the engine, so there are two messages, the removal's first, and the tap still counts
    // as started.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find(":removeTap():"), std::string::npos);
    EXPECT_NE(said[1].find(":start():"), std::string::npos);
    for (const auto &m : said) {
        EXPECT_NE(m.find(":The tapped node isn't attached to the engine"), std::string::npos) << m;
    }
    // Emptied so that the single message from stop can be counted by itself.
    log.clear();
    tap.stop();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(":removeTap():"), std::string::npos);
    SXAmplitudeTap none(nullptr, 512);
    // Without a node there is nothing to tap, and start leaves the tap stopped.
    none.start();
    EXPECT_FALSE(none.isStarted());
}

TEST_F(AmplitudeTap, AmplitudeAndLazyTapsOnASineInARunningEngineGiveItsLevelAndFrames)
{
    SXManager::setOutput(oscillator);
    // This engine runs by itself instead of being rendered step by step, so the test has to poll
    // for its results.
    engine()->start();
    oscillator->start();
    SXAmplitudeTap tap(oscillator, 2048);
    tap.start();
    const auto lazy = SXLazyTap::make(oscillator->avAudioUnitOrNode());
    ASSERT_TRUE(lazy);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Waits for both taps: a first level from one and enough queued data from the other. If the
    // engine delivers nothing, the deadline ends the loop and the checks below fail instead of the
    // test hanging.
    while ((tap.amplitude() == 0.0f || lazy->circularBuffer()->fillCount.load() < 64 * 1024) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // 2,048 frames hold about 20.4 periods, so the part period weighs more than with 4,096 frames
    // and the tolerance is wider.
    EXPECT_NEAR(tap.amplitude(), kSineRMS, 0.01);

    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(44100.0, 2), 4096);
    AudioTimeStamp first, second;
    ASSERT_TRUE(lazy->fillNextBuffer(*buffer, &first));
    ASSERT_EQ(buffer->frameLength(), 4096u);
    const std::span<const float> left(buffer->floatChannelData()[0], 4096);
    EXPECT_NEAR(sxtest::peak(left), 1.0, 0.01);
    EXPECT_NEAR(sxtest::rms(left), kSineRMS, 0.01);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(left, 44100.0), 440.0, 1.0);
    ASSERT_TRUE(lazy->fillNextBuffer(*buffer, &second));
    // The first buffer held 4,096 frames, so a second one that begins exactly 4,096 later shows
    // that none were lost or repeated between them.
    EXPECT_EQ(second.mSampleTime - first.mSampleTime, 4096.0) << "the queue keeps the frames in order";
    tap.stop();
    engine()->stop();
}

} // namespace
