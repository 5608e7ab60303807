/*
 * Runs the tester through SXManager and a real engine in manual rendering mode, using the shared
 * graph fixture. A test call makes a node the tester's input, starts the engine, runs the callback
 * and renders whole buffers, after which the digest is read from SXManager::tester(). The duration
 * times 44,100 gives both the frames to render and the number of values to collect, so a stereo
 * signal is fingerprinted over only half of its frames.
 */
#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/Testing/SXTester.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include "Sonorix/Internals/Testing/Md5Text.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using sxtest::md5Of;

using SXTesterHarness = sxtest::GraphFixture;

TEST_F(SXTesterHarness, FingerprintsAKnownSignal)
{
    auto tone = std::make_shared<sxtest::ToneNode>();
    // Stays false both when the callback is never called and when it is called before the engine
    // starts.
    bool ranAfterStart = false;
    SXManager::test(tone, 0.05, [&] { ranAfterStart = engine()->isRunning(); });
    EXPECT_TRUE(ranAfterStart);

    // 0.05 s at 44.1 kHz is 2,205 values: the first frames of both channels, frame by frame.
    std::vector<float> expected;
    // The target is odd: frames 0 to 1101 give 2,204 values, and frame 1102 adds only its left
    // one. The inner check keeps the right one out.
    for (int64_t n = 0; expected.size() < 2205; ++n) {
        expected.push_back(sxtest::toneSample(n, 0));
        if (expected.size() < 2205) {
            expected.push_back(sxtest::toneSample(n, 1));
        }
    }
    ASSERT_TRUE(SXManager::tester());
    EXPECT_EQ(SXManager::tester()->MD5(), md5Of(expected));
    EXPECT_FALSE(SXManager::tester()->isStarted()) << "the target was reached";
    EXPECT_EQ(engine()->manualRenderingSampleTime(), 4096) << "whole buffers of 4,096 frames";
    EXPECT_TRUE(engine()->isRunning());
}

TEST_F(SXTesterHarness, OneSecondRendersElevenBuffers)
{
    SXManager::test(std::make_shared<sxtest::ToneNode>(), 1.0, {});
    // 44,100 frames take 10.8 buffers of 4,096, rounded up to 11, which is 45,056 frames. The
    // 44,100 collected values fill only 22,050 frames, so the tester is done during the sixth
    // buffer.
    EXPECT_EQ(engine()->manualRenderingSampleTime(), 45056);
    EXPECT_EQ(SXManager::tester()->internalAU->samples(), 44100);
}

TEST_F(SXTesterHarness, EmptyDurationAndSilentInput)
{
    SXManager::test(std::make_shared<sxtest::ToneNode>(), 0.0, {});
    EXPECT_EQ(engine()->manualRenderingSampleTime(), 0) << "no render call";
    // The digest can be read even though nothing was rendered, since a target of zero is complete
    // at once.
    EXPECT_EQ(SXManager::tester()->MD5(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(SXTesterHarness, SilentInputGivesTheDigestOfZeros)
{
    SXManager::test(std::make_shared<sxtest::PassNode>(), 0.01, {});
    EXPECT_EQ(SXManager::tester()->MD5(), md5Of(std::vector<float>(441, 0.0f)));
}

TEST_F(SXTesterHarness, RefusesDurationsItCannotCount)
{
    // At 44.1 kHz, 1e6 seconds would be 44.1 billion values, far beyond a signed 32-bit count.
    for (double duration :
         {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e6}) {
        EXPECT_THROW(SXManager::test(std::make_shared<sxtest::ToneNode>(), duration, {}), NSError)
            << duration;
        // The factor lifts the large duration to 1e10 seconds for the audition, while the
        // negative, NaN and infinite ones stay what they are.
        EXPECT_THROW(SXManager::auditionTest(std::make_shared<sxtest::ToneNode>(), duration * 1e4), NSError)
            << duration;
    }
}

TEST_F(SXTesterHarness, AuditionLeavesTheEngineRunning)
{
    auto tone = std::make_shared<sxtest::ToneNode>();
    // With a duration of zero the call returns promptly, yet the node must remain the manager's
    // output.
    SXManager::auditionTest(tone, 0.0);
    EXPECT_EQ(SXManager::output(), tone);
    EXPECT_TRUE(engine()->isRunning()) << "stopped and started again";
}

TEST_F(SXTesterHarness, TesterStateBeforeRendering)
{
    auto tester = SXTester::make(std::make_shared<sxtest::ToneNode>(), 10);
    ASSERT_TRUE(tester->internalAU) << "the unit is ready when make returns";
    EXPECT_EQ(tester->avAudioUnit(), tester->avAudioNode());
    EXPECT_EQ(tester->avAudioUnit()->audioUnitName(), "Local SXTester");
    EXPECT_EQ(tester->avAudioUnit()->engine(), engine()) << "attached to the manager's engine";
    // A tester counts as started until its target is reached, so a fresh one with 10 values to go
    // reports true, and one that has finished reports false.
    EXPECT_TRUE(tester->isStarted()) << "nothing collected yet";
}

TEST_F(SXTesterHarness, FailedInstantiationIsReported)
{
    // The failure comes back as the return value, and the completion callback must not run, which
    // is why it records a test failure.
    std::optional<NSError> error =
        instantiateAudioUnit(effectDescription("none"), [](std::shared_ptr<AVAudioUnit>) { ADD_FAILURE(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kAudioComponentErr_InvalidComponent);
}

} // namespace
