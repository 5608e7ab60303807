/*
 * Checks two reverb nodes in two ways: by the parameter values that reach their audio units, and
 * by measuring rendered sound. The value checks compare what a node stores with what its unit
 * receives, including clamping, the fraction-to-percent scale of the mix, and the mix kept across
 * stop and start. The sound checks render a fully wet `SXReverb` from a sine or a single impulse
 * and measure the level late in the output. For `SXReverb2` a recorder has to exist before the
 * node, because construction already writes parameters.
 */
#include "Sonorix/Nodes/Effects/Reverb/SXReverb.hpp"
#include "Sonorix/Nodes/Effects/Reverb/SXReverb2.hpp"

#include "Sonorix/Nodes/Effects/SystemEffectNodeTesting.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

namespace {

using Fixture = sxtest::SystemEffectNodeFixture;

TEST_F(Fixture, ReverbClampsItsSetterNotItsConstruction)
{
    // The node keeps the mix as a fraction and the unit as a percentage, so 1.4 arrives as 140.
    // The same value through the setter is limited to 1 and arrives as 100.
    auto built = SXReverb::make(nullptr, 1.4);
    EXPECT_DOUBLE_EQ(built->dryWetMix(), 1.4);
    EXPECT_FLOAT_EQ(built->reverbAU()->wetDryMix(), 140);

    auto node = SXReverb::make();
    node->setDryWetMix(1.4);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1);
    EXPECT_FLOAT_EQ(node->reverbAU()->wetDryMix(), 100);

    node->setDryWetMix(0.3);
    // Stopping sets the unit's mix to 0 while the node remembers 0.3. The second stop must not
    // store that 0 as the mix to restore, or `start` would bring back silence from the reverb.
    node->stop();
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_FLOAT_EQ(node->reverbAU()->wetDryMix(), 0);
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.3);

    // A preset changes the room only: the mix set earlier and the running state have to survive
    // the load.
    node->loadFactoryPreset(AVAudioUnitReverbPreset::largeHall);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.3);
    EXPECT_TRUE(node->isStarted());
    EXPECT_EQ(AVAudioUnitSystemUnit<AUReverb>(*node->reverbAU())->dsp().preset(), AVAudioUnitReverbPreset::largeHall);
}

TEST_F(Fixture, ReverbRingsOnAfterItsSource)
{
    auto source = std::make_shared<sxtest::SineNode>(441.0, 0.5);
    // With a mix of 1.0 no dry signal is left in the output, so the level measured over the last
    // 4096 frames is the reverb's own.
    auto node = SXReverb::make(source, 1.0);
    const auto out = renderOutputOf(node, 8192);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
    EXPECT_GT(sxtest::rms(std::span<const float>(out).last(4096)), 0.01);
}

// One sample of 1 at frame 0 on every channel.
struct ImpulseNode : SXNode {
    ImpulseNode()
        : SXNode(AVAudioUnit::make(std::make_shared<sxtest::SampleUnit>(
                     [](std::int64_t frame, std::uint32_t) { return frame == 0 ? 1.0f : 0.0f; })),
                 false)
    {
    }
};

TEST_F(Fixture, ReverbTailDecaysAsItsLoopsSay)
{
    // The medium room: eight lines of 1,933 to 4,127 samples (give or take 75 of wander),
    // each pass losing 20·log10(0.68) dB. The tail's decay time lies between the times of
    // its shortest and its longest loop: T60 = 60 / (loss per pass) × loop / rate, 0.76 to
    // 1.71 s (measured 1.17 s).
    constexpr double R = 44100.0;
    auto node = SXReverb::make(std::make_shared<ImpulseNode>(), 1.0);
    const auto out = renderOutputOf(node, std::size_t(1.5 * R));
    ASSERT_TRUE(sxtest::allFiniteAndNormal(out));
    // RMS over a quarter second starting at `from`. The later window ends at 1.25 s, inside the
    // 1.5 s rendered, so `subspan` stays in range.
    const auto level = [&](double from) {
        return sxtest::rms(std::span<const float>(out).subspan(std::size_t(from * R), std::size_t(0.25 * R)));
    };
    // The windows start 0.8 s apart, so their level difference in decibels divided by 0.8 is the
    // decay per second.
    const double decayPerSecond = sxtest::decibels(level(0.2) / level(1.0)) / 0.8;
    const double t60 = 60.0 / decayPerSecond;
    // About 3.35 dB a pass, so a loop needs about 17.9 passes to fall by 60 dB.
    const double lossPerPass = -20.0 * std::log10(0.68);
    EXPECT_GT(t60, 60.0 / lossPerPass * (1933.0 - 75.0) / R);
    EXPECT_LT(t60, 60.0 / lossPerPass * (4127.0 + 75.0) / R);
}

TEST_F(Fixture, Reverb2SendsItsValuesInOrderAndClamps)
{
    sxtest::WriteRecorder<AUReverb2> recorder(kAudioUnitSubType_Reverb2, "AUReverb2");
    auto node = SXReverb2::make();
    const std::vector<sxtest::Write> expected{{0, 50}, {1, 0}, {2, 0.008f}, {3, 0.05f},
                                              {4, 1}, {5, 0.5f}, {6, 1}};
    EXPECT_EQ(recorder.writes(), expected);
    ASSERT_TRUE(node->internalAU());
    EXPECT_EQ(node->avAudioUnit(), node->internalEffect());
    EXPECT_EQ(node->outputNode(), node->internalEffect());

    // Member pointers let one loop drive every setter and getter pair. `stored` is what the getter
    // returns and `sent` what the unit receives; they differ in scale for the mix, where 0.25 is
    // stored and 25 sent.
    struct Case {
        const char *name;
        void (SXReverb2::*set)(double);
        double (SXReverb2::*get)() const;
        double value, stored;
        AudioUnitParameterID parameter;
        float sent;
    };
    for (const Case &c : {Case{"minDelayTime", &SXReverb2::setMinDelayTime, &SXReverb2::minDelayTime, 0, 0.0001, 2,
                              0.0001f},
                         Case{"randomizeReflections", &SXReverb2::setRandomizeReflections,
                              &SXReverb2::randomizeReflections, 5000, 1000, 6, 1000},
                         Case{"gain", &SXReverb2::setGain, &SXReverb2::gain, -30, -20, 1, -20},
                         Case{"gain", &SXReverb2::setGain, &SXReverb2::gain, 25, 20, 1, 20},
                         Case{"decayTimeAtNyquist", &SXReverb2::setDecayTimeAtNyquist,
                              &SXReverb2::decayTimeAtNyquist, 25, 20, 5, 20},
                         Case{"dryWetMix", &SXReverb2::setDryWetMix, &SXReverb2::dryWetMix, 0.25, 0.25, 0, 25}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that the comparison sees this setter's write alone; a setter
        // that sent other parameters too would fail.
        recorder.clear();
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored);
        EXPECT_EQ(recorder.writes(), (std::vector<sxtest::Write>{{c.parameter, c.sent}}));
    }

    // Construction sends what it is given; stop remembers the mix before the first stop.
    recorder.clear();
    auto loud = SXReverb2::make(nullptr, 1.4, 30);
    EXPECT_EQ(recorder.writes().at(0), (sxtest::Write{0, 140}));
    EXPECT_EQ(recorder.writes().at(1), (sxtest::Write{1, 30}));
    // The mix is still 0.25 from the last row of the loop, and the second stop must not replace it
    // with the stopped value.
    node->stop();
    node->stop();
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.25);
}

} // namespace
