/*
 * Checks the peak limiter node's setter limits, the values its factory sends and its effect on a
 * signal driven far over full scale. As a recorder sees only writes made while it exists, it is
 * created ahead of the node. The sound test looks at both the whole output and its settled half.
 */
#include "Sonorix/Nodes/Effects/Dynamics/SXPeakLimiter.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"

namespace {

using sxtest::ClampCase;
using Fixture = sxtest::SystemEffectNodeFixture;

TEST_F(Fixture, PeakLimiterSettersClampAndSend)
{
    auto node = SXPeakLimiter::make();
    using C = ClampCase<SXPeakLimiter>;
    sxtest::expectClamps<SXPeakLimiter>(
        *node,
        {C{"attack", &SXPeakLimiter::setAttackDuration, &SXPeakLimiter::attackDuration, 0.5, 0.03, 0, 0.03f},
         C{"attackLow", &SXPeakLimiter::setAttackDuration, &SXPeakLimiter::attackDuration, 0, 0.001, 0,
           0.001f},
         C{"decay", &SXPeakLimiter::setDecayDuration, &SXPeakLimiter::decayDuration, 0, 0.001, 1, 0.001f},
         C{"decayHigh", &SXPeakLimiter::setDecayDuration, &SXPeakLimiter::decayDuration, 1, 0.06, 1, 0.06f},
         C{"preGain", &SXPeakLimiter::setPreGain, &SXPeakLimiter::preGain, -50, -40, 2, -40}});
}

TEST_F(Fixture, PeakLimiterSendsItsArgumentsUnclampedInOrder)
{
    sxtest::WriteRecorder<AUPeakLimiter> recorder(kAudioUnitSubType_PeakLimiter, "AUPeakLimiter");
    // An attack of 0.5 is above the setter's limit of 0.03 but goes through the factory unchanged.
    auto node = SXPeakLimiter::make(nullptr, 0.5, 0.024, 0);
    EXPECT_EQ(node->attackDuration(), 0.5);
    EXPECT_EQ(recorder.writes(), (std::vector<sxtest::Write>{{0, 0.5f}, {1, 0.024f}, {2, 0.0f}}));
}

TEST_F(Fixture, PeakLimiterHoldsALoudInputUnderFullScale)
{
    auto source = std::make_shared<sxtest::SineNode>(1000.0, 0.5);
    // 20 dB of pre-gain multiplies the 0.5 sine by 10, so a peak of 5.0 reaches the limiting
    // stage.
    auto node = SXPeakLimiter::make(source, 0.012, 0.024, 20);
    const auto out = renderOutputOf(node, 22050);
    double peak = 0.0, settled = 0.0;
    // The overall peak includes the onset, where an overshoot would show. The second half alone
    // must come close to full scale, so an output that is merely quiet fails.
    for (std::size_t i = 0; i < out.size(); ++i) {
        peak = std::max(peak, std::fabs(double(out[i])));
        if (i > out.size() / 2) {
            settled = std::max(settled, std::fabs(double(out[i])));
        }
    }
    EXPECT_LE(peak, 1.0);
    EXPECT_GT(settled, 0.98);
}

} // namespace
