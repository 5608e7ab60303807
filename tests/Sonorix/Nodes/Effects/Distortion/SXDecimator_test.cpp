/*
 * Drives the decimator node on the system distortion unit and checks both the parameter writes and
 * the sound. Setters limit their fraction and send it as percent, while construction sends its
 * arguments as given. Stop and start write nothing but the final mix, parameter 15. A recorder has
 * to exist before the node is made, or the construction writes would be missed.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXDecimator.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

namespace {

using sxtest::ClampCase;
using sxtest::Write;
using Fixture = sxtest::SystemEffectNodeFixture;
using Recorder = sxtest::WriteRecorder<AUDistortion>;

TEST_F(Fixture, DecimatorSettersClampAndSendPercent)
{
    auto node = SXDecimator::make();
    using C = ClampCase<SXDecimator>;
    using N = SXDecimator;
    // Each row gives the value set, the value stored, the parameter number and the value sent: a
    // decimation of 1.2 is stored as 1 and goes to parameter 3 as 100.
    sxtest::expectClamps<N>(*node, {C{"decimation", &N::setDecimation, &N::decimation, 1.2, 1, 3, 100},
                                    C{"rounding", &N::setRounding, &N::rounding, -0.5, 0, 4, 0},
                                    C{"roundingInside", &N::setRounding, &N::rounding, 0.25, 0.25, 4, 25},
                                    C{"mix", &N::setMix, &N::mix, 1.5, 1, 15, 100}});
}

// Only decimation is heard: the polynomial, ring-modulator and delay stages are muted.
TEST_F(Fixture, DecimatorSendsItsArgumentsUnclampedThenMutesTheOtherStages)
{
    Recorder recorder(kAudioUnitSubType_Distortion, "AUDistortion");
    auto node = SXDecimator::make(nullptr, 0.5, 0, 1.5);
    EXPECT_EQ(node->mix(), 1.5);
    EXPECT_EQ(recorder.writes(),
              (std::vector<Write>{{3, 50.0f}, {4, 0.0f}, {15, 150.0f}, {9, 0.0f}, {13, 0.0f}, {2, 0.0f}}));
}

TEST_F(Fixture, DecimatorStopSendsAFinalMixOfZeroAndStartTheRememberedOne)
{
    Recorder recorder(kAudioUnitSubType_Distortion, "AUDistortion");
    auto node = SXDecimator::make();
    // Drops the construction writes, so the lists below hold just what start and stop send.
    recorder.clear();
    node->start();
    EXPECT_TRUE(recorder.writes().empty()) << "already started";
    node->stop();
    EXPECT_EQ(recorder.writes(), (std::vector<Write>{{15, 0.0f}}));
    EXPECT_EQ(node->lastKnownMix(), 1.0);
    node->start();
    EXPECT_EQ(recorder.writes(), (std::vector<Write>{{15, 0.0f}, {15, 100.0f}}));
    EXPECT_EQ(node->mix(), 1.0);
}

// Half decimation holds every value for 8 samples: the signal's rate of new values drops to an eighth.
TEST_F(Fixture, DecimatorLowersTheEffectiveSampleRate)
{
    auto source = std::make_shared<sxtest::SineNode>(441.0, 0.5);
    auto node = SXDecimator::make(source, 0.5, 0, 1);
    EXPECT_EQ(node->avAudioUnit(), node->avAudioNode());
    const auto out = renderOutputOf(node, 44100);
    std::size_t changes = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        // Counts the frames that differ from the one before. A hold of 8 frames gives about 44100
        // / 8 = 5512 changes, hence a ratio near 8.
        changes += out[i] != out[i - 1];
    }
    EXPECT_NEAR(double(out.size()) / double(changes), 8.0, 0.1);
}

TEST_F(Fixture, StoppedDecimatorPassesItsInputUnprocessed)
{
    auto source = std::make_shared<sxtest::SineNode>(441.0, 0.5);
    // Everything is turned fully up, so any processing left after the stop would break the exact
    // match with the source.
    auto node = SXDecimator::make(source, 1, 1, 1);
    node->stop();
    const auto out = renderOutputOf(node, 4096);
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], source->sample(std::int64_t(i))) << "at " << i;
    }
    node->detach();
    EXPECT_EQ(node->avAudioUnit()->engine(), nullptr);
}

} // namespace
