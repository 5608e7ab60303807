/*
 * Covers two nodes built on the same dynamics unit, one driving both compression and expansion,
 * the other only the expansion side. Limits are applied by the setters; the factories pass values
 * on unlimited, and the expander's holds its first two back altogether. A recorder made before
 * each node catches the construction writes in order, and a final test checks the expansion curve
 * by sound.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicsProcessor.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXExpander.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

namespace {

using sxtest::ClampCase;
using Fixture = sxtest::SystemEffectNodeFixture;

TEST_F(Fixture, DynamicsProcessorSettersClampAndSend)
{
    auto node = SXDynamicsProcessor::make();
    using C = ClampCase<SXDynamicsProcessor>;
    using N = SXDynamicsProcessor;
    // A row gives the value set, the value then read back, the parameter number and the value
    // sent: a threshold of −150 reads −100 and sends −100 to parameter 0.
    sxtest::expectClamps<N>(
        *node,
        {C{"threshold", &N::setThreshold, &N::threshold, -150, -100, 0, -100},
         C{"headRoom", &N::setHeadRoom, &N::headRoom, 41, 40, 1, 40},
         C{"ratio", &N::setExpansionRatio, &N::expansionRatio, 0.5, 1, 2, 1},
         C{"expansionThreshold", &N::setExpansionThreshold, &N::expansionThreshold, -10, -10, 3, -10},
         C{"expansionThresholdLow", &N::setExpansionThreshold, &N::expansionThreshold, -130, -120, 3, -120},
         C{"attack", &N::setAttackDuration, &N::attackDuration, 0.0005, 0.001, 4, 0.001f},
         C{"release", &N::setReleaseDuration, &N::releaseDuration, 0, 0.01, 5, 0.01f},
         C{"masterGain", &N::setMasterGain, &N::masterGain, -41, -40, 6, -40}});
}

// The expander's threshold is a level in dB: it is limited to the unit's threshold range.
TEST_F(Fixture, ExpanderSettersClampAndSend)
{
    auto node = SXExpander::make();
    using C = ClampCase<SXExpander>;
    using N = SXExpander;
    // The limits are not those of the dynamics processor: an attack of 0.0005 passes unchanged
    // here but is raised to 0.001 there.
    sxtest::expectClamps<N>(
        *node, {C{"ratio", &N::setExpansionRatio, &N::expansionRatio, 60, 50, 2, 50},
                C{"expansionThreshold", &N::setExpansionThreshold, &N::expansionThreshold, -10, -10, 3, -10},
                C{"expansionThresholdAbove", &N::setExpansionThreshold, &N::expansionThreshold, 10, 0, 3, 0},
                C{"attack", &N::setAttackDuration, &N::attackDuration, 0.0005, 0.0005, 4, 0.0005f},
                C{"attackLow", &N::setAttackDuration, &N::attackDuration, 0, 0.0001, 4, 0.0001f},
                C{"release", &N::setReleaseDuration, &N::releaseDuration, 4, 3, 5, 3},
                C{"masterGain", &N::setMasterGain, &N::masterGain, 41, 40, 6, 40}});
}

TEST_F(Fixture, DynamicsProcessorSendsAllSevenUnclampedInOrder)
{
    sxtest::WriteRecorder<AUDynamicsProcessor> recorder(kAudioUnitSubType_DynamicsProcessor,
                                                        "AUDynamicsProcessor");
    // The first seven values map to parameters 0 to 6. The three trailing nines must cause no
    // write at all.
    auto node = SXDynamicsProcessor::make(nullptr, -150, 5, 2, 0, 0.001, 0.05, 0, 9, 9, 9);
    EXPECT_EQ(node->threshold(), -150);
    EXPECT_EQ(recorder.writes(),
              (std::vector<sxtest::Write>{
                  {0, -150.0f}, {1, 5.0f}, {2, 2.0f}, {3, 0.0f}, {4, 0.001f}, {5, 0.05f}, {6, 0.0f}}));
}

TEST_F(Fixture, ExpanderLeavesTheCompressionSideAtTheUnitsOwnValues)
{
    sxtest::WriteRecorder<AUDynamicsProcessor> recorder(kAudioUnitSubType_DynamicsProcessor,
                                                        "AUDynamicsProcessor");
    auto node = SXExpander::make(nullptr, -60, 30, 3, -30, 0.002, 0.1, 1);
    // The first two values, −60 and 30, appear in no write, so the list starts at parameter 2.
    EXPECT_EQ(recorder.writes(),
              (std::vector<sxtest::Write>{{2, 3.0f}, {3, -30.0f}, {4, 0.002f}, {5, 0.1f}, {6, 1.0f}}));
    // Reading the unit back shows −20 and 5 still in place rather than the −60 and 30 handed to
    // the factory.
    EXPECT_EQ(node->au().parameter(0), -20.0f);
    EXPECT_EQ(node->au().parameter(1), 5.0f);
}

// Below the expansion threshold each dB down takes (ratio − 1) dB more: −40 dB against −30 dB
// at ratio 3 comes out 20 dB lower still.
TEST_F(Fixture, ExpanderPushesQuietSignalsDown)
{
    auto source = std::make_shared<sxtest::SineNode>(1000.0, 0.01);
    auto node = SXExpander::make(source, 0, 0, 3, -30, 0.001, 0.05, 0);
    const auto out = renderOutputOf(node, 22050);
    double sum = 0.0;
    // Only the last 4410 samples count, which leaves the envelope time to settle. The output must
    // be at least that long, or the unsigned start index would wrap.
    for (std::size_t i = out.size() - 4410; i < out.size(); ++i) {
        sum += double(out[i]) * out[i];
    }
    // Amplitude 0.01 is −40 dB, and −30 + 3 × (−40 + 30) = −60 dB.
    EXPECT_NEAR(10.0 * std::log10(2.0 * sum / 4410.0), -60.0, 0.5);
}

} // namespace
