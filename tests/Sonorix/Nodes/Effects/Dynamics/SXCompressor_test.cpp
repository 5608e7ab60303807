/*
 * Exercises the compressor node from three sides: setters limit what they are given, the factory
 * passes values on as given, and the read-outs follow rendered audio. Writes to the system unit
 * are caught by a recorder that has to exist before the node, because construction already writes.
 * The last test renders a sine and measures only its settled tail.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

namespace {

using sxtest::ClampCase;
using Fixture = sxtest::SystemEffectNodeFixture;

TEST_F(Fixture, CompressorSettersClampAndSendEveryTime)
{
    auto node = SXCompressor::make();
    using C = ClampCase<SXCompressor>;
    sxtest::expectClamps<SXCompressor>(
        *node,
        {C{"threshold", &SXCompressor::setThreshold, &SXCompressor::threshold, -50, -40, 0, -40},
         C{"thresholdInside", &SXCompressor::setThreshold, &SXCompressor::threshold, -10, -10, 0, -10},
         C{"headRoom", &SXCompressor::setHeadRoom, &SXCompressor::headRoom, 0, 0.1, 1, 0.1f},
         C{"attack", &SXCompressor::setAttackDuration, &SXCompressor::attackDuration, 0, 0.0001, 4, 0.0001f},
         C{"release", &SXCompressor::setReleaseDuration, &SXCompressor::releaseDuration, 5, 3, 5, 3},
         C{"masterGain", &SXCompressor::setMasterGain, &SXCompressor::masterGain, 45, 40, 6, 40}});
}

TEST_F(Fixture, CompressorSendsItsArgumentsUnclampedInOrder)
{
    sxtest::WriteRecorder<AUDynamicsProcessor> recorder(kAudioUnitSubType_DynamicsProcessor,
                                                        "AUDynamicsProcessor");
    // −50 lies beyond the −40 at which the setter stops, yet the getter and the write to parameter
    // 0 both keep it.
    auto node = SXCompressor::make(nullptr, -50, 5, 0.001, 0.05, 0);
    EXPECT_EQ(node->threshold(), -50);
    EXPECT_EQ(recorder.writes(),
              (std::vector<sxtest::Write>{{0, -50.0f}, {1, 5.0f}, {4, 0.001f}, {5, 0.05f}, {6, 0.0f}}));

    recorder.clear();
    node->setThreshold(-10);
    // Setting the same value again must write again, so the setter cannot return early on
    // equality.
    node->setThreshold(-10);
    EXPECT_EQ(recorder.writes(), (std::vector<sxtest::Write>{{0, -10.0f}, {0, -10.0f}}));
}

TEST_F(Fixture, CompressorReadOutsAreZeroBeforeAudioThenFollowIt)
{
    auto source = std::make_shared<sxtest::SineNode>(1000.0, 1.0);
    auto node = SXCompressor::make(source);
    EXPECT_EQ(node->compressionAmount(), 0.0);
    EXPECT_EQ(node->inputAmplitude(), 0.0);
    EXPECT_EQ(node->outputAmplitude(), 0.0);

    // A full-scale sine against −20 dB and 5 dB of head room comes out at −20 + 5·tanh(4) dB.
    const auto out = renderOutputOf(node, 22050);
    // The 4 is 20 dB above the threshold divided by 5 dB of head room, giving about −15.0 dB.
    const double expected = -20.0 + 5.0 * std::tanh(4.0);
    double sum = 0.0;
    for (std::size_t i = out.size() - 4410; i < out.size(); ++i) {
        sum += double(out[i]) * out[i];
    }
    // Twice a sine's mean square is its squared peak, so a full-scale sine would read 0 dB here.
    EXPECT_NEAR(10.0 * std::log10(2.0 * sum / 4410.0), expected, 0.25);
    // The input peaks at 0 dB, so the output level and the gain change are the same number.
    EXPECT_NEAR(node->compressionAmount(), expected, 0.25);
    EXPECT_NEAR(node->inputAmplitude(), 1.0, 0.03);
}

} // namespace
