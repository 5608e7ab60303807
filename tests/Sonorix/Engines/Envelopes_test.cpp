/*
 * Steps two envelope generators by hand and compares their levels with sequences worked out
 * beforehand. An envelope is built on a parameter set, given a curvature by `init`, begun with
 * `start`, and then yields one level per `step` until `release` leads it to idle. Linear curvature
 * is used where each level can be stated exactly; the analog tests check shape, continuity and end
 * points instead. All times are counted in steps at the parameters' rate, not in seconds.
 */
#include "Sonorix/Engines/ADSREnvelope.hpp"
#include "Sonorix/Engines/AHDSHREnvelope.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace SonorixCore;

// An overshoot is how far beyond its end level a curve aims, so that an exponential reaches that
// level in finite time. Linear has none, as it is a straight line.
TEST(Envelopes, CurvatureOvershoots)
{
    const struct {
        CurvatureType curvature;
        double attack, decay;
    } cases[] = {
        {CurvatureType::linear, 0, 0},
        {CurvatureType::analog, std::exp(-1.5), std::exp(-4.95)},
        {CurvatureType::digital, 0.99999, std::exp(-11.05)},
    };
    for (const auto &c : cases) {
        const CurveOvershoots o = curveOvershoots(c.curvature);
        EXPECT_NEAR(o.attack, c.attack, 1e-15) << int(c.curvature);
        EXPECT_NEAR(o.decay, c.decay, 1e-15) << int(c.curvature);
    }
}

namespace {

template <typename Envelope> std::vector<float> steps(Envelope &envelope, int count)
{
    std::vector<float> levels;
    for (int i = 0; i < count; ++i) {
        levels.push_back(envelope.step());
    }
    return levels;
}

} // namespace

TEST(Envelopes, LinearStepSequences)
{
    // The parameters are rate, attack, hold, decay, release hold, release and sustain level. In
    // the first case four attack steps rise by 0.25, two hold at 1, two decay to 0.5 and two
    // sustain, which makes the ten before the release.
    const struct {
        const char *name;
        AHDSHREnvelopeParameters p;
        int stepsBeforeRelease;
        std::vector<float> levels;
    } cases[] = {
        {"attack, hold, decay, sustain, release hold, release",
         {100, 4, 2, 2, 1, 2, 0.5f},
         10,
         {0.25f, 0.5f, 0.75f, 1, 1, 1, 0.75f, 0.5f, 0.5f, 0.5f, /*release*/ 0.5f, 0.25f, 0, /*idle*/ 0}},
        {"all times zero: sustain at once, idle at once on release",
         {100, 0, 0, 0, 0, 0, 1},
         2,
         {1, 1, 0, 0}},
        {"release from the attack continues from its level",
         {100, 4, 0, 0, 0, 2, 1},
         2,
         {0.25f, 0.5f, 0.25f, 0, 0}},
    };
    for (const auto &c : cases) {
        AHDSHREnvelope envelope(c.p);
        envelope.init(CurvatureType::linear);
        envelope.start();
        std::vector<float> levels = steps(envelope, c.stepsBeforeRelease);
        envelope.release();
        const std::vector<float> rest = steps(envelope, int(c.levels.size()) - c.stepsBeforeRelease);
        levels.insert(levels.end(), rest.begin(), rest.end());
        ASSERT_EQ(levels.size(), c.levels.size()) << c.name;
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_NEAR(levels[i], c.levels[i], 1e-6) << c.name << " step " << i + 1;
        }
        EXPECT_TRUE(envelope.isIdle()) << c.name;
    }
}

TEST(Envelopes, AnalogAttackRisesFastestFirstAndEndsExactlyAtOne)
{
    AHDSHREnvelopeParameters p{2756.25f, 100, 0, 0, 0, 0, 1};
    AHDSHREnvelope envelope(p);
    envelope.init(CurvatureType::analog);
    envelope.start();
    const std::vector<float> levels = steps(envelope, 100);
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GT(levels[i], levels[i - 1]) << i;
    }
    // The first rise is more than twice the last, which a straight line would fail.
    EXPECT_GT(levels[1] - levels[0], 2 * (levels[99] - levels[98]));
    EXPECT_LT(levels[98], 1.0f);
    EXPECT_EQ(levels[99], 1.0f);
    // The step that completes the attack already moves on to the next segment, even though the
    // hold has no length.
    EXPECT_EQ(envelope.segment(), AHDSHREnvelope::holdSegment);
}

