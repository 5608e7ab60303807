// The four filters over the system filter units: what they store and send, and what comes out.
// The mix, start, stop and detach they share with the other wrapped units are in
// SXSystemEffectWrapper_test.

#include "Sonorix/Nodes/Effects/Filters/SXHighPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfFilter.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "tests/support/TestSupport.hpp"

#include <span>

namespace {

using sxtest::ClampCase;
// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
struct SystemFilters : sxtest::SystemEffectNodeFixture {};

TEST_F(SystemFilters, SettersLimitStoreAndSendTheLimitedValue)
{
    {
        auto node = SXHighPassFilter::make();
        using C = ClampCase<SXHighPassFilter>;
        // A row reads: label, setter, getter, value set, value the getter then returns, parameter
        // number in the unit, value that arrives there. So resonance 50 is stored as 40, and
        // parameter 1 receives 40 too.
        sxtest::expectClamps<SXHighPassFilter>(
            *node,
            {C{"cutoff -5", &SXHighPassFilter::setCutoffFrequency, &SXHighPassFilter::cutoffFrequency, -5, 0,
               0, 0},
             C{"cutoff 30000", &SXHighPassFilter::setCutoffFrequency, &SXHighPassFilter::cutoffFrequency,
               30000, 22050, 0, 22050},
             C{"resonance 50", &SXHighPassFilter::setResonance, &SXHighPassFilter::resonance, 50, 40, 1, 40},
             C{"resonance -30", &SXHighPassFilter::setResonance, &SXHighPassFilter::resonance, -30, -20, 1,
               -20}});
    }
    {
        // The low-pass floor is 10, not the high-pass filter's 0. Setting exactly 10 and getting
        // 10 back shows that the limit itself is allowed.
        auto node = SXLowPassFilter::make();
        using C = ClampCase<SXLowPassFilter>;
        sxtest::expectClamps<SXLowPassFilter>(*node, {C{"cutoff -5", &SXLowPassFilter::setCutoffFrequency,
                                                        &SXLowPassFilter::cutoffFrequency, -5, 10, 0, 10},
                                                      C{"cutoff 10", &SXLowPassFilter::setCutoffFrequency,
                                                        &SXLowPassFilter::cutoffFrequency, 10, 10, 0, 10},
                                                      C{"resonance 12", &SXLowPassFilter::setResonance,
                                                        &SXLowPassFilter::resonance, 12, 12, 1, 12}});
    }
    {
        // The cutoff range begins at 10,000 here, so even 5,000 is raised.
        auto node = SXHighShelfFilter::make();
        using C = ClampCase<SXHighShelfFilter>;
        sxtest::expectClamps<SXHighShelfFilter>(
            *node, {C{"cutoff 5000", &SXHighShelfFilter::setCutoffFrequency,
                      &SXHighShelfFilter::cutoffFrequency, 5000, 10000, 0, 10000},
                    C{"gain -50", &SXHighShelfFilter::setGain, &SXHighShelfFilter::gain, -50, -40, 1, -40}});
    }
    {
        // The cutoff range is narrow, 10 to 200, and both ends are tried.
        auto node = SXLowShelfFilter::make();
        using C = ClampCase<SXLowShelfFilter>;
        sxtest::expectClamps<SXLowShelfFilter>(
            *node, {C{"cutoff 500", &SXLowShelfFilter::setCutoffFrequency, &SXLowShelfFilter::cutoffFrequency,
                      500, 200, 0, 200},
                    C{"cutoff 5", &SXLowShelfFilter::setCutoffFrequency, &SXLowShelfFilter::cutoffFrequency,
                      5, 10, 0, 10},
                    C{"gain 50", &SXLowShelfFilter::setGain, &SXLowShelfFilter::gain, 50, 40, 1, 40}});
    }
}

TEST_F(SystemFilters, DefaultsReachTheUnitAndMakeSendsItsArgumentsUnlimited)
{
    struct Case {
        const char *name;
        // The common base is enough for one loop over four filter types, since the cutoff
        // accessors and the unit are reached through it. One node is made from defaults, the other
        // from values beyond what the setters allow.
        std::shared_ptr<SXSystemFilter> made, madeWild;
        float cutoff;
    };
    const Case cases[] = {
        {"high-pass", SXHighPassFilter::make(), SXHighPassFilter::make(nullptr, 30000, 50), 6900},
        {"low-pass", SXLowPassFilter::make(), SXLowPassFilter::make(nullptr, 30000, 50), 6900},
        {"high shelf", SXHighShelfFilter::make(), SXHighShelfFilter::make(nullptr, 30000, 50), 10000},
        {"low shelf", SXLowShelfFilter::make(), SXLowShelfFilter::make(nullptr, 30000, 50), 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.made->cutoffFrequency(), c.cutoff);
        EXPECT_EQ(c.made->au().parameter(0), c.cutoff);
        // Parameter 1 is the resonance of the pass filters and the gain of the shelves; both start
        // at 0.
        EXPECT_EQ(c.made->au().parameter(1), 0.0f);
        EXPECT_EQ(c.madeWild->cutoffFrequency(), 30000.0);
        EXPECT_EQ(c.madeWild->au().parameter(0), 30000.0f) << "kept as written by the unit";
        EXPECT_EQ(c.madeWild->au().parameter(1), 50.0f);
        // The same 30,000 that make let through is now cut down, so the limit sits in the setter
        // and not in make or the unit.
        c.madeWild->setCutoffFrequency(30000);
        EXPECT_EQ(c.madeWild->au().parameter(0), c.madeWild->cutoffFrequency()) << "the setter limits";
        // The upper limit differs by kind, 22,050 for the high-pass but 200 for the low shelf, so
        // the loop only asks for something lower.
        EXPECT_LT(c.madeWild->cutoffFrequency(), 30000.0);
    }
}

TEST_F(SystemFilters, EverySetWritesTheUnitEvenWhenUnchanged)
{
    // Has to exist before the node, because make itself already writes both parameters.
    sxtest::WriteRecorder<AULowPassFilter> recorder(kAudioUnitSubType_LowPassFilter, "AULowPassFilter");
    auto node = SXLowPassFilter::make(nullptr, 1000, 3);
    EXPECT_EQ(recorder.writes(), (std::vector<sxtest::Write>{{0, 1000.0f}, {1, 3.0f}}));
    recorder.clear();
    node->setCutoffFrequency(1000);
    node->setCutoffFrequency(1000);
    node->setResonance(3);
    // None of the three calls changes a value, yet each adds an entry; a setter that skipped equal
    // values would leave this list empty.
    EXPECT_EQ(recorder.writes(), (std::vector<sxtest::Write>{{0, 1000.0f}, {0, 1000.0f}, {1, 3.0f}}));
}

TEST_F(SystemFilters, TwoSourcesAreFilteredAlike)
{
    constexpr double rate = 44100.0;
    auto low = std::make_shared<sxtest::SineNode>(100.0, 0.25);
    auto high = std::make_shared<sxtest::SineNode>(12000.0, 0.25);
    auto node = SXLowPassFilter::make(low, 1000, 0);
    // Joins an input that already has a source. If it replaced the first one, the 100 Hz level
    // checked below would be gone.
    high >> std::static_pointer_cast<SXInput>(node);
    const auto out = renderOutputOf(node, 44100);
    // Skips the first 0.1 s, where the filter is still settling. The 39,690 samples left hold
    // whole periods of both tones, 90 and 10,800, so neither leaks into the other's measurement.
    const std::span<const float> settled = std::span<const float>(out).subspan(4410);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(settled));
    EXPECT_NEAR(sxtest::decibels(sxtest::magnitudeAt(settled, 100.0, rate) / 0.25), 0.0, 0.1);
    // −35 dB is a factor of about 0.018, so less than 0.0045 of the 0.25 amplitude may remain.
    EXPECT_LT(sxtest::decibels(sxtest::magnitudeAt(settled, 12000.0, rate) / 0.25), -35.0)
        << "the second source went through the filter too";
}

TEST_F(SystemFilters, ANodeMadeAtThirtyKilohertzRendersFinite)
{
    auto source = std::make_shared<sxtest::SineNode>(5000.0, 0.5);
    // make does not limit its arguments, so the unit gets a cutoff above half of a 44,100 Hz
    // sample rate and still has to produce usable samples.
    auto node = SXHighShelfFilter::make(source, 30000, 40);
    const auto out = renderOutputOf(node, 8192);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
}

} // namespace
