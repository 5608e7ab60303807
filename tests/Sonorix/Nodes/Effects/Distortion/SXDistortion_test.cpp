/*
 * Covers the distortion node, which exposes all sixteen parameters of the system unit.
 * Construction sends every value in order of parameter number without limiting it, and setters
 * limit first and then send. Start and stop touch only the final mix, with the last nonzero value
 * kept for the restart. The printer writes the current values to the log, so that test has to
 * enable logging first.
 */
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXDistortion.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

namespace {

using sxtest::ClampCase;
using sxtest::Write;
using Fixture = sxtest::SystemEffectNodeFixture;
using Recorder = sxtest::WriteRecorder<AUDistortion>;

TEST_F(Fixture, DistortionSendsAllSixteenInIdentifierOrder)
{
    Recorder recorder(kAudioUnitSubType_Distortion, "AUDistortion");
    SXDistortion::make();
    const float expected[] = {0.1f, 1, 50, 50, 0, 50, 50, 50, 50, 50, 100, 100, 50, 0, -6, 50};
    const auto writes = recorder.writes();
    ASSERT_EQ(writes.size(), 16u);
    // The position in the list doubles as the parameter number, so a missing or swapped write
    // shows up as a wrong identifier.
    for (std::size_t id = 0; id < writes.size(); ++id) {
        EXPECT_EQ(writes[id].first, id);
        EXPECT_FLOAT_EQ(writes[id].second, expected[id]) << "parameter " << id;
    }
}

TEST_F(Fixture, DistortionArgumentsAreSentUnclamped)
{
    SXDistortion::Values values = SXDistortion::kInitialValues;
    // The values array is indexed by the parameter enum. A delay mix of 2 is kept as it is and
    // sent to parameter 2 as 200 percent.
    values[std::size_t(SXDistortion::Parameter::delayMix)] = 2;
    auto node = SXDistortion::make(nullptr, values);
    EXPECT_EQ(node->delayMix(), 2);
    EXPECT_FLOAT_EQ(node->au().parameter(2), 200);
}

TEST_F(Fixture, DistortionSettersClampAndSend)
{
    auto node = SXDistortion::make();
    using C = ClampCase<SXDistortion>;
    using N = SXDistortion;
    // Not every parameter is scaled. Delay, decay, the ring frequencies and the soft clip gain are
    // sent in their own units, while the mixes and the cubic term go out as percent, 0.25 as 25.
    sxtest::expectClamps<N>(*node,
                            {C{"delay", &N::setDelay, &N::delay, 1000, 500, 0, 500},
                             C{"decay", &N::setDecay, &N::decay, 0, 0.1, 1, 0.1f},
                             C{"delayMix", &N::setDelayMix, &N::delayMix, 1.5, 1, 2, 100},
                             C{"cubicTerm", &N::setCubicTerm, &N::cubicTerm, 0.25, 0.25, 8, 25},
                             C{"ringModFreq1", &N::setRingModFreq1, &N::ringModFreq1, 0.2, 0.5, 10, 0.5f},
                             C{"ringModFreq2", &N::setRingModFreq2, &N::ringModFreq2, 9000, 8000, 11, 8000},
                             C{"ringModMix", &N::setRingModMix, &N::ringModMix, -1, 0, 13, 0},
                             C{"softClipGain", &N::setSoftClipGain, &N::softClipGain, -100, -80, 14, -80},
                             C{"finalMix", &N::setFinalMix, &N::finalMix, 0.3, 0.3, 15, 30}});
}

TEST_F(Fixture, DistortionStartAndStopActOnTheFinalMix)
{
    Recorder recorder(kAudioUnitSubType_Distortion, "AUDistortion");
    auto node = SXDistortion::make();
    EXPECT_EQ(node->lastKnownMix(), 0.5);
    recorder.clear();
    node->start();
    EXPECT_TRUE(recorder.writes().empty()) << "a new node is started";

    node->setFinalMix(0.3);
    node->stop();
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.3);
    EXPECT_EQ(node->finalMix(), 0);
    // This second stop sends nothing and leaves the remembered 0.3 alone. The whole sequence
    // therefore records three writes: 30 from the setter, 0 from the first stop and 30 from the
    // start.
    node->stop();
    node->start();
    EXPECT_EQ(recorder.writes(), (std::vector<Write>{{15, 30.0f}, {15, 0.0f}, {15, 30.0f}}));

    node->detach();
    // Detaching leaves the node stopped as well as removed from its engine.
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(node->avAudioUnit()->engine(), nullptr);
}

TEST_F(Fixture, DistortionPrintsThePresetsValues)
{
    SXSettings::setEnableLogging(true);
    auto node = SXDistortion::make();
    node->presetInfiniteDistortionWall();
    EXPECT_EQ(node->decimation(), 0.5) << "the preset leaves decimation alone";
    // Capturing starts after the preset is applied, so the messages are the printer's alone.
    LogCapture capture;
    node->printCurrentValuesAsPreset();
    const auto messages = capture.messages();
    // The printed preset has no line for decimation, rounding or the ring modulator. The
    // polynomial mix still shows its initial 0.5.
    const char *lines[] = {"public func presetSomeNewDistortion() {",
                           "    delay = 475.776",
                           "    decay = 40.579",
                           "    delayMix = 0.820",
                           "    linearTerm = 0.760",
                           "    squaredTerm = 0.729",
                           "    cubicTerm = 1.000",
                           "    polynomialMix = 0.500",
                           "    softClipGain = -8.441",
                           "    finalMix = 0.798",
                           "}\n"};
    // Must stop the test on a mismatch, since the loop below indexes the expected lines by message
    // number.
    ASSERT_EQ(messages.size(), std::size(lines));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The colon before and the space and bracket after pin down the whole printed line, so
        // extra text at either end fails the match.
        EXPECT_NE(messages[i].find(std::string(":") + lines[i] + " ("), std::string::npos) << messages[i];
    }
}

} // namespace
