/*
 * Checks the starting settings of the effect, then renders a tone through it to show the dry
 * signal on the left and a copy 40 ms later on the right.
 */
#include "TessalyPiano/Audio/Fatten.hpp"

#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using FattenGraph = sxtest::EffectGraph;

TEST_F(FattenGraph, TheInputGoesLeftAndItsDelayRightOnceTurnedUp)
{
    auto fatten = std::make_shared<Fatten>();
    EXPECT_DOUBLE_EQ(fatten->delay()->time(), 0.04);
    EXPECT_DOUBLE_EQ(fatten->delay()->feedback(), 0.5);
    EXPECT_DOUBLE_EQ(fatten->delay()->lowPassCutoff(), 15000);
    EXPECT_FLOAT_EQ(fatten->delay()->delayAU()->wetDryMix(), 100);
    EXPECT_DOUBLE_EQ(fatten->pannedDelay()->pan(), 1);
    EXPECT_DOUBLE_EQ(fatten->pannedSource()->pan(), -1);
    EXPECT_DOUBLE_EQ(fatten->dryWetMix()->balance(), 0);
    EXPECT_EQ(fatten->outputNode(), fatten->dryWetMix()->avAudioNode());
    EXPECT_EQ(fatten->inputNode(), fatten->inputMixer()->avAudioNode());

    // The balance starts at 0, where only the dry side passes, so it must be turned up before the
    // split can be heard.
    fatten->dryWetMix()->setBalance(1);
    auto tone = source(sxtest::sine(441.0, 0.5));
    tone->connect(std::static_pointer_cast<SXInput>(fatten));
    start(fatten);
    const auto out = render(8);
    // 40 ms is 1764 frames: the right side is silent until the first echo.
    const std::size_t echo = 1764;
    double before = 0.0, after = 0.0;
    for (std::size_t n = 0; n < echo; ++n) {
        before = std::max(before, double(std::fabs(out[1][n])));
    }
    // Frames 1764 to 1773 belong to neither span, which leaves the exact onset of the echo open.
    for (std::size_t n = echo + 10; n < out[1].size(); ++n) {
        after = std::max(after, double(std::fabs(out[1][n])));
    }
    EXPECT_LT(before, 1e-6);
    EXPECT_GT(after, 0.2);
    EXPECT_GT(sxtest::peakLevel({out[0]}), 0.3f);
}

} // namespace
