/*
 * Checks the ring modulator node, which uses one stage of the system distortion unit. Construction
 * switches that stage on through parameter 13, then sends both frequencies, the balance and the
 * final mix. The tests follow these writes, the limits on the setters and the mix kept across a
 * stop, and end by measuring the sidebands in rendered audio.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXRingModulator.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "support/TestSupport.hpp"

namespace {

using sxtest::ClampCase;
using sxtest::Write;
using Fixture = sxtest::SystemEffectNodeFixture;
using Recorder = sxtest::WriteRecorder<AUDistortion>;

TEST_F(Fixture, RingModulatorWritesItsStageOnly)
{
    Recorder recorder(kAudioUnitSubType_Distortion, "AUDistortion");
    SXRingModulator::make();
    EXPECT_EQ(recorder.writes(),
              (std::vector<Write>{{13, 100.0f}, {10, 100.0f}, {11, 100.0f}, {12, 50.0f}, {15, 100.0f}}));
}

TEST_F(Fixture, RingModulatorSettersClampAndSend)
{
    auto node = SXRingModulator::make();
    using C = ClampCase<SXRingModulator>;
    using N = SXRingModulator;
    // The lowest frequency here is 0.1, so 0.2 passes and 0.05 is raised. Frequencies are sent in
    // hertz, balance and mix as percent.
    sxtest::expectClamps<N>(*node,
                            {C{"frequency1", &N::setFrequency1, &N::frequency1, 0.2, 0.2, 10, 0.2f},
                             C{"frequency1Low", &N::setFrequency1, &N::frequency1, 0.05, 0.1, 10, 0.1f},
                             C{"frequency2", &N::setFrequency2, &N::frequency2, 9000, 8000, 11, 8000},
                             C{"balance", &N::setBalance, &N::balance, 0.75, 0.75, 12, 75},
                             C{"mix", &N::setMix, &N::mix, -1, 0, 15, 0}});
}

TEST_F(Fixture, RingModulatorStopRemembersTheMix)
{
    auto node = SXRingModulator::make(nullptr, 100, 100, 0.5, 0.4);
    node->stop();
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.4);
    EXPECT_EQ(node->au().parameter(15), 0.0f);
    node->start();
    EXPECT_FLOAT_EQ(node->au().parameter(15), 40.0f);
}

// A 1 kHz tone times 300 Hz: sidebands at 700 and 1300 Hz, the tone itself gone.
TEST_F(Fixture, RingModulatorMovesTheToneIntoSidebands)
{
    auto source = std::make_shared<sxtest::SineNode>(1000.0, 0.5);
    // Multiplying two sines splits the product evenly between sum and difference: 0.5 / 2 = 0.25
    // at both 1000 − 300 and 1000 + 300 Hz.
    auto node = SXRingModulator::make(source, 300, 300, 0.5, 1);
    // One second of audio holds whole periods of 700, 1000 and 1300 Hz, so the three measurements
    // do not leak into each other.
    const auto out = renderOutputOf(node, 44100);
    // The unit's own soft clipper (−6 dB) bends the 0.5 peaks by about 2 %.
    EXPECT_NEAR(sxtest::magnitudeAt(out, 700.0, 44100.0), 0.25, 0.005);
    EXPECT_NEAR(sxtest::magnitudeAt(out, 1300.0, 44100.0), 0.25, 0.005);
    EXPECT_LT(sxtest::magnitudeAt(out, 1000.0, 44100.0), 1e-3);
}

} // namespace
