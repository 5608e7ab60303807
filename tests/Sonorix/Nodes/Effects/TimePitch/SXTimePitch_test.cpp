/*
 * Tests two nodes over system units that change a source's speed: one keeps the pitch, the other
 * shifts it along with the rate. Values given to the setters are clamped in the node and in the
 * unit, while values given to make reach the unit as they are. The nodes also stop differently:
 * the time-pitch node bypasses its unit and keeps its rate, whereas the varispeed node falls back
 * to rate 1 and restores the old rate on start. The render tests feed a sine through the shared
 * fixture and estimate its frequency from zero crossings.
 */
#include "Sonorix/Nodes/Effects/TimePitch/SXTimePitch.hpp"
#include "Sonorix/Nodes/Effects/TimePitch/SXVariSpeed.hpp"

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using Fixture = sxtest::SystemEffectNodeFixture;

TEST_F(Fixture, TimePitchClampsItsSettersAndBypassesWhenStopped)
{
    auto node = SXTimePitch::make();
    struct Case {
        const char *name;
        void (SXTimePitch::*set)(double);
        double (SXTimePitch::*get)() const;
        float (AVAudioUnitTimePitch::*sent)() const;
        double value, stored;
    };
    // Rate and overlap are pushed below their lower limits and pitch above its upper one, so 0.01
    // becomes 0.03125, 2 becomes 3 and 3000 becomes 2400.
    for (const Case &c : {Case{"rate", &SXTimePitch::setRate, &SXTimePitch::rate, &AVAudioUnitTimePitch::rate, 0.01,
                              0.03125},
                         Case{"pitch", &SXTimePitch::setPitch, &SXTimePitch::pitch, &AVAudioUnitTimePitch::pitch, 3000,
                              2400},
                         Case{"overlap", &SXTimePitch::setOverlap, &SXTimePitch::overlap,
                              &AVAudioUnitTimePitch::overlap, 2, 3}}) {
        SCOPED_TRACE(c.name);
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored);
        EXPECT_FLOAT_EQ(((*node->timePitchAU()).*c.sent)(), float(c.stored));
    }
    EXPECT_TRUE(node->isStarted());
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(node->timePitchAU()->bypass());
    EXPECT_DOUBLE_EQ(node->rate(), 0.03125);
    node->start();
    EXPECT_TRUE(node->isStarted());

    // The setter would cut this pitch to 2400 and raise this overlap to 3.
    auto built = SXTimePitch::make(nullptr, 2, 5000, 1);
    EXPECT_FLOAT_EQ(built->timePitchAU()->rate(), 2);
    EXPECT_FLOAT_EQ(built->timePitchAU()->pitch(), 5000) << "sent unclamped";
    EXPECT_FLOAT_EQ(built->timePitchAU()->overlap(), 1);
}

TEST_F(Fixture, TimePitchBuiltAtRateTwoTakesItsSourceTwiceAsFast)
{
    auto source = std::make_shared<sxtest::SineNode>(441.0, 0.5);
    auto node = SXTimePitch::make(source, 2);
    const auto out = renderOutputOf(node, 44100);
    // The first 8192 frames are left out so that the start of the output does not disturb the
    // frequency estimate.
    const auto steady = std::span<const float>(out).subspan(8192);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, 44100.0), 441.0, 4.0);
    ASSERT_TRUE(source->avAudioUnit()->lastRenderTime());
    // The fixture renders whole blocks of 512, here 87 or 44544 frames, so at rate 2 the source
    // runs to about 89088. The tolerance covers that excess over 88200.
    EXPECT_NEAR(double(source->avAudioUnit()->lastRenderTime()->sampleTime()), 2.0 * 44100.0, 4096.0);

    EXPECT_NE(SXAudioUnitManager::createInternalEffect("SXTimePitch"), nullptr);
}

TEST_F(Fixture, VariSpeedRemembersItsRateAcrossStopsAndActsOnlyOnAChange)
{
    auto node = SXVariSpeed::make();
    EXPECT_FALSE(node->isStarted());
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 1);

    // The last pair is within range and leaves the rate at 1.5, the value that the stop and start
    // below must bring back.
    for (const auto &[value, stored] : {std::pair{8.0, 4.0}, std::pair{0.1, 0.25}, std::pair{1.5, 1.5}}) {
        node->setRate(value);
        EXPECT_DOUBLE_EQ(node->rate(), stored);
        EXPECT_FLOAT_EQ(node->variSpeedAU()->rate(), float(stored));
    }
    node->stop();
    EXPECT_DOUBLE_EQ(node->rate(), 1);
    EXPECT_FALSE(node->isStarted());
    // A second stop must not store the resting rate of 1 over the remembered 1.5.
    node->stop();
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 1.5);
    node->setRate(2);
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 2) << "start on a running node keeps the new rate";

    EXPECT_FLOAT_EQ(SXVariSpeed::make(nullptr, 9)->variSpeedAU()->rate(), 9) << "sent unclamped";
    EXPECT_NE(SXAudioUnitManager::createInternalEffect("SXVariSpeed"), nullptr);
}

TEST_F(Fixture, VariSpeedAtTwoDoublesThePitch)
{
    auto source = std::make_shared<sxtest::SineNode>(440.0, 0.5);
    auto node = SXVariSpeed::make(source, 2);
    const auto out = renderOutputOf(node, 16384);
    // Resampling at twice the speed moves 440 Hz to 880 Hz, where the time-pitch node above leaves
    // its 441 Hz in place.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(std::span<const float>(out).subspan(4096), 44100.0), 880.0, 4.0);
}

} // namespace