TEST(Envelopes, RestartFadesLinearlyToZeroOverTenMillisecondsThenAttacks)
{
    // 44100 / 16 = 2756.25 Hz: L = 27 steps.
    ADSREnvelopeParameters p{2756.25f, 10, 0, 0, 0.6f};
    ADSREnvelope envelope(p);
    envelope.init(CurvatureType::analog);
    envelope.start();
    while (envelope.segment() != ADSREnvelope::sustainSegment) {
        envelope.step();
    }
    ASSERT_FLOAT_EQ(envelope.step(), 0.6f);
    envelope.restart();
    const std::vector<float> fade = steps(envelope, 27);
    for (int k = 1; k <= 27; ++k) {
        // The fade is a straight line although the envelope is analog: after 9 of its 27 steps,
        // 0.6 has fallen to 0.4.
        EXPECT_NEAR(fade[size_t(k - 1)], 0.6 - 0.6 * k / 27.0, 1e-6) << k;
    }
    EXPECT_EQ(fade.back(), 0.0f);
    EXPECT_EQ(envelope.segment(), ADSREnvelope::attackSegment);
    const float attack = envelope.step();
    EXPECT_GT(attack, 0.0f);
    // The attack starts again from the 0 the fade reached, not from the old level.
    EXPECT_LT(attack, 0.6f);
}

TEST(Envelopes, ReleaseDuringDecayContinuesFromTheCurrentLevel)
{
    ADSREnvelopeParameters p{1000, 0, 100, 50, 0.2f};
    ADSREnvelope envelope(p);
    envelope.init(CurvatureType::analog);
    envelope.start();
    float level = 0;
    for (int i = 0; i < 10; ++i) {
        level = envelope.step();
    }
    // Still well above the sustain level of 0.2, so a release that wrongly began there would show
    // as a jump below.
    ASSERT_GT(level, 0.3f);
    envelope.release();
    EXPECT_TRUE(envelope.isReleasing());
    const float next = envelope.step();
    EXPECT_LT(next, level);
    EXPECT_GT(next, level - 0.1f);
    // The curve crosses zero after the 50 steps of the release, up to rounding.
    const std::vector<float> rest = steps(envelope, 50);
    // `next` was the first release step, so `rest[48]` is the fiftieth and `rest[49]` the one
    // after.
    EXPECT_LT(rest[48], 1e-6f);
    EXPECT_EQ(rest[49], 0.0f);
    EXPECT_TRUE(envelope.isIdle());
}

TEST(Envelopes, UpdateParamsTakesUpNewSustainAndTimes)
{
    AHDSHREnvelopeParameters p{100, 0, 0, 0, 0, 0, 1};
    AHDSHREnvelope envelope(p);
    envelope.updateParams(); // before init: nothing to rewrite
    envelope.init(CurvatureType::linear);
    // The envelope refers to `p` instead of keeping its own copy, so `p` must outlive it. Changes
    // made here count once `updateParams` has run.
    p.sustainRatio = 0.25f;
    p.attackSteps = 2;
    envelope.updateParams();
    envelope.start();
    // An empty segment reached by completing the one before still takes one step (the hold).
    EXPECT_EQ(steps(envelope, 5), (std::vector<float>{0.5f, 1, 1, 0.25f, 0.25f}));
}

TEST(Envelopes, SampleRateChangeKeepsSeconds)
{
    AHDSHREnvelopeParameters a{100, 10, 20, 30, 40, 50, 0.5f};
    // Each step count is multiplied by new rate over old: 10 steps at 100 Hz are 0.1 s, which is
    // 100 steps at 1000 Hz. The sustain ratio is a level and stays.
    a.updateSampleRate(1000);
    EXPECT_EQ(a.rateHz, 1000);
    EXPECT_FLOAT_EQ(a.attackSteps, 100);
    EXPECT_FLOAT_EQ(a.holdSteps, 200);
    EXPECT_FLOAT_EQ(a.decaySteps, 300);
    EXPECT_FLOAT_EQ(a.releaseHoldSteps, 400);
    EXPECT_FLOAT_EQ(a.releaseSteps, 500);
    EXPECT_EQ(a.sustainRatio, 0.5f);
    // Here release comes before the sustain level, unlike the order in the type's name.
    ADSREnvelopeParameters d{100, 10, 20, 30, 0.5f};
    d.updateSampleRate(50);
    EXPECT_FLOAT_EQ(d.attackSteps, 5);
    EXPECT_FLOAT_EQ(d.decaySteps, 10);
    EXPECT_FLOAT_EQ(d.releaseSteps, 15);
}
