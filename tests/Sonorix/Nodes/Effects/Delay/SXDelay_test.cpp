/*
 * Checks the delay node by what reaches its system unit and by the audio it renders. The node
 * holds feedback and mix as fractions, while the unit takes percent, so the expected figures
 * differ by a factor of 100 between the two. Setters limit what they are given, construction does
 * not, and stopping works by sending a mix of 0 while the node remembers its own. The last test
 * puts the delay in a chain of other effects.
 */
#include "Sonorix/Nodes/Effects/Delay/SXDelay.hpp"

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorus.hpp"
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelay.hpp"
#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "Sonorix/Nodes/Effects/TimePitch/SXVariSpeed.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Fixture = sxtest::SystemEffectNodeFixture;

// Values as the unit holds them: time in seconds, feedback and mix in percent, cutoff in hertz.
struct Sent {
    double time;
    float feedback, cutoff, mix;
};

void expectSent(const SXDelay &node, const Sent &sent)
{
    const auto &unit = *node.delayAU();
    EXPECT_DOUBLE_EQ(unit.delayTime(), sent.time);
    EXPECT_FLOAT_EQ(unit.feedback(), sent.feedback);
    EXPECT_FLOAT_EQ(unit.lowPassCutoff(), sent.cutoff);
    EXPECT_FLOAT_EQ(unit.wetDryMix(), sent.mix);
}

TEST_F(Fixture, DelaySettersClampAndConvert)
{
    auto node = SXDelay::make();
    expectSent(*node, {1.0, 50, 15000, 50});
    struct Case {
        const char *name;
        void (SXDelay::*set)(double);
        double (SXDelay::*get)() const;
        double value, stored;
    };
    // The last row is the odd one: a mix of 1.5 stays 1.5 in the node, and the limit applies only
    // to what is sent, so the unit gets 100. The other setters store the limited value.
    for (const Case &c : {Case{"time", &SXDelay::setTime, &SXDelay::time, -1, 0},
                         Case{"time", &SXDelay::setTime, &SXDelay::time, 10, 10},
                         Case{"feedback", &SXDelay::setFeedback, &SXDelay::feedback, 1.2, 1},
                         Case{"lowPassCutoff", &SXDelay::setLowPassCutoff, &SXDelay::lowPassCutoff, -5, 0},
                         Case{"dryWetMix", &SXDelay::setDryWetMix, &SXDelay::dryWetMix, 1.5, 1.5}}) {
        SCOPED_TRACE(c.name);
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored);
    }
    expectSent(*node, {10, 100, 0, 100});

    // The unclamped mix comes back at start, and construction sends what it is given.
    node->stop();
    EXPECT_FLOAT_EQ(node->delayAU()->wetDryMix(), 0);
    // A second stop must not store the 0 already sent as the mix to come back to.
    node->stop();
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.5);
    EXPECT_TRUE(node->isStarted());
    // Construction applies no limits: a feedback of 2 reaches the unit as 200 percent.
    expectSent(*SXDelay::make(nullptr, 0.3, 2, 30000, 0.25), {0.3, 200, 30000, 25});
}

TEST_F(Fixture, DelayPresetsAndThePrinter)
{
    auto node = SXDelay::make();
    node->presetShortDelay();
    expectSent(*node, {0.125, 20.4f, 5077.644f, 10});
    node->presetElectricCircuitsDelay();
    expectSent(*node, {0.025, 79.7f, 13960.832f, 74.7f});
    node->presetDenseLongDelay();
    expectSent(*node, {0.795, 90, 5453.823f, 92.4f});

    testing::internal::CaptureStdout();
    // Prints the dense long delay set just above, turned back from percent to fractions: 92.4
    // becomes 0.924.
    node->printCurrentValuesAsPreset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "public func presetSomeNewDelay() {\n"
                                                      "    time = 0.795\n"
                                                      "    feedback = 0.900\n"
                                                      "    lowPassCutoff = 5453.823\n"
                                                      "    dryWetMix = 0.924\n"
                                                      "}\n\n");
}

TEST_F(Fixture, DelayEchoesItsSourceAndComesFromTheHost)
{
    auto source = std::make_shared<sxtest::SineNode>(441.0, 0.5);
    // With no feedback and a fully wet mix, the output is the source moved by 0.01 s, which is 441
    // frames at 44.1 kHz.
    auto node = SXDelay::make(source, 0.01, 0, 20000, 1);
    const auto out = renderOutputOf(node, 2048);
    // Begins where the first echo arrives. The tone repeats every 100 frames, so steps of 97
    // compare it at ever different phases.
    for (std::int64_t n = 441; n < 2048; n += 97) {
        ASSERT_NEAR(out[std::size_t(n)], source->sample(n - 441), 1e-4) << n;
    }
    const auto hosted = SXAudioUnitManager::createInternalEffect("SXDelay");
    ASSERT_NE(hosted, nullptr);
    EXPECT_STREQ(hosted->className(), "AVAudioUnitDelay");
}

using ChainGraph = sxtest::EffectGraph;

// Through chorus, stereo delay, delay and varispeed: finite, under full scale, nothing
// allocated while it renders.
TEST_F(ChainGraph, ModulatedStereoAndSystemDelaysIntoVarispeedRenderWithoutAllocating)
{
    auto chorus = SXChorus::make(source(sxtest::sine(440.0, 0.5)));
    auto stereo = SXStereoDelay::make(chorus, 0.2, 0.4, 0.5, 0.5, true);
    auto delay = SXDelay::make(stereo, 0.15, 0.5, 8000, 0.4);
    // Each node takes the one before as its input, so starting the last one renders the whole
    // chain.
    auto vari = SXVariSpeed::make(delay, 1.5);
    start(vari);
    const auto out = render(40);
    for (const auto &channel : out) {
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
    }
    const float peak = sxtest::peakLevel(out);
    // The lower bound rules out a chain that is stable merely because it is silent.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 1.0f);
    expectRendersWithoutAllocating();
}

} // namespace
