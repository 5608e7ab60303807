// A chain as the piano builds one, rendered offline: source → tone filter → booster → panner
// → mixer → output, with two parameters automated by address between renders.

#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <numbers>
#include <span>

namespace {

using sxtest::Channels;

constexpr double rate = 44100.0, frequency = 3000.0, amplitude = 0.5;

struct FilterChain : sxtest::GraphFixture {
    /// The level of each channel over the second half of a render of half a second, once
    /// the kernels' ramps have settled.
    static std::pair<double, double> settledLevels()
    {
        const Channels out = sxtest::renderOutput(22050);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]) && sxtest::allFiniteAndNormal(out[1]));
        const auto tail = [&](std::size_t c) { return std::span<const float>(out[c]).subspan(11025); };
        return {sxtest::magnitudeAt(tail(0), frequency, rate), sxtest::magnitudeAt(tail(1), frequency, rate)};
    }
};

TEST_F(FilterChain, RendersOfflineAndFollowsAutomationByAddress)
{
    const auto source = sxtest::signalNode([](int64_t frame, uint32_t) {
        return float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(frame) / rate));
    });
    const auto tone = SXToneFilter::make(source, 500.0);
    const auto booster = SXBooster::make(tone, 2.0);
    const auto panner = SXPanner::make(booster);
    const auto mixer = SXMixer::make({panner});
    SXManager::setOutput(mixer);
    startOffline();

    const double centre = std::sqrt(0.5);
    auto [left, right] = settledLevels();
    const double filtered = amplitude * sxtest::firstOrderLowPassGain(frequency, 500.0, rate);
    EXPECT_NEAR(left, filtered * 2.0 * centre, 0.01 * left);
    EXPECT_NEAR(right, left, 1e-4);

    // The host's way: parameters found by address, in the tree and on the unit.
    tone->internalAU()->parameterTree()->parameterWithAddress(0)->setValue(20000.0f);
    booster->internalAU()->setParameterWithAddress(0, 0.5f);
    std::tie(left, right) = settledLevels();
    const double open = amplitude * sxtest::firstOrderLowPassGain(frequency, 20000.0, rate);
    EXPECT_NEAR(left, open * 0.5 * centre, 0.01 * left);
    EXPECT_NEAR(right, open * 2.0 * centre, 0.01 * right);

    // Bypassing the filter and hard-panning right leave the open level on the right only.
    tone->bypass();
    panner->setPan(1.0);
    std::tie(left, right) = settledLevels();
    EXPECT_LT(left, 1e-4);
    EXPECT_NEAR(right, amplitude * 2.0, 0.01);
}

} // namespace
